// The 52-byte window data of SET WINDOW; positions and sizes are in 1/1200 inch.
#pragma once

#include "CPageData.h"

class CCDB_SetWindowData : public CPageData
{
public:
    CCDB_SetWindowData();
    ~CCDB_SetWindowData() override;

    // Field offsets follow the 44-byte descriptor that starts at byte 8.
    void SetWindowID(BYTE id) { SetByte(8, id); }
    void SetXResolution(WORD dpi) { SetWord(10, dpi); }
    WORD GetXResolution() const { return GetWord(10); }
    void SetYResolution(WORD dpi) { SetWord(12, dpi); }
    WORD GetYResolution() const { return GetWord(12); }
    // The four placement values are 32-bit fields at 14, 18, 22 and 26; a LONG is stored by its
    // bit pattern, so a negative value becomes a large DWORD.
    void SetULX(LONG x) { SetDWord(14, DWORD(x)); }
    void SetULY(LONG y) { SetDWord(18, DWORD(y)); }
    void SetWidth(LONG width) { SetDWord(22, DWORD(width)); }
    void SetLength(LONG length) { SetDWord(26, DWORD(length)); }
    // 2 gray, 5 colour.
    void SetImageComposition(BYTE composition) { SetByte(33, composition); }
    void SetBitsPerPixel(BYTE bits) { SetByte(34, bits); }
    // Overwrites the template's 0x10 at byte 37.
    void SetPaddingType(BYTE padding) { SetByte(37, padding); }
    // Byte 50 starts at zero from the template.
    void SetVendorFlags(BYTE flags) { SetByte(50, flags); }
};
