/*
 * Starts page 0x32 from a fixed 20-byte template: duplex byte 6 is zero, byte 7 is 0x01, and the
 * option bits are clear.
 */
#include "CCDB_DefineScanModeData.h"

namespace
{
const BYTE kTemplate[20] = {0, 0, 0, 0, 0x32, 0x0E, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

CCDB_DefineScanModeData::CCDB_DefineScanModeData() : CPageData(kTemplate, int(sizeof(kTemplate))) {}

CCDB_DefineScanModeData::~CCDB_DefineScanModeData() = default;
