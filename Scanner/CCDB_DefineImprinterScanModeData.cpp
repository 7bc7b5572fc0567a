#include "CCDB_DefineImprinterScanModeData.h"

namespace
{
// The rest of the 90 bytes is zero.
const BYTE kTemplate[90] = {0, 0, 0, 0, 0x34, 0x54};
} // namespace

CCDB_DefineImprinterScanModeData::CCDB_DefineImprinterScanModeData()
    : CPageData(kTemplate, int(sizeof(kTemplate)))
{
}

CCDB_DefineImprinterScanModeData::~CCDB_DefineImprinterScanModeData() = default;
