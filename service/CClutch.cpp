/*
 * Switches the clutch through the motor state and an actuator command, and turns it off on
 * destruction.
 */
#include "CClutch.h"

#include "ActuatorSend.h"

CClutch::~CClutch()
{
    if (m_bRunning)
        CClutch::Off();
}

void CClutch::On()
{
    CMotor::On();
    SendActuatorCommand([](CScannerZelto& s) { s.ClutchOn(); });
}

void CClutch::Off()
{
    CMotor::Off();
    SendActuatorCommand([](CScannerZelto& s) { s.ClutchOff(); });
}
