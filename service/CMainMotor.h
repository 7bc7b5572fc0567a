// The main (transport) motor.
#pragma once

#include "CMotor.h"

class CMainMotor : public CMotor
{
public:
    CMainMotor();
    // Stops the motor when it was left running.
    ~CMainMotor() override;

    void On() override;
    void Off() override;
};
