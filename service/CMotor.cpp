/*
 * Only the flags live here: On, Off and every setter just write a member and send nothing, so each
 * part's subclass adds its command.
 */
#include "CMotor.h"

CMotor::CMotor() : m_bRunning(FALSE), m_bReverse(FALSE), m_nSpeed(0), m_bColor(FALSE) {}

CMotor::~CMotor() { m_bRunning = FALSE; }

void CMotor::On() { m_bRunning = TRUE; }

void CMotor::Off() { m_bRunning = FALSE; }

void CMotor::SetReverse() { m_bReverse = TRUE; }

void CMotor::SetForward() { m_bReverse = FALSE; }

void CMotor::SetColor() { m_bColor = TRUE; }

void CMotor::SetGray() { m_bColor = FALSE; }
