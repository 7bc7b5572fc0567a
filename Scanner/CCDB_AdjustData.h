// Adjust data page: front gains, offsets and LED words at 0-13, back side at 20-33.
#pragma once

#include "CPageData.h"

class CCDB_AdjustData : public CPageData
{
public:
    CCDB_AdjustData();
    ~CCDB_AdjustData() override;
};
