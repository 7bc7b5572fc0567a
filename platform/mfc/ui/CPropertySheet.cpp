/*
 * Runs a modal sheet built by hand, with no tabs: DoModal builds a frame dialog sized to the
 * largest page template, adds an etched line and a row of buttons, then shows the pages one at a
 * time. SetActivePage is the single gate for switching: it asks the old page to leave, creates the
 * new page on first use and lets the new page refuse. Button commands ask the active page's hooks
 * and then call Go or EndDialog. PSM_SETWIZBUTTONS and PSM_SETCURSEL arrive as messages, so pages
 * can drive the sheet. m_nActive is -1 whenever no page is shown.
 */
#include "CPropertySheet.h"

#include <algorithm>

#include "AfxUi.h"

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_MESSAGE(PSM_SETWIZBUTTONS, &CPropertySheet::OnSetWizButtons)
ON_MESSAGE(PSM_SETCURSEL, &CPropertySheet::OnSetCurSel)
ON_COMMAND(ID_WIZBACK, &CPropertySheet::OnBack)
ON_COMMAND(ID_WIZNEXT, &CPropertySheet::OnNext)
ON_COMMAND(ID_WIZFINISH, &CPropertySheet::OnFinish)
ON_COMMAND(IDCANCEL, &CPropertySheet::OnSheetCancel)
ON_COMMAND(IDOK, &CPropertySheet::OnSheetOK)
END_MESSAGE_MAP()

namespace
{
// Layout values that BuildWindow passes straight to MoveWindow and CreateWindowExA: the outer
// margin, the button size and the space between buttons.
const int kMargin = 7, kButtonW = 75, kButtonH = 23, kGap = 6;
}

// Starts with no active page and an empty page area; dwSize is set to the header's own struct
// size.
CPropertySheet::CPropertySheet() : m_psh{}, m_nActive(-1), m_pageSize{0, 0}
{
    m_psh.dwSize = sizeof(PROPSHEETHEADER);
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) : CPropertySheet()
{
    // The caption is loaded from a string resource; nStartPage is only a request, checked against
    // the page count in DoModal.
    m_strCaption.LoadString(nIDCaption);
    m_psh.hwndParent = pParentWnd ? pParentWnd->m_hWnd : NULL;
    m_psh.nStartPage = iSelectPage;
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) : CPropertySheet()
{
    m_strCaption = pszCaption;
    m_psh.hwndParent = pParentWnd ? pParentWnd->m_hWnd : NULL;
    m_psh.nStartPage = iSelectPage;
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage)
        return;
    // The back pointer is set here so a page can reach its sheet before it has a window.
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    // On a sheet that is already open with no page shown, adding any page makes page 0 active at
    // once.
    if (m_hWnd && m_nActive < 0)
        SetActivePage(0);
}

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage* p = m_pages[size_t(nPage)];
    // Only the page's window is destroyed; the sheet never deletes a page object.
    if (p->m_hWnd)
        p->DestroyWindow();
    m_pages.erase(m_pages.begin() + nPage);
    // Keeps m_nActive on the same page: removing the active page leaves none active, and removing
    // an earlier page shifts the index down. For example, with page 3 active, removing page 1
    // leaves index 2 active.
    if (m_nActive == nPage)
        m_nActive = -1;
    else if (m_nActive > nPage)
        --m_nActive;
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    // Indexes out of range, including -1 for no active page, give NULL, which GetActivePage relies
    // on.
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[size_t(nPage)] : NULL;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    // Linear search by pointer; returns -1 for a page that was never added.
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

void CPropertySheet::SetTitle(LPCSTR lpszText, UINT nStyle)
{
    m_strCaption = lpszText;
    // Only the PSH_PROPTITLE bit of nStyle is taken, and it replaces the old bit; all other header
    // flags stay as they were.
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd)
        SetWindowText(m_strCaption);
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    // Posted, as pages set the buttons from OnSetActive while the sheet is still switching.
    ::PostMessageA(m_hWnd, PSM_SETWIZBUTTONS, 0, LPARAM(dwFlags));
}

BOOL CPropertySheet::PressButton(int nButton)
{
    static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, 0, IDCANCEL};
    // nButton indexes ids by its PSBTN_ value. Slot 4 has no button, so it fails like a value out
    // of range. The click is posted, so it runs after the caller returns, through the same handler
    // as a real click.
    if (nButton < 0 || nButton > PSBTN_CANCEL || !ids[nButton])
        return FALSE;
    return ::PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(ids[nButton], BN_CLICKED), 0);
}

void CPropertySheet::EndDialog(int nEndID)
{
    ::EndDialog(m_hWnd, nEndID);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // Hands every message bound for the sheet to the frame's dialog manager, which returns TRUE
    // when it took the message as a dialog key.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CPropertySheet::BuildWindow(HWND owner)
{
    // The page area is the widest and the tallest page template, taken separately: pages of
    // 200x100 and 150x140 give 200x140.
    m_pageSize = SIZE{0, 0};
    for (CPropertyPage* p : m_pages)
    {
        SIZE s = SxhDialogTemplateSize(p->FindTemplate());
        m_pageSize.cx = std::max(m_pageSize.cx, s.cx);
        m_pageSize.cy = std::max(m_pageSize.cy, s.cy);
    }
    // Frame template with a caption, a system menu and a set font; its size is replaced by
    // MoveWindow below, and the buttons copy its font.
    static const SXH_DLGTEMPLATE kFrame = {0,
                                           "",
                                           0,
                                           0,
                                           10,
                                           10,
                                           WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                           0,
                                           "MS Sans Serif",
                                           8,
                                           NULL,
                                           0,
                                           NULL};
    // The create hook attaches this object to the new window during CreateDialogIndirectParamA, so
    // m_hWnd is set when the call returns. The pointer is cleared right after so that no later
    // window gets this object.
    SxhSetWindowToAttach(this);
    ::CreateDialogIndirectParamA(SxhResourceInstance(), &kFrame, owner, NULL, 0);
    SxhSetWindowToAttach(nullptr);
    // A failed creation leaves m_hWnd NULL, and DoModal's builder then returns NULL.
    if (!m_hWnd)
        return;
    SetWindowText(m_strCaption);
    int buttons = 3;
    // The width covers the page area and at least three buttons with their margins and gaps: 2*7 +
    // 3*75 + 4*6 = 263, so page areas narrower than 263 are widened.
    int w = std::max<int>(m_pageSize.cx, 2 * kMargin + buttons * kButtonW + (buttons + 1) * kGap);
    // Rows from the top are: page area, margin, etched line at lineY, margin, buttons at y,
    // margin. For a page area 200 high this gives lineY 207, y 214 and h 244.
    int lineY = m_pageSize.cy + kMargin;
    int y = lineY + kMargin;
    int h = y + kButtonH + kMargin;
    ::MoveWindow(m_hWnd, 0, 0, w, h, FALSE);
    // The frame's dialog font, passed to each control below so they all match.
    HFONT font = HFONT(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    auto make = [&](LPCSTR cls, LPCSTR text, int id, DWORD style, int x, int yy, int cx, int cy)
    {
        HWND b = ::CreateWindowExA(0, cls, text, WS_CHILD | style, x, yy, cx, cy, m_hWnd,
                                   reinterpret_cast<HMENU>(uintptr_t(id)), SxhResourceInstance(), NULL);
        ::SendMessageA(b, WM_SETFONT, WPARAM(font), FALSE);
        return b;
    };
    // A 2-pixel etched line across the full width marks the bottom of the page area.
    make(SXH_CLASS_STATIC, "", 0xFFFF, WS_VISIBLE | SS_ETCHEDHORZ, 0, lineY, w, 2);
    // Buttons are placed right to left from the right margin. With w = 263, Cancel is at 181, the
    // next slot is at 100, and Back at 25.
    int x = w - kMargin - kButtonW;
    make(SXH_CLASS_BUTTON, "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, x, y, kButtonW, kButtonH);
    x -= kGap + kButtonW;
    // In wizard mode Next and Finish share one slot, and Finish starts hidden; OnSetWizButtons
    // later swaps them. Back sits directly against Next, with no gap.
    if (IsWizard())
    {
        make(SXH_CLASS_BUTTON, "&Next >", ID_WIZNEXT, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, x, y,
             kButtonW, kButtonH);
        make(SXH_CLASS_BUTTON, "Finish", ID_WIZFINISH, WS_TABSTOP, x, y, kButtonW, kButtonH);
        make(SXH_CLASS_BUTTON, "< &Back", ID_WIZBACK, WS_VISIBLE | WS_TABSTOP, x - kButtonW, y, kButtonW,
             kButtonH);
        ::SendMessageA(m_hWnd, DM_SETDEFID, ID_WIZNEXT, 0);
    }
    else
    {
        make(SXH_CLASS_BUTTON, "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, x, y, kButtonW,
             kButtonH);
        ::SendMessageA(m_hWnd, DM_SETDEFID, IDOK, 0);
    }
}

BOOL CPropertySheet::CreatePage(CPropertyPage* p)
{
    // A page whose template cannot be found is never created, so any switch to it fails.
    LPCDLGTEMPLATE src = p->FindTemplate();
    if (!src)
        return FALSE;
    // The page's own template and font, as a child of the sheet at the page area's corner.
    SXH_DLGTEMPLATE t = *src;
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE)) |
              WS_CHILD;
    t.x = t.y = 0;
    // Set before CreateIndirect so the page's initialization can already call GetSheet.
    p->m_pSheet = this;
    if (!p->CreateIndirect(&t, this))
        return FALSE;
    ::SetWindowPos(p->m_hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    // Rejects bad indexes, which also covers the -1 that SetActivePage(CPropertyPage*) gets for an
    // unknown page.
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    if (!m_hWnd)
    {
        // Before the window exists, only the start page is recorded; DoModal applies it.
        m_psh.nStartPage = UINT(nPage);
        return TRUE;
    }
    CPropertyPage* cur = GetActivePage();
    CPropertyPage* next = m_pages[size_t(nPage)];
    // Leaving is asked even when the same page is shown again, so it starts over.
    if (cur && cur->m_hWnd && !cur->OnKillActive())
        return FALSE;
    if (!next->m_hWnd && !CreatePage(next))
        return FALSE;
    // m_nActive is set before OnSetActive so the entering page already sees itself as active. If
    // it refuses, the old index comes back, and the old page, which has already left, stays on
    // screen.
    int old = m_nActive;
    m_nActive = nPage;
    if (!next->OnSetActive())
    {
        m_nActive = old;
        return FALSE;
    }
    // The old page is hidden only after the new page has accepted, so a refusal leaves the old
    // page visible.
    if (cur && cur != next && cur->m_hWnd)
        cur->ShowWindow(SW_HIDE);
    if (next->m_hWnd)
        next->ShowWindow(SW_SHOW);
    return TRUE;
}

int CPropertySheet::PageOfTemplate(LRESULT id) const
{
    // Compares the value a wizard hook returned with each page's m_nIDHelp; the first match wins,
    // and -1 for no match is ignored by Go.
    for (int i = 0; i < GetPageCount(); ++i)
        if (LRESULT(m_pages[size_t(i)]->m_nIDHelp) == id)
            return i;
    return -1;
}

void CPropertySheet::Go(int index)
{
    // Targets out of range do nothing, such as Back on the first page (0 - 1 = -1) or Next past
    // the last page.
    if (index >= 0 && index < GetPageCount())
        SetActivePage(index);
}

INT_PTR CPropertySheet::DoModal()
{
    // Returns -1 when there are no pages or the sheet is already open.
    if (m_pages.empty() || m_hWnd)
        return -1;
    CWnd* parent = CWnd::FromHandle(m_psh.hwndParent);
    HWND owner = AfxGetSafeOwner(parent);
    // Gives SxhDoModal one lambda that builds the sheet and returns its window, or NULL on
    // failure, and one that destroys the window.
    INT_PTR r = SxhDoModal(
        owner,
        [&](HWND top) -> HWND
        {
            BuildWindow(top);
            if (!m_hWnd)
                return NULL;
            // Reset so SetActivePage has no current page to ask. A start page out of range falls
            // back to 0, and if the start page refuses, page 0 is tried.
            m_nActive = -1;
            int start = int(m_psh.nStartPage) < GetPageCount() ? int(m_psh.nStartPage) : 0;
            if (!SetActivePage(start))
                SetActivePage(0);
            return m_hWnd;
        },
        [&](HWND)
        {
            if (m_hWnd)
                DestroyWindow();
        });
    // Once the sheet is closed no page counts as active, so a later DoModal starts from a clean
    // state.
    m_nActive = -1;
    return r;
}

LRESULT CPropertySheet::OnSetWizButtons(WPARAM, LPARAM lParam)
{
    // lParam carries the PSWIZB_ flags posted by SetWizardButtons; Back is enabled only when
    // PSWIZB_BACK is set.
    DWORD f = DWORD(lParam);
    HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK), next = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
    HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
    ::EnableWindow(back, (f & PSWIZB_BACK) != 0);
    // Either finish flag swaps Next for Finish in their shared slot, and Finish is enabled only
    // with PSWIZB_FINISH. Whichever button is visible also becomes the default for Enter.
    if (f & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH))
    {
        ::ShowWindow(next, SW_HIDE);
        ::ShowWindow(finish, SW_SHOW);
        ::EnableWindow(finish, (f & PSWIZB_FINISH) != 0);
        ::SendMessageA(m_hWnd, DM_SETDEFID, ID_WIZFINISH, 0);
    }
    else
    {
        ::ShowWindow(finish, SW_HIDE);
        ::ShowWindow(next, SW_SHOW);
        ::EnableWindow(next, (f & PSWIZB_NEXT) != 0);
        ::SendMessageA(m_hWnd, DM_SETDEFID, ID_WIZNEXT, 0);
    }
    return 0;
}

LRESULT CPropertySheet::OnSetCurSel(WPARAM wParam, LPARAM lParam)
{
    // A nonzero lParam names the page by pointer and overrides the index in wParam; an unknown
    // pointer gives -1, and the switch fails.
    int index = int(wParam);
    if (lParam)
        index = GetPageIndex(reinterpret_cast<CPropertyPage*>(lParam));
    return SetActivePage(index);
}

void CPropertySheet::OnBack()
{
    CPropertyPage* p = GetActivePage();
    if (!p)
        return;
    // -1 keeps the current page, 0 goes back one page, and any other value is looked up as a
    // page's id.
    LRESULT r = p->OnWizardBack();
    if (r == -1)
        return;
    Go(r == 0 ? m_nActive - 1 : PageOfTemplate(r));
}

void CPropertySheet::OnNext()
{
    CPropertyPage* p = GetActivePage();
    if (!p)
        return;
    LRESULT r = p->OnWizardNext();
    if (r == -1)
        return;
    // Follows the same rules as OnBack, but moves one page forward by default.
    Go(r == 0 ? m_nActive + 1 : PageOfTemplate(r));
}

void CPropertySheet::OnFinish()
{
    CPropertyPage* p = GetActivePage();
    // OnWizardFinish returning FALSE keeps the sheet open; with no active page the sheet closes at
    // once.
    if (p && !p->OnWizardFinish())
        return;
    EndDialog(ID_WIZFINISH);
}

void CPropertySheet::OnSheetCancel()
{
    CPropertyPage* p = GetActivePage();
    // The page is asked about Cancel first. OnReset runs only once the close is decided, and only
    // for the active page.
    if (p && !p->OnQueryCancel())
        return;
    if (p)
        p->OnReset();
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnSheetOK()
{
    CPropertyPage* p = GetActivePage();
    // OK closes the sheet only after the active page leaves cleanly, so its data is saved and
    // validated; the other pages are not asked.
    if (p && !p->OnKillActive())
        return;
    EndDialog(IDOK);
}
