/*
 * Starts page 0x36 from a fixed 20-byte template: filter byte 7 is 0x03, and the lamp and drop-out
 * switches are zero.
 */
#include "CCDB_DefineFilterScanModeData.h"

namespace
{
const BYTE kTemplate[20] = {0, 0, 0, 0, 0x36, 0x0E, 0, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

CCDB_DefineFilterScanModeData::CCDB_DefineFilterScanModeData() : CPageData(kTemplate, int(sizeof(kTemplate)))
{
}

CCDB_DefineFilterScanModeData::~CCDB_DefineFilterScanModeData() = default;
