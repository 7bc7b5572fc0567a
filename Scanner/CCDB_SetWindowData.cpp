#include "CCDB_SetWindowData.h"

namespace
{
// Descriptor length 0x2C at 6-7 and the sheet-feeder padding byte at 37; the rest zero.
const BYTE kTemplate[52] = {0, 0,    0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0,    0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0x10, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

CCDB_SetWindowData::CCDB_SetWindowData() : CPageData(kTemplate, int(sizeof(kTemplate))) {}

CCDB_SetWindowData::~CCDB_SetWindowData() = default;
