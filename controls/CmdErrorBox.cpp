/*
 * Turns a command error into its text and shows it in a topmost box. ShowCmdErrorBox leaves the
 * error with the caller, while ShowCmdError takes it over and frees it.
 */
#include "CmdErrorBox.h"

#include <memory>

#include "CWnd.h"

CString CmdErrorText(const CCmdError& e)
{
    CString text;
    e.GetErrorMessage(text);
    return text;
}

int ShowCmdErrorBox(CWnd* owner, const CCmdError& e)
{
    return ::MessageBoxA(owner ? owner->GetSafeHwnd() : NULL, CmdErrorText(e), "", MB_OK | MB_TOPMOST);
}

void ShowCmdError(CWnd* owner, CCmdError* e)
{
    std::unique_ptr<CCmdError> own(e);
    ShowCmdErrorBox(owner, *e);
}
