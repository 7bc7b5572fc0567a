// CComboBoxEx: a combo box whose items carry pictures of an image list.
#pragma once

#include "CComboBox.h"
#include "CImageList.h"

class CComboBoxEx : public CComboBox
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_COMBOBOXEX, NULL, dwStyle, rect, pParentWnd, nID);
    }
    // The list stays the caller's; the previous one comes back.
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const;
    int InsertItem(const COMBOBOXEXITEM* pCBItem)
    {
        return int(::SendMessageA(m_hWnd, CBEM_INSERTITEMA, 0, LPARAM(pCBItem)));
    }
    int DeleteItem(int iIndex) { return int(::SendMessageA(m_hWnd, CBEM_DELETEITEM, WPARAM(iIndex), 0)); }
    BOOL GetItem(COMBOBOXEXITEM* pCBItem)
    {
        return BOOL(::SendMessageA(m_hWnd, CBEM_GETITEMA, 0, LPARAM(pCBItem)));
    }
    BOOL SetItem(const COMBOBOXEXITEM* pCBItem)
    {
        return BOOL(::SendMessageA(m_hWnd, CBEM_SETITEMA, 0, LPARAM(pCBItem)));
    }
};
