/*
 * Each switch first updates the CMotor state and then sends the shutter command; destruction
 * switches the shutter off if m_bRunning is still set.
 */
#include "CShutter.h"

#include "ActuatorSend.h"

CShutter::~CShutter()
{
    if (m_bRunning)
        CShutter::Off();
}

void CShutter::On()
{
    CMotor::On();
    SendActuatorCommand([](CScannerZelto& s) { s.ShutterOn(); });
}

void CShutter::Off()
{
    CMotor::Off();
    SendActuatorCommand([](CScannerZelto& s) { s.ShutterOff(); });
}
