// The device parameter block (2048 bytes): region, MAC address, identity texts and serial number.
#pragma once

#include "CNetworkParameters.h"

class CNetworkParamsEx : public CNetworkParameters
{
public:
    enum
    {
        BLOCK_SIZE = 2048
    };
    CNetworkParamsEx() : CNetworkParameters(BLOCK_SIZE) {}
    ~CNetworkParamsEx() override;

    void Build() override;
};
