// CListBox: single-selection list boxes.
#pragma once

#include "CWnd.h"

// List box wrapper; each call sends one list box message and returns its result, where LB_ERR (-1)
// means failure or no such row.
class CListBox : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_LISTBOX, NULL, dwStyle, rect, pParentWnd, nID);
    }
    // Returns the new row's index; a sorted list box places the row by its text.
    int AddString(LPCSTR s) { return int(::SendMessageA(m_hWnd, LB_ADDSTRING, 0, LPARAM(s))); }
    int InsertString(int i, LPCSTR s)
    {
        return int(::SendMessageA(m_hWnd, LB_INSERTSTRING, WPARAM(i), LPARAM(s)));
    }
    // Later rows move up by one.
    int DeleteString(UINT i) { return int(::SendMessageA(m_hWnd, LB_DELETESTRING, i, 0)); }
    void ResetContent() { ::SendMessageA(m_hWnd, LB_RESETCONTENT, 0, 0); }
    int GetCount() const { return int(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
    // -1 means no row is selected.
    int GetCurSel() const { return int(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }
    int SetCurSel(int i) { return int(::SendMessageA(m_hWnd, LB_SETCURSEL, WPARAM(i), 0)); }
    int GetTextLen(int i) const { return int(::SendMessageA(m_hWnd, LB_GETTEXTLEN, WPARAM(i), 0)); }
    int GetText(int i, LPSTR s) const
    {
        return int(::SendMessageA(m_hWnd, LB_GETTEXT, WPARAM(i), LPARAM(s)));
    }
    void GetText(int i, CString& s) const
    {
        // n counts chars without the NUL; a negative n means there is no such row and yields an
        // empty string.
        int n = GetTextLen(i);
        if (n < 0)
        {
            s.Empty();
            return;
        }
        // The buffer holds n chars and a NUL, which is enough for the row's text.
        GetText(i, s.GetBuffer(n));
        // With no length given, the length is taken up to the first NUL.
        s.ReleaseBuffer();
    }
    DWORD_PTR GetItemData(int i) const
    {
        return DWORD_PTR(::SendMessageA(m_hWnd, LB_GETITEMDATA, WPARAM(i), 0));
    }
    int SetItemData(int i, DWORD_PTR d)
    {
        return int(::SendMessageA(m_hWnd, LB_SETITEMDATA, WPARAM(i), LPARAM(d)));
    }
    // Finds the first row whose text starts with s, searching after nStartAfter; -1 searches from
    // the top.
    int FindString(int nStartAfter, LPCSTR s) const
    {
        return int(::SendMessageA(m_hWnd, LB_FINDSTRING, WPARAM(nStartAfter), LPARAM(s)));
    }
};
