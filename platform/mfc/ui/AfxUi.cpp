/*
 * Picks the window that owns the program's message boxes and dialogs, and loads icons and
 * accelerators from the program's resources. AfxMessageBox, given either text or a string-table
 * id, shows its box over the window AfxGetSafeOwner chooses. That choice starts from the given
 * parent, then the application's main window, then the active window.
 */
#include "AfxUi.h"

#include "CString.h"
#include "CWinApp.h"
#include "CWnd.h"

CWnd* CWinThread::GetMainWnd()
{
    // With no main window set, the active window stands in, so callers can still get NULL when
    // nothing is active.
    return m_pMainWnd ? m_pMainWnd : CWnd::GetActiveWindow();
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetMainWnd() : NULL;
}

HWND AfxGetSafeOwner(CWnd* pParent)
{
    HWND h = pParent ? pParent->m_hWnd : NULL;
    if (!h)
        if (CWnd* main = AfxGetMainWnd())
            h = main->m_hWnd;
    // A stale handle of a destroyed window is refused here rather than used as an owner.
    if (!h || !::IsWindow(h))
        return NULL;
    // Climbs from a child control to the top-level window that contains it.
    while (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)
        h = ::GetParent(h);
    HWND popup = ::GetLastActivePopup(h);
    // A null from GetLastActivePopup falls back to the top-level window itself.
    return popup ? popup : h;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    LPCSTR caption = AfxGetAppName();
    // A null application name becomes an empty caption.
    return ::MessageBoxA(AfxGetSafeOwner(nullptr), lpszText, caption ? caption : "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString s;
    s.LoadString(nIDPrompt);
    return AfxMessageBox(s, nType, nIDHelp);
}

HICON AfxLoadIcon(UINT nIDResource)
{
    return ::LoadIconA(SxhResourceInstance(), MAKEINTRESOURCE(nIDResource));
}

HICON AfxLoadStandardIcon(LPCSTR lpszIconName)
{
    return ::LoadIconA(NULL, lpszIconName);
}

HACCEL AfxLoadAccelerators(UINT nIDResource)
{
    return ::LoadAcceleratorsA(SxhResourceInstance(), MAKEINTRESOURCE(nIDResource));
}

// There is no help file to open: the command has nothing to show.
void CWinApp::OnHelp() {}
