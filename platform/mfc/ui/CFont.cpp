/*
 * Makes fonts from a size given in tenths of a point.
 */
#include "CFont.h"

#include <cstring>

#include "CDC.h"

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC)
{
    LOGFONTA lf{};
    int dpi = pDC ? pDC->GetDeviceCaps(LOGPIXELSY) : 96;
    // Negative means character height; e.g. 120 at 96 dpi gives -((11520+360)/720) = -16 pixels.
    lf.lfHeight = -((nPointSize * dpi + 360) / 720);
    lf.lfWeight = FW_NORMAL;
    if (lpszFaceName)
        strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}
