/*
 * Paints m_strText over the control's background in a bold 36-point font that is created at the
 * first paint and kept for later ones.
 */
#include "CTextStatic.h"

#include "CPaintDC.h"
#include "Windows.h"

BEGIN_MESSAGE_MAP(CTextStatic, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CTextStatic::SetText(LPCSTR pszText)
{
    m_strText = pszText;
    if (m_hWnd)
        Invalidate();
}

void CTextStatic::OnPaint()
{
    CPaintDC dc(this);
    if (!HFONT(m_Font))
        m_Font.CreateFont(-MulDiv(36, dc.GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET,
                          0, 0, 0, VARIABLE_PITCH, "MS UI Gothic");
    m_pOldFont = dc.SelectObject(&m_Font);
    dc.SetBkMode(TRANSPARENT);
    RECT rc;
    GetClientRect(&rc);
    dc.DrawText(m_strText, &rc, 0);
    dc.SelectObject(m_pOldFont);
}
