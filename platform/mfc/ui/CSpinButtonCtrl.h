// CSpinButtonCtrl: up-down controls, usually with a buddy edit that shows the number.
#pragma once

#include "CWnd.h"

class CSpinButtonCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_UPDOWN, NULL, dwStyle, rect, pParentWnd, nID);
    }
    // MAKELPARAM puts the upper end in the low word and the lower end in the high word, so each
    // end must fit in 16 bits.
    void SetRange(short nLower, short nUpper)
    {
        ::SendMessageA(m_hWnd, UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
    }
    void SetRange32(int nLower, int nUpper)
    {
        ::SendMessageA(m_hWnd, UDM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper));
    }
    // Reads back the same layout: the high word is the lower end and the low word the upper end,
    // each sign-extended through short, so 0xFFFF reads as -1.
    void GetRange(int& lower, int& upper) const
    {
        DWORD r = DWORD(::SendMessageA(m_hWnd, UDM_GETRANGE, 0, 0));
        lower = int(short(HIWORD(r)));
        upper = int(short(LOWORD(r)));
    }
    // The 32-bit range comes back through the two pointers, so both references must be valid for
    // the call.
    void GetRange32(int& lower, int& upper) const
    {
        ::SendMessageA(m_hWnd, UDM_GETRANGE32, WPARAM(&lower), LPARAM(&upper));
    }
    // The position in the low word; the high word is not 0 when the buddy's text is no number.
    int GetPos() const { return int(::SendMessageA(m_hWnd, UDM_GETPOS, 0, 0)); }
    // MAKELPARAM cuts nPos to 16 bits, and the previous position that comes back is sign-extended
    // from its low word.
    int SetPos(int nPos) { return int(short(::SendMessageA(m_hWnd, UDM_SETPOS, 0, MAKELPARAM(nPos, 0)))); }
    // lpbError, when it is not NULL, receives whether the position could be read; the value
    // returned is the full 32-bit position.
    int GetPos32(LPBOOL lpbError = NULL) const
    {
        return int(::SendMessageA(m_hWnd, UDM_GETPOS32, 0, LPARAM(lpbError)));
    }
    int SetPos32(int nPos) { return int(::SendMessageA(m_hWnd, UDM_SETPOS32, 0, LPARAM(nPos))); }
    // The previous buddy comes back through FromHandle: NULL if there was none, or a shared
    // temporary object if the buddy has no object of its own.
    CWnd* SetBuddy(CWnd* pWndBuddy)
    {
        return CWnd::FromHandle(
            HWND(::SendMessageA(m_hWnd, UDM_SETBUDDY, WPARAM(pWndBuddy ? pWndBuddy->m_hWnd : NULL), 0)));
    }
    CWnd* GetBuddy() const { return CWnd::FromHandle(HWND(::SendMessageA(m_hWnd, UDM_GETBUDDY, 0, 0))); }
    // Sets the number base of the buddy's text and returns the previous base.
    int SetBase(int nBase) { return int(::SendMessageA(m_hWnd, UDM_SETBASE, WPARAM(nBase), 0)); }
    UINT GetBase() const { return UINT(::SendMessageA(m_hWnd, UDM_GETBASE, 0, 0)); }
};
