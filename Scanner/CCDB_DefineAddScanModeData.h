// Scan-mode page 0x30: the additional-page flag at byte 6.
#pragma once

#include "CPageData.h"

class CCDB_DefineAddScanModeData : public CPageData
{
public:
    CCDB_DefineAddScanModeData();
    ~CCDB_DefineAddScanModeData() override;
};
