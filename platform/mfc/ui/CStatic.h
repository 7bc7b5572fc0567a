// CStatic: texts, pictures and frames.
#pragma once

#include "CWnd.h"

class CStatic : public CWnd
{
public:
    // A static is seldom looked up, so 0xffff is its default id.
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff)
    {
        return CWnd::Create(SXH_CLASS_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
    }
    // The previous picture; the control does not own it.
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        return HBITMAP(::SendMessageA(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(hBitmap)));
    }
    HBITMAP GetBitmap() const { return HBITMAP(::SendMessageA(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0)); }
    // The icon pair passes the handle in wParam, while the bitmap pair passes the image type in
    // wParam and the handle in lParam.
    HICON SetIcon(HICON hIcon) { return HICON(::SendMessageA(m_hWnd, STM_SETICON, WPARAM(hIcon), 0)); }
    HICON GetIcon() const { return HICON(::SendMessageA(m_hWnd, STM_GETICON, 0, 0)); }
};
