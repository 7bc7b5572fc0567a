/*
 * Runs the Motor page's check from a timer that starts a second after the page is shown, so the
 * page is drawn before the worker is asked anything. The busy flag is shared by every instance of
 * the page. It keeps a timer tick that arrives while a question box is open from running the check
 * a second time.
 */
#include "CPspMotorCheckDlg.h"

#include <atomic>

#include "CCheckProcStatusManager.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"
#include "LocText.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// The questions pump messages; a second tick must not start the check again meanwhile.
std::atomic<bool> s_bMotorCheckBusy{false};
} // namespace

BEGIN_MESSAGE_MAP(CPspMotorCheckDlg, CCheckTemplatePropertyPage)
ON_WM_TIMER()
END_MESSAGE_MAP()

CPspMotorCheckDlg::CPspMotorCheckDlg(CResultSet* pResults)
    : CCheckTemplatePropertyPage(IDD_PSP_MOTOR_CHECK, pResults)
{
}

BOOL CPspMotorCheckDlg::OnSetActive()
{
    const BOOL r = CCheckTemplatePropertyPage::OnSetActive();
    SetTimer(TIMER_START, 1000);
    return r;
}

void CPspMotorCheckDlg::OnTimer(UINT_PTR nIDEvent)
{
    // exchange sets the flag and returns its old value, so only a tick that finds it clear goes
    // on.
    if (nIDEvent != TIMER_START || s_bMotorCheckBusy.exchange(true))
        return;
    // The timer is killed before the check runs, so each activation of the page runs the check at
    // most once.
    KillTimer(TIMER_START);
    RunMotorCheck();
    s_bMotorCheckBusy = false;
}

void CPspMotorCheckDlg::RunMotorCheck()
{
    CCheckProcStatusManager status(this);
    static const LPCSTR kStart[] = {"Feed motor check.", NULL};
    status.PostStatusLines(kStart);
    const CString caption = LocGetString("Motor Check");
    try
    {
        CScanner* scanner = GetScanner();
        // Each motor is stopped right after its question is answered, before the next motor
        // starts.
        scanner->StartMainMotor(600, FALSE, TRUE);
        const int feed = MessageBox(LocGetString("Feed motor moving?"), caption, MB_YESNO);
        scanner->StopMainMotor();
        scanner->DrivePickMotor(300, FALSE, FALSE);
        const int pick = MessageBox(LocGetString("Separation motor moving?"), caption, MB_YESNO);
        scanner->StopPickMotor();
        WaitConfiguredTime();
        // The check passes only when the worker answers Yes to both questions; only then does the
        // wizard move on by itself.
        if (feed == IDYES && pick == IDYES)
        {
            SetResultOK();
            GoToNextPage();
        }
        else
            SetResultNG();
    }
    catch (CCmdError* e)
    {
        // An error in a scanner command is shown to the worker and records NG; the page then stays
        // where it is.
        CCmdErrorPtr own(e);
        CString text;
        e->GetErrorMessage(text);
        MessageBox(text, NULL, MB_OK);
        SetResultNG();
    }
}
