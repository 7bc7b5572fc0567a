/*
 * Starts page 0x37 from a fixed 20-byte template in which the year, month, day, hour, minute and
 * second bytes are all zero.
 */
#include "CCDB_DefineTimeDateScanModeData.h"

namespace
{
const BYTE kTemplate[20] = {0, 0, 0, 0, 0x37, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

CCDB_DefineTimeDateScanModeData::CCDB_DefineTimeDateScanModeData()
    : CPageData(kTemplate, int(sizeof(kTemplate)))
{
}

CCDB_DefineTimeDateScanModeData::~CCDB_DefineTimeDateScanModeData() = default;
