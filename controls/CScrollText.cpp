/*
 * Polls on a 100 ms timer: on each WM_TIMER it looks at the previous sibling window and, when that
 * is a scroll bar control whose position changed, writes the position as decimal text.
 */
#include "CScrollText.h"

#include <cstdio>

#include "CString.h"

CScrollText::CScrollText() : m_nShown(9999999) {}

CScrollText::~CScrollText() = default;

void CScrollText::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    // Any WM_TIMER reaching this window triggers UpdateText, whatever its id.
    SetTimer(0, 100);
}

BOOL CScrollText::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_TIMER)
        UpdateText();
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

void CScrollText::UpdateText()
{
    CWnd* pPrev = GetWindow(GW_HWNDPREV);
    if (!pPrev)
        return;
    char cls[32] = {0};
    ::GetClassNameA(pPrev->m_hWnd, cls, sizeof cls);
    // Only a plain scroll bar control is read; any other sibling leaves the text unchanged.
    if (CString(cls) != "ScrollBar")
        return;
    const int pos = ::GetScrollPos(pPrev->m_hWnd, SB_CTL);
    // An unchanged position skips SetWindowText, so the text is not rewritten every tick.
    if (pos == m_nShown)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", pos);
    SetWindowText(text);
    m_nShown = pos;
}
