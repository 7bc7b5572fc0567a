// CButton: push buttons, check boxes, radio buttons and group boxes.
#pragma once

#include "CWnd.h"

// Each member sends one button message to m_hWnd and passes back what the control answers.
class CButton : public CWnd
{
public:
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
    }
    // The answer is BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const { return int(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheck(int nCheck) { ::SendMessageA(m_hWnd, BM_SETCHECK, WPARAM(nCheck), 0); }
    UINT GetState() const { return UINT(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
    void SetState(BOOL bHighlight) { ::SendMessageA(m_hWnd, BM_SETSTATE, WPARAM(bHighlight), 0); }
    // Button kinds live in the low 16 bits of the window style, so the higher window style bits
    // are masked off.
    UINT GetButtonStyle() const { return UINT(GetStyle() & 0xFFFFu); }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE)
    {
        ::SendMessageA(m_hWnd, BM_SETSTYLE, nStyle, bRedraw);
    }
};
