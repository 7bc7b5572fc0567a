// Scan-mode page 0x37: year at 6-7, then month, day, hour, minute, second.
#pragma once

#include "CPageData.h"

class CCDB_DefineTimeDateScanModeData : public CPageData
{
public:
    CCDB_DefineTimeDateScanModeData();
    ~CCDB_DefineTimeDateScanModeData() override;
};
