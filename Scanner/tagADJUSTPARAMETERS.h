// The adjustment values of the scan settings as one block: what an adjustment leaves behind and what
// a later step puts back. The layout is fixed (46 bytes): stored records carry it as it is.
#pragma once

#include <cstddef>

#include "WinTypes.h"
#include "tagSETTING.h"

#pragma pack(push, 1)
struct tagADJUSTPARAMETERS
{
    WORD wLedFront[LED_WORDS]; // the front LED words in use; the seventh word's low byte is setting 35
    WORD wLedBack[LED_WORDS];  // the same for the back, setting 36
    BYTE byGain[AFE_GROUP_BYTES];   // gain group 0
    BYTE byOffset[AFE_GROUP_BYTES]; // offset group 0
};
#pragma pack(pop)

static_assert(sizeof(tagADJUSTPARAMETERS) == 46, "tagADJUSTPARAMETERS must stay 46 bytes");
static_assert(offsetof(tagADJUSTPARAMETERS, byGain) == 28);
