// Scan-mode page 0x36: filter byte at 7, lamp and drop-out switches at 11-14 and 17-18.
#pragma once

#include "CPageData.h"

class CCDB_DefineFilterScanModeData : public CPageData
{
public:
    CCDB_DefineFilterScanModeData();
    ~CCDB_DefineFilterScanModeData() override;
};
