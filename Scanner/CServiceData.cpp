/*
 * Seeds the page from a zero-filled 128-byte template; the serial accessors work on the 16 bytes
 * at kSerialOffset through the page's byte getters and setters.
 */
#include "CServiceData.h"

namespace
{
const BYTE kTemplate[128] = {};
} // namespace

CServiceData::CServiceData() : CPageData(kTemplate, int(sizeof(kTemplate))) {}

CServiceData::~CServiceData() = default;

void CServiceData::GetSerialBytes(CByteArray& out) const
{
    out.SetSize(kSerialLength);
    for (int i = 0; i < kSerialLength; i++)
        out[i] = GetByte(kSerialOffset + i);
}

void CServiceData::SetSerialBytes(const CByteArray& bytes)
{
    // Input of 20 bytes keeps 16; input of 5 bytes copies 5 and zeroes the other 11.
    const int n = bytes.GetSize() < kSerialLength ? int(bytes.GetSize()) : kSerialLength;
    for (int i = 0; i < kSerialLength; i++)
        SetByte(kSerialOffset + i, i < n ? bytes[i] : 0);
}

CString CServiceData::GetSerialText() const
{
    CString text;
    for (int i = 0; i < kSerialLength; i++)
    {
        const BYTE b = GetByte(kSerialOffset + i);
        // A serial with no zero byte gives all 16 characters.
        if (b == 0)
            break;
        text += char(b);
    }
    return text;
}
