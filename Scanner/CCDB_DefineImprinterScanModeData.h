// Scan-mode page 0x34: imprinter text from byte 6, position at 72-73, switches at 74 and 86.
#pragma once

#include "CPageData.h"

class CCDB_DefineImprinterScanModeData : public CPageData
{
public:
    CCDB_DefineImprinterScanModeData();
    ~CCDB_DefineImprinterScanModeData() override;
};
