/*
 * Starts page 0x30 from a fixed 20-byte template, so the additional-page flag at byte 6 begins at
 * zero.
 */
#include "CCDB_DefineAddScanModeData.h"

namespace
{
const BYTE kTemplate[20] = {0, 0, 0, 0, 0x30, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

CCDB_DefineAddScanModeData::CCDB_DefineAddScanModeData() : CPageData(kTemplate, int(sizeof(kTemplate))) {}

CCDB_DefineAddScanModeData::~CCDB_DefineAddScanModeData() = default;
