/*
 * Keeps the lamp, side and mode flags and sends them together as one lamp state. Each setter
 * changes one flag and resends the whole state, so the order of calls only matters for the last
 * state sent. Destruction sends an all-off state.
 */
#include "CLED.h"

#include "ActuatorSend.h"

// Both sides start on, so a lamp lights as soon as its own flag is set; lamps and mode start off.
CLED::CLED() : m_bLamp{}, m_bMode(FALSE), m_bFront(TRUE), m_bBack(TRUE), m_byReserved(0) {}

CLED::~CLED()
{
    SendActuatorCommand([](CScannerZelto& s) {
        s.SetLedState(FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, 0);
    });
}

void CLED::Apply()
{
    // && binds tighter than ?:, so the result is TRUE only when both the lamp and the side are
    // set.
    auto lit = [this](int lamp, BOOL side) -> BOOL { return m_bLamp[lamp] && side ? TRUE : FALSE; };
    // Argument order: lamps 1 to 3 front, then back, lamps 4 to 6 front, then back, then mode.
    const BOOL f[13] = {lit(0, m_bFront), lit(1, m_bFront), lit(2, m_bFront), lit(0, m_bBack), lit(1, m_bBack),
                        lit(2, m_bBack),  lit(3, m_bFront), lit(4, m_bFront), lit(5, m_bFront), lit(3, m_bBack),
                        lit(4, m_bBack),  lit(5, m_bBack),  m_bMode};
    SendActuatorCommand([&f](CScannerZelto& s) {
        s.SetLedState(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]);
    });
}

void CLED::SetFlag(BOOL& flag, BOOL value)
{
    flag = value;
    Apply();
}

void CLED::Lamp1On() { SetFlag(m_bLamp[0], TRUE); }
void CLED::Lamp1Off() { SetFlag(m_bLamp[0], FALSE); }
void CLED::Lamp2On() { SetFlag(m_bLamp[1], TRUE); }
void CLED::Lamp2Off() { SetFlag(m_bLamp[1], FALSE); }
void CLED::Lamp3On() { SetFlag(m_bLamp[2], TRUE); }
void CLED::Lamp3Off() { SetFlag(m_bLamp[2], FALSE); }
void CLED::Lamp4On() { SetFlag(m_bLamp[3], TRUE); }
void CLED::Lamp4Off() { SetFlag(m_bLamp[3], FALSE); }
void CLED::Lamp5On() { SetFlag(m_bLamp[4], TRUE); }
void CLED::Lamp5Off() { SetFlag(m_bLamp[4], FALSE); }
void CLED::Lamp6On() { SetFlag(m_bLamp[5], TRUE); }
void CLED::Lamp6Off() { SetFlag(m_bLamp[5], FALSE); }
void CLED::FrontOn() { SetFlag(m_bFront, TRUE); }
void CLED::FrontOff() { SetFlag(m_bFront, FALSE); }
void CLED::BackOn() { SetFlag(m_bBack, TRUE); }
void CLED::BackOff() { SetFlag(m_bBack, FALSE); }
void CLED::ModeOn() { SetFlag(m_bMode, TRUE); }
void CLED::ModeOff() { SetFlag(m_bMode, FALSE); }
