/*
 * Switches the pick motor like the main one, but its destructor calls Off unconditionally, so
 * every destruction sends a stop.
 */
#include "CPickMotor.h"

#include "ActuatorSend.h"

CPickMotor::CPickMotor()
{
    m_bColor = TRUE;
}

CPickMotor::~CPickMotor()
{
    CPickMotor::Off();
}

void CPickMotor::On()
{
    CMotor::On();
    SendActuatorCommand([this](CScannerZelto& s) { s.StartPickMotor(WORD(m_nSpeed), m_bReverse, m_bColor); });
}

void CPickMotor::Off()
{
    CMotor::Off();
    SendActuatorCommand([](CScannerZelto& s) { s.StopPickMotor(); });
}
