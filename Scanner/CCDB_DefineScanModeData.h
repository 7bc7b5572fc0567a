// Scan-mode page 0x32 of DEFINE SCAN MODE: duplex at byte 6, option bits at byte 10.
#pragma once

#include "CPageData.h"

class CCDB_DefineScanModeData : public CPageData
{
public:
    CCDB_DefineScanModeData();
    ~CCDB_DefineScanModeData() override;
};
