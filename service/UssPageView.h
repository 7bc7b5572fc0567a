// What the ultrasonic sensor pages share: the page bytes they show and the way they show them.
#pragma once

#include "AfxUi.h"
#include "CBitmap.h"

namespace UssPage
{
enum
{
    SONIC = 7,        // sonic level without paper
    NOISE = 8,        // noise level
    PHASE = 9,        // phase bits, one lamp each
    PAPER_SONIC = 10, // sonic level with paper
    FLAGS = 42,
    FLAG_DETECT = 0x80,
    FLAG_BY_PHASE = 0x40,
    FLAG_BY_LEVEL = 0x08,
    FLAG_PAPER = 0x04
};

// The byte as two upper-case hex digits, written only when the edit shows something else.
void ShowHex(CWnd& page, int id, BYTE value);
void ShowLamp(CWnd& page, int id, BOOL on, HBITMAP hOn, HBITMAP hOff);
} // namespace UssPage
