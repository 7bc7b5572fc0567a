// CListCtrl: list views in report view (columns and rows of texts).
#pragma once

#include "CListT.h"
#include "CWnd.h"

// Report-view list control; rows and columns are counted from 0, and each inline call sends one
// list view message.
class CListCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_LISTVIEW, NULL, dwStyle, rect, pParentWnd, nID);
    }
    DWORD SetExtendedStyle(DWORD dwNewStyle)
    {
        // wParam 0 applies every bit of dwNewStyle; the previous styles are returned.
        return DWORD(::SendMessageA(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(dwNewStyle)));
    }
    DWORD GetExtendedStyle() const
    {
        return DWORD(::SendMessageA(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    }
    int InsertColumn(int nCol, const LVCOLUMN* pColumn)
    {
        return int(::SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, WPARAM(nCol), LPARAM(pColumn)));
    }
    int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return BOOL(::SendMessageA(m_hWnd, LVM_DELETECOLUMN, WPARAM(nCol), 0)); }
    BOOL SetColumnWidth(int nCol, int cx)
    {
        // MAKELPARAM puts cx in the low word.
        return BOOL(::SendMessageA(m_hWnd, LVM_SETCOLUMNWIDTH, WPARAM(nCol), MAKELPARAM(cx, 0)));
    }
    int GetColumnWidth(int nCol) const
    {
        return int(::SendMessageA(m_hWnd, LVM_GETCOLUMNWIDTH, WPARAM(nCol), 0));
    }
    int InsertItem(const LVITEM* pItem)
    {
        // Returns the new row's index, or -1 on failure.
        return int(::SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, LPARAM(pItem)));
    }
    int InsertItem(int nItem, LPCSTR lpszItem);
    BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
    int GetItemCount() const { return int(::SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }
    // Later rows move up by one, so indices saved before this call shift.
    BOOL DeleteItem(int nItem) { return BOOL(::SendMessageA(m_hWnd, LVM_DELETEITEM, WPARAM(nItem), 0)); }
    BOOL DeleteAllItems() { return BOOL(::SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0)); }
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const
    {
        // Only the state bits in nMask are returned.
        return UINT(::SendMessageA(m_hWnd, LVM_GETITEMSTATE, WPARAM(nItem), LPARAM(nMask)));
    }
    int GetNextItem(int nItem, int nFlags) const
    {
        // nItem -1 searches from the first row; the result is -1 when no row matches.
        return int(::SendMessageA(m_hWnd, LVM_GETNEXTITEM, WPARAM(nItem), LPARAM(nFlags)));
    }
    // Positions of the selected rows: the row number plus one.
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK)
    {
        // bPartialOK accepts a row that is only partly in view.
        return BOOL(::SendMessageA(m_hWnd, LVM_ENSUREVISIBLE, WPARAM(nItem), bPartialOK));
    }
};
