// The clutch: its bit of the process-wide actuator byte.
#pragma once

#include "CSwitch.h"

class CClutch : public CSwitch
{
public:
    // Switches the part off when it was left on.
    ~CClutch() override;

    void On() override;
    void Off() override;
};
