// The cooling fan.
#pragma once

#include "CSwitch.h"

class CFan : public CSwitch
{
public:
    // Switches the part off when it was left on.
    ~CFan() override;

    void On() override;
    void Off() override;
};
