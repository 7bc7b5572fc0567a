// The wireless parameter block (8192 bytes): the access point and its stations, the DHCP server.
#pragma once

#include "CNetworkParameters.h"

class CNetworkParams2 : public CNetworkParameters
{
public:
    enum
    {
        BLOCK_SIZE = 8192
    };
    CNetworkParams2() : CNetworkParameters(BLOCK_SIZE) {}
    ~CNetworkParams2() override;

    void Build() override;
};
