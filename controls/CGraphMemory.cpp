/*
 * Keeps a bitmap of the client size selected into a memory DC and copies it to the window on each
 * paint. CreateMemoryDC must run before painting shows anything, and OnDestroy puts the DC's old
 * bitmap back.
 */
#include "CGraphMemory.h"

#include "CClientDC.h"
#include "CPaintDC.h"

BEGIN_MESSAGE_MAP(CGraphMemory, CStatic)
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CGraphMemory::CGraphMemory() : m_nValue(0), m_nDivision(1), m_pOldBitmap(NULL) {}

CGraphMemory::~CGraphMemory() = default;

void CGraphMemory::CreateMemoryDC()
{
    GetClientRect(&m_rcClient);
    CClientDC dc(this);
    // If either creation fails, m_pOldBitmap stays NULL, so OnPaint copies nothing and OnDestroy
    // restores nothing.
    if (!m_Bitmap.CreateCompatibleBitmap(&dc, m_rcClient.Width(), m_rcClient.Height()) ||
        !m_MemDC.CreateCompatibleDC(&dc))
        return;
    m_pOldBitmap = m_MemDC.SelectObject(&m_Bitmap);
    m_MemDC.FillSolidRect(&m_rcClient, ::GetSysColor(COLOR_BTNFACE));
}

void CGraphMemory::OnPaint()
{
    CPaintDC dc(this);
    if (m_pOldBitmap)
        dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_MemDC, 0, 0, SRCCOPY);
}

void CGraphMemory::OnDestroy()
{
    CStatic::OnDestroy();
    if (m_pOldBitmap)
        m_MemDC.SelectObject(m_pOldBitmap);
    m_pOldBitmap = NULL;
}
