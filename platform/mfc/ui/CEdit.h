// CEdit: single- and multi-line edit controls.
#pragma once

#include "CWnd.h"

// Edit control; each call sends one edit message to m_hWnd and hands back its result.
class CEdit : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_EDIT, NULL, dwStyle, rect, pParentWnd, nID);
    }
    BOOL GetModify() const { return BOOL(::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0)); }
    void SetModify(BOOL bModified = TRUE) { ::SendMessageA(m_hWnd, EM_SETMODIFY, WPARAM(bModified), 0); }
    void SetLimitText(UINT nMax) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, nMax, 0); }
    // Uses the same message as SetLimitText; 0 sets the control's default limit.
    void LimitText(int nChars = 0) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, WPARAM(nChars), 0); }
    UINT GetLimitText() const { return UINT(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE)
    {
        return BOOL(::SendMessageA(m_hWnd, EM_SETREADONLY, WPARAM(bReadOnly), 0));
    }
    // bNoScroll is not passed on to the control.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE)
    {
        (void)bNoScroll;
        ::SendMessageA(m_hWnd, EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar));
    }
    void GetSel(int& nStartChar, int& nEndChar) const
    {
        // EM_GETSEL fills both DWORDs with the start and end of the selection.
        DWORD a = 0, b = 0;
        ::SendMessageA(m_hWnd, EM_GETSEL, WPARAM(&a), LPARAM(&b));
        nStartChar = int(a);
        nEndChar = int(b);
    }
    // bCanUndo goes in wParam and lets the replacement be undone.
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        ::SendMessageA(m_hWnd, EM_REPLACESEL, WPARAM(bCanUndo), LPARAM(lpszNewText));
    }
    int GetLineCount() const { return int(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
};
