// The third motor; it runs at its one fixed speed, whatever m_nSpeed holds.
#pragma once

#include "CMotor.h"

class CFlatBetMotor : public CMotor
{
public:
    CFlatBetMotor();
    // Always sends the stop, even when the motor was never started.
    ~CFlatBetMotor() override;

    void On() override;
    void Off() override;
};
