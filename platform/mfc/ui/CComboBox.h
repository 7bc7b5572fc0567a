// CComboBox: drop-down lists and drop-down combo boxes.
#pragma once

#include "CWnd.h"

// Each member wraps one combo-box message sent to m_hWnd; indexes count from 0, and CB_ERR (-1)
// comes back on failure.
class CComboBox : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_COMBOBOX, NULL, dwStyle, rect, pParentWnd, nID);
    }
    // In a box with CBS_SORT the string goes to its sorted place; the return is its index, or
    // CB_ERR or CB_ERRSPACE on failure.
    int AddString(LPCSTR s) { return int(::SendMessageA(m_hWnd, CB_ADDSTRING, 0, LPARAM(s))); }
    // Inserts at index i without sorting; an i of -1 appends at the end.
    int InsertString(int i, LPCSTR s)
    {
        return int(::SendMessageA(m_hWnd, CB_INSERTSTRING, WPARAM(i), LPARAM(s)));
    }
    int DeleteString(UINT i) { return int(::SendMessageA(m_hWnd, CB_DELETESTRING, i, 0)); }
    void ResetContent() { ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0); }
    int GetCount() const { return int(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
    // Gives -1 when nothing is selected.
    int GetCurSel() const { return int(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
    // An i of -1 clears the selection.
    int SetCurSel(int i) { return int(::SendMessageA(m_hWnd, CB_SETCURSEL, WPARAM(i), 0)); }
    int GetLBTextLen(int i) const { return int(::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, WPARAM(i), 0)); }
    int GetLBText(int i, LPSTR s) const
    {
        return int(::SendMessageA(m_hWnd, CB_GETLBTEXT, WPARAM(i), LPARAM(s)));
    }
    // The length is asked for first so the buffer can hold the whole item; a bad index makes the
    // length CB_ERR, which leaves s empty instead of sizing a buffer from -1.
    void GetLBText(int i, CString& s) const
    {
        int n = GetLBTextLen(i);
        if (n < 0)
        {
            s.Empty();
            return;
        }
        GetLBText(i, s.GetBuffer(n));
        s.ReleaseBuffer();
    }
    DWORD_PTR GetItemData(int i) const
    {
        return DWORD_PTR(::SendMessageA(m_hWnd, CB_GETITEMDATA, WPARAM(i), 0));
    }
    int SetItemData(int i, DWORD_PTR d)
    {
        return int(::SendMessageA(m_hWnd, CB_SETITEMDATA, WPARAM(i), LPARAM(d)));
    }
    // The item data is one pointer-sized value, so a pointer stored with SetItemDataPtr comes back
    // unchanged.
    void* GetItemDataPtr(int i) const { return reinterpret_cast<void*>(GetItemData(i)); }
    int SetItemDataPtr(int i, void* p) { return SetItemData(i, DWORD_PTR(p)); }
    // Searches after nStartAfter and wraps round, as Windows does.
    int FindString(int nStartAfter, LPCSTR s) const
    {
        return int(::SendMessageA(m_hWnd, CB_FINDSTRING, WPARAM(nStartAfter), LPARAM(s)));
    }
    // Matches the whole string, ignoring case; an nStartAfter of -1 searches from the top.
    int FindStringExact(int nStartAfter, LPCSTR s) const
    {
        return int(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, WPARAM(nStartAfter), LPARAM(s)));
    }
    // Selects the first item beginning with s; on CB_ERR the selection is left as it was.
    int SelectString(int nStartAfter, LPCSTR s)
    {
        return int(::SendMessageA(m_hWnd, CB_SELECTSTRING, WPARAM(nStartAfter), LPARAM(s)));
    }
    // An n of 0 lifts the limit to the largest length the edit field allows.
    BOOL LimitText(int n) { return BOOL(::SendMessageA(m_hWnd, CB_LIMITTEXT, WPARAM(n), 0)); }
    void ShowDropDown(BOOL b = TRUE) { ::SendMessageA(m_hWnd, CB_SHOWDROPDOWN, WPARAM(b), 0); }
    BOOL GetDroppedState() const { return BOOL(::SendMessageA(m_hWnd, CB_GETDROPPEDSTATE, 0, 0)); }
};
