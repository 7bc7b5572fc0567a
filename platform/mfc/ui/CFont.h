// CFont: fonts by face, height and weight.
#pragma once

#include "CGdiObject.h"

class CDC;

// Font wrapper; each Create call hands the new handle to Attach, which deletes any font held
// before and registers the new one.
class CFont : public CGdiObject
{
public:
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename)
    {
        return Attach(HGDIOBJ(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic,
                                            bUnderline, cStrikeOut, nCharSet, nOutPrecision, nClipPrecision,
                                            nQuality, nPitchAndFamily, lpszFacename)));
    }
    BOOL CreateFontIndirect(const LOGFONTA* lpLogFont)
    {
        // A failed creation passes NULL, and Attach then returns FALSE.
        return Attach(HGDIOBJ(::CreateFontIndirectA(lpLogFont)));
    }
    // nPointSize in tenths of a point.
    BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC = NULL);
    // Fills a LOGFONTA from the held handle and returns the bytes written, or 0.
    int GetLogFont(LOGFONTA* pLogFont) const { return GetObject(sizeof(LOGFONTA), pLogFont); }
    // For a font handle it has not seen, FromHandle makes a CFont, which is the kind this cast
    // expects.
    static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(HGDIOBJ(h))); }
    operator HFONT() const { return HFONT(m_hObject); }
};
