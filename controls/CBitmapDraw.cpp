/*
 * Paints its bitmap at the client origin with TransparentBlt, treating white as transparent.
 */
#include "CBitmapDraw.h"

#include "CDC.h"
#include "CPaintDC.h"

BEGIN_MESSAGE_MAP(CBitmapDraw, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CBitmapDraw::CBitmapDraw() : m_nBitmapId(203) {}

CBitmapDraw::~CBitmapDraw() = default;

void CBitmapDraw::OnPaint()
{
    // The paint DC is made before any early return, so the update region is still validated. A
    // failed load is tried again at the next paint.
    CPaintDC dc(this);
    if (!m_Bitmap.GetSafeHandle() && !m_Bitmap.LoadBitmap(m_nBitmapId))
        return;
    BITMAP bm{};
    m_Bitmap.GetBitmap(&bm);
    CDC memDC;
    if (!memDC.CreateCompatibleDC(&dc))
        return;
    CBitmap* pOld = memDC.SelectObject(&m_Bitmap);
    // A failed copy leaves the control as it was.
    dc.TransparentBlt(0, 0, bm.bmWidth, bm.bmHeight, &memDC, 0, 0, bm.bmWidth, bm.bmHeight, RGB(255, 255, 255));
    memDC.SelectObject(pOld);
}
