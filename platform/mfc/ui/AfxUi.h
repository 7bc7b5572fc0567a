// The window-side functions of the application: message boxes owned by the program's active
// window, and its icons and accelerators.
#pragma once

#include "WinUser.h"

class CWnd;

// Owner: the newest active window of the main window, or of the program; caption: its name.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The prompt is a text of the string table.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
// The window a message box or a dialog is owned by (NULL for none): the top-level window of
// pParent, else of AfxGetMainWnd, and then the newest window it owns that is shown.
HWND AfxGetSafeOwner(CWnd* pParent);

// The program's icon and accelerator table of the resources (the application object's
// LoadIcon and LoadAccelerators of MFC).
HICON AfxLoadIcon(UINT nIDResource);
HICON AfxLoadStandardIcon(LPCSTR lpszIconName);
HACCEL AfxLoadAccelerators(UINT nIDResource);
