// Light adjust block: LED words, gains, offsets and YG bytes of every colour mode.
#pragma once

#include "CPageData.h"

class CCDB_LightAdjMode : public CPageData
{
public:
    CCDB_LightAdjMode();
    ~CCDB_LightAdjMode() override;
};
