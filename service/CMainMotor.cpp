/*
 * Switches the main motor: On and Off set the base flag first, then send the start, with speed,
 * direction and profile, or the stop.
 */
#include "CMainMotor.h"

#include "ActuatorSend.h"

CMainMotor::CMainMotor()
{
    m_nSpeed = 200;
    m_bColor = TRUE;
}

CMainMotor::~CMainMotor()
{
    if (m_bRunning)
        CMainMotor::Off();
}

void CMainMotor::On()
{
    CMotor::On();
    SendActuatorCommand([this](CScannerZelto& s) { s.StartMainMotor(WORD(m_nSpeed), m_bReverse, m_bColor); });
}

void CMainMotor::Off()
{
    CMotor::Off();
    SendActuatorCommand([](CScannerZelto& s) { s.StopMainMotor(); });
}
