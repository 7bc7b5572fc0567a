/*
 * Switches the fan by changing the base switch state, then sending SetFan to the scanner.
 */
#include "CFan.h"

#include "ActuatorSend.h"

CFan::~CFan()
{
    if (m_bRunning)
        CFan::Off();
}

void CFan::On()
{
    CMotor::On();
    SendActuatorCommand([](CScannerZelto& s) { s.SetFan(TRUE); });
}

void CFan::Off()
{
    CMotor::Off();
    SendActuatorCommand([](CScannerZelto& s) { s.SetFan(FALSE); });
}
