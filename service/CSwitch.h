// An on/off part without speed or profile: clutch, shutter, flapper and fan.
#pragma once

#include "CMotor.h"

class CSwitch : public CMotor
{
public:
    ~CSwitch() override;
};
