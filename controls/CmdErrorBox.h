// A command error as every dialog shows it: its text in a topmost box with an empty caption.
#pragma once

#include "AfxUi.h"
#include "CCmdError.h"

CString CmdErrorText(const CCmdError& e);
// The box over owner, or over no window when owner is NULL; the error stays the caller's.
int ShowCmdErrorBox(CWnd* owner, const CCmdError& e);
// The same for an error caught by pointer: it is deleted once the box is answered.
void ShowCmdError(CWnd* owner, CCmdError* e);
