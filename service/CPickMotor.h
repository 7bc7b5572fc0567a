// The pick (feed) motor.
#pragma once

#include "CMotor.h"

class CPickMotor : public CMotor
{
public:
    CPickMotor();
    // Always sends the stop, even when the motor was never started.
    ~CPickMotor() override;

    void On() override;
    void Off() override;
};
