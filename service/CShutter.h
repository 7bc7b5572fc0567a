// The shutter: its bit of the process-wide actuator byte.
#pragma once

#include "CSwitch.h"

class CShutter : public CSwitch
{
public:
    // Switches the part off when it was left on.
    ~CShutter() override;

    void On() override;
    void Off() override;
};
