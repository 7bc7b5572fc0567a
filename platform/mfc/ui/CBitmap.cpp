/*
 * Makes bitmaps from the program's resources, or sized to match a DC, and hands each new handle to
 * Attach, returning what Attach reports.
 */
#include "CBitmap.h"

#include "CDC.h"
#include "CWnd.h"

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Attach(HGDIOBJ(::LoadBitmapA(SxhResourceInstance(), MAKEINTRESOURCE(nIDResource))));
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName)
{
    return Attach(HGDIOBJ(::LoadBitmapA(SxhResourceInstance(), lpszResourceName)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(HGDIOBJ(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : NULL, nWidth, nHeight)));
}
