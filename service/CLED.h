// The lamp set: red, green and blue lamps (1 to 3), lamps 4 to 6 that the scanner does not take,
// the front and back sides and the mode, sent together as one lamp state.
#pragma once

#include "WinTypes.h"

class CLED
{
public:
    CLED();
    // Switches every lamp off, whatever the flags hold.
    virtual ~CLED();

    // Sends the whole state: a lamp lights on a side only when that side is on as well.
    void Apply();

    // Each setter changes one flag and sends the state.
    void Lamp1On();
    void Lamp1Off();
    void Lamp2On();
    void Lamp2Off();
    void Lamp3On();
    void Lamp3Off();
    void Lamp4On();
    void Lamp4Off();
    void Lamp5On();
    void Lamp5Off();
    void Lamp6On();
    void Lamp6Off();
    void FrontOn();
    void FrontOff();
    void BackOn();
    void BackOff();
    void ModeOn();
    void ModeOff();

    BOOL m_bLamp[6];
    BOOL m_bMode;
    BOOL m_bFront;
    BOOL m_bBack;
    BYTE m_byReserved;

private:
    void SetFlag(BOOL& flag, BOOL value);
};
