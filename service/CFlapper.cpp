/*
 * Switches the flapper: each call updates the base state first, then sends the matching actuator
 * command.
 */
#include "CFlapper.h"

#include "ActuatorSend.h"

CFlapper::~CFlapper()
{
    if (m_bRunning)
        CFlapper::Off();
}

void CFlapper::On()
{
    CMotor::On();
    SendActuatorCommand([](CScannerZelto& s) { s.FlapperOn(); });
}

void CFlapper::Off()
{
    CMotor::Off();
    SendActuatorCommand([](CScannerZelto& s) { s.FlapperOff(); });
}
