// The flapper: its bit of the process-wide actuator byte.
#pragma once

#include "CSwitch.h"

class CFlapper : public CSwitch
{
public:
    // Switches the part off when it was left on.
    ~CFlapper() override;

    void On() override;
    void Off() override;
};
