// CBitmap: pictures of the resources and bitmaps to draw on.
#pragma once

#include "CGdiObject.h"

class CDC;

class CBitmap : public CGdiObject
{
public:
    // A picture of the program's resources.
    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
    {
        return Attach(HGDIOBJ(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits)));
    }
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    static CBitmap* FromHandle(HBITMAP h)
    {
        return static_cast<CBitmap*>(CGdiObject::FromHandle(HGDIOBJ(h)));
    }
    operator HBITMAP() const { return HBITMAP(m_hObject); }
};
