/*
 * Fills LVITEM and LVCOLUMN records for list view messages, setting only what each message reads.
 * Text pointers stay the caller's and are only read during the message. The selection is walked
 * with POSITION values that hold a row index plus one, so row 0 is never the null POSITION that
 * ends a walk.
 */
#include "CListCtrl.h"

int CListCtrl::InsertColumn(int nCol, LPCSTR heading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.pszText = const_cast<LPSTR>(heading);
    c.fmt = nFormat;
    // A negative width or sub-item leaves that field out of the mask, which is what the header's
    // -1 defaults do.
    if (nWidth >= 0)
    {
        c.mask |= LVCF_WIDTH;
        c.cx = nWidth;
    }
    if (nSubItem >= 0)
    {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &c);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    LVITEM it{};
    it.mask = LVIF_TEXT;
    it.iItem = nItem;
    it.pszText = const_cast<LPSTR>(lpszItem);
    return InsertItem(&it);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    LVITEM it{};
    // LVM_SETITEMTEXT takes the row from wParam and only iSubItem and pszText from the record.
    it.iSubItem = nSubItem;
    it.pszText = const_cast<LPSTR>(lpszText);
    return BOOL(::SendMessageA(m_hWnd, LVM_SETITEMTEXTA, WPARAM(nItem), LPARAM(&it)));
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const
{
    LVITEM it{};
    it.iSubItem = nSubItem;
    it.pszText = lpszText;
    // nLen counts the room for the NUL.
    it.cchTextMax = nLen;
    return int(::SendMessageA(m_hWnd, LVM_GETITEMTEXTA, WPARAM(nItem), LPARAM(&it)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // Grows until the text fits, as the text's length is not asked for separately.
    for (int n = 256;; n *= 4)
    {
        CString s;
        int got = GetItemText(nItem, nSubItem, s.GetBuffer(n), n + 1);
        s.ReleaseBuffer();
        if (got < n)
            return s;
    }
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = nItem;
    it.lParam = LPARAM(dwData);
    return BOOL(::SendMessageA(m_hWnd, LVM_SETITEMA, 0, LPARAM(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = nItem;
    ::SendMessageA(m_hWnd, LVM_GETITEMA, 0, LPARAM(&it));
    return DWORD_PTR(it.lParam);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM it{};
    it.state = nState;
    it.stateMask = nMask;
    return BOOL(::SendMessageA(m_hWnd, LVM_SETITEMSTATE, WPARAM(nItem), LPARAM(&it)));
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    int i = GetNextItem(-1, LVNI_SELECTED);
    // Row 0 becomes POSITION 1, so NULL means there is no selection.
    return i < 0 ? NULL : reinterpret_cast<POSITION>(intptr_t(i) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    // Returns the row that pos stood for and moves pos to the next selected row after it, or to
    // NULL.
    int i = int(reinterpret_cast<intptr_t>(pos)) - 1;
    int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? NULL : reinterpret_cast<POSITION>(intptr_t(next) + 1);
    return i;
}
