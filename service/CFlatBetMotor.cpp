/*
 * Drives the third motor: start carries the colour and reverse flags, stop carries none.
 */
#include "CFlatBetMotor.h"

#include "ActuatorSend.h"

CFlatBetMotor::CFlatBetMotor()
{
    // Colour is the default until a caller changes m_bColor.
    m_bColor = TRUE;
}

CFlatBetMotor::~CFlatBetMotor()
{
    CFlatBetMotor::Off();
}

void CFlatBetMotor::On()
{
    CMotor::On();
    SendActuatorCommand([this](CScannerZelto& s) { s.StartFlatBetMotor(m_bColor, m_bReverse); });
}

void CFlatBetMotor::Off()
{
    CMotor::Off();
    SendActuatorCommand([](CScannerZelto& s) { s.StopFlatBetMotor(); });
}
