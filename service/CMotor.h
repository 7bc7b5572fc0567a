// A switchable part of the scanner: motors, clutch, shutter, flapper and fan. The base only keeps
// the flags; each part's class sends its own command from On and Off.
#pragma once

#include "WinTypes.h"

class CMotor
{
public:
    CMotor();
    virtual ~CMotor();

    virtual void On();
    virtual void Off();
    // The setters take effect at the next On.
    virtual void SetReverse();
    virtual void SetForward();
    virtual void SetColor();
    virtual void SetGray();

    // Set by the last On or Off, whether or not its command went through.
    BOOL m_bRunning;
    BOOL m_bReverse;
    // Its low 16 bits are sent; users set it before the first On.
    int m_nSpeed;
    // The colour-scan motor profile (0 = gray).
    BOOL m_bColor;
};
