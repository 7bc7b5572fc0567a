// The feed sensor adjustment dialog, the analog sensor frame and its two ultrasonic sensor pages,
// with the pictures of their lamps.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

#include <algorithm>

namespace
{
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// Pages start hidden and disabled, because they lack WS_VISIBLE and carry WS_DISABLED; DS_CONTROL
// lets the frame's Tab order run into them.
const DWORD kPage = WS_CHILD | WS_DISABLED | DS_SETFONT | DS_CONTROL;
// No window flags; each spin item adds WS_CHILD itself.
const DWORD kSpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// SS_CENTERIMAGE keeps the static at its template size and centres the bitmap in it, clipping
// whatever does not fit.
const DWORD kLamp = WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE;
// Already includes WS_VISIBLE; items that add WS_DISABLED start greyed.
const DWORD kReadOnly = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_CENTER;

template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N])
{
    return int(N);
}

// The Ref Data label and edit, the Chata edit and its spin lack WS_VISIBLE, so they start hidden.
// Chata also starts disabled and accepts digits only, and its spin writes its position into it. At
// first only Current Initial Value can be typed in.
const SXH_DLGITEM kFeedSensorItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "Current Initial Value", 7, 9, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_FS_CURRENT, "", 90, 7, 50, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Feed Sensor Ref Data", 7, 25, 80, 8, WS_CHILD | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_FS_REF_DATA, "", 90, 23, 50, 12, WS_CHILD | WS_BORDER | ES_READONLY, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Chata", 7, 41, 80, 8, WS_CHILD | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_FS_CHATA, "", 90, 39, 40, 12, WS_CHILD | WS_DISABLED | WS_BORDER | ES_NUMBER, 0},
    {SXH_CLASS_UPDOWN, IDC_FS_CHATA_SPIN, "", 0, 0, 10, 12, WS_CHILD | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_FS_SET, "&Set", 36, 58, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_FS_CLOSE, "&Close", 90, 58, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
};

// The frame: the page list, and below it the hidden place where the pages are put.
const SXH_DLGITEM kAnalogItems[] = {
    {SXH_CLASS_COMBOBOX, IDC_ANALOG_PAGES, "", 7, 7, 120, 60, kTab | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {SXH_CLASS_BUTTON, IDC_ANALOG_CLOSE, "&Close", 149, 7, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_ANALOG_PLACE, "", 7, 26, 192, 122, WS_CHILD | WS_DISABLED | SS_LEFT, 0},
};

// Builds one hidden phase lamp with id first + i at x = 62 + 14 * i, so i = 0 sits at 62 and i = 7
// at 160, ending at 172; y is 69 in both pages. The ids must run consecutively from first.
#define SXH_PHASE_LAMP(first, i)                                                                             \
    {                                                                                                        \
        SXH_CLASS_STATIC, WORD(first + i), "", short(62 + 14 * i), 69, 12, 12,                               \
            WS_CHILD | SS_BITMAP | SS_CENTERIMAGE, 0                                                         \
    }

// The By Level, Sonic and Noise rows start disabled. The last row ends at 103 + 12 = 115, inside
// the 122-high page.
const SXH_DLGITEM kUssExItems[] = {
    {SXH_CLASS_STATIC, IDC_USSX_DETECT, "", 7, 5, 12, 12, kLamp, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Detect", 24, 7, 60, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_USSX_BY_LEVEL, "", 7, 21, 12, 12, kLamp, 0},
    {SXH_CLASS_STATIC, IDC_USSX_BY_LEVEL_LABEL, "By Level", 24, 23, 60, 8, kChild | WS_DISABLED | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_USSX_SONIC_LABEL, "Sonic :", 24, 39, 34, 8, kChild | WS_DISABLED | SS_LEFT, 0},
    {SXH_CLASS_PROGRESS, IDC_USSX_SONIC_BAR, "", 62, 38, 92, 10, kChild | WS_DISABLED | PBS_SMOOTH, 0},
    {SXH_CLASS_EDIT, IDC_USSX_SONIC, "", 160, 37, 24, 12, kReadOnly | WS_DISABLED, 0},
    {SXH_CLASS_STATIC, IDC_USSX_NOISE_LABEL, "Noise :", 24, 54, 34, 8, kChild | WS_DISABLED | SS_LEFT, 0},
    {SXH_CLASS_PROGRESS, IDC_USSX_NOISE_BAR, "", 62, 53, 92, 10, kChild | WS_DISABLED | PBS_SMOOTH, 0},
    {SXH_CLASS_EDIT, IDC_USSX_NOISE, "", 160, 52, 24, 12, kReadOnly | WS_DISABLED, 0},
    // The phase row is not shown on this unit.
    {SXH_CLASS_STATIC, IDC_USSX_BY_PHASE, "", 7, 69, 12, 12, WS_CHILD | SS_BITMAP | SS_CENTERIMAGE, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "By Phase", 24, 59, 34, 8, WS_CHILD | SS_LEFT, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Phase :", 24, 71, 34, 8, WS_CHILD | SS_LEFT, 0},
    SXH_PHASE_LAMP(IDC_USSX_PHASE0, 0),
    SXH_PHASE_LAMP(IDC_USSX_PHASE0, 1),
    SXH_PHASE_LAMP(IDC_USSX_PHASE0, 2),
    SXH_PHASE_LAMP(IDC_USSX_PHASE0, 3),
    SXH_PHASE_LAMP(IDC_USSX_PHASE0, 4),
    SXH_PHASE_LAMP(IDC_USSX_PHASE0, 5),
    SXH_PHASE_LAMP(IDC_USSX_PHASE0, 6),
    SXH_PHASE_LAMP(IDC_USSX_PHASE0, 7),
    {SXH_CLASS_STATIC, IDC_USSX_DETECT_PAPER, "", 7, 87, 12, 12, kLamp, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Detect Paper", 24, 89, 60, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Sonic :", 24, 105, 34, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_PROGRESS, IDC_USSX_PAPER_BAR, "", 62, 104, 92, 10, kChild | PBS_SMOOTH, 0},
    {SXH_CLASS_EDIT, IDC_USSX_PAPER_SONIC, "", 160, 103, 24, 12, kReadOnly, 0},
};

// Everything here is visible except the phase lamps, which the macro builds hidden; the lamps at y
// 69 end at 81, inside the 84-high page.
const SXH_DLGITEM kUssItems[] = {
    {SXH_CLASS_STATIC, IDC_USS_DETECT, "", 7, 5, 12, 12, kLamp, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Detect", 24, 7, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_USS_BY_PHASE, "", 7, 21, 12, 12, kLamp, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "By Phase", 24, 23, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_USS_DETECT_PAPER, "", 7, 37, 12, 12, kLamp, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Detect Paper", 24, 39, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Sonic :", 100, 7, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_USS_SONIC, "", 155, 5, 24, 12, kReadOnly, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Paper Sonic :", 100, 23, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_USS_PAPER_SONIC, "", 155, 21, 24, 12, kReadOnly, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Noise :", 100, 39, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_USS_NOISE, "", 155, 37, 24, 12, kReadOnly, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Phase :", 7, 58, 30, 8, kChild | SS_LEFT, 0},
    SXH_PHASE_LAMP(IDC_USS_PHASE0, 0),
    SXH_PHASE_LAMP(IDC_USS_PHASE0, 1),
    SXH_PHASE_LAMP(IDC_USS_PHASE0, 2),
    SXH_PHASE_LAMP(IDC_USS_PHASE0, 3),
    SXH_PHASE_LAMP(IDC_USS_PHASE0, 4),
    SXH_PHASE_LAMP(IDC_USS_PHASE0, 5),
    SXH_PHASE_LAMP(IDC_USS_PHASE0, 6),
    SXH_PHASE_LAMP(IDC_USS_PHASE0, 7),
};
#undef SXH_PHASE_LAMP

// A round lamp on a light field with a dark rim; square ones for the phases.
void PaintLamp(DWORD* px, int w, int h, DWORD colour, bool round)
{
    // For w = 16, cx = cy = 8 and r = 6; r comes from w alone, so the shape assumes a square
    // picture.
    const int cx = w / 2, cy = h / 2, r = w / 2 - 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int dx = x - cx, dy = y - cy;
            // Round lamps use the squared distance and square ones the larger squared offset on
            // either axis, so both compare with r * r: pixel 8,2 gives 36 and is filled, 8,1 gives
            // 49 and is rim, and 8,0 gives 64 and stays light.
            const int d = round ? dx * dx + dy * dy : std::max(dx * dx, dy * dy);
            DWORD c = 0xF0F0F0;
            // Fill inside r, a one-pixel dark rim out to r + 1, and the light field beyond.
            if (d <= r * r)
                c = colour;
            else if (d <= (r + 1) * (r + 1))
                c = 0x404040;
            px[y * w + x] = c;
        }
}

// Off lamps are grey in both shapes; lit lamps are red when round and green when square.
void PaintLampOff(DWORD* px, int w, int h)
{
    PaintLamp(px, w, h, 0x808080, true);
}
void PaintLampOn(DWORD* px, int w, int h)
{
    PaintLamp(px, w, h, 0xE03020, true);
}
void PaintPhaseOff(DWORD* px, int w, int h)
{
    PaintLamp(px, w, h, 0x808080, false);
}
void PaintPhaseOn(DWORD* px, int w, int h)
{
    PaintLamp(px, w, h, 0x20C040, false);
}
} // namespace

const SXH_DLGTEMPLATE g_dlgFeedSensorAdjustment = {
    IDD_FEED_SENSOR_ADJUSTMENT, "Feed Sensor Adjustment", 0,   0, 147, 79, kModal, 0, "MS Sans Serif", 8,
    kFeedSensorItems,           Count(kFeedSensorItems),  NULL};

// The frame's place item is 192 by 122, the size of the larger page; the other page is 192 by 84
// and fits inside it.
const SXH_DLGTEMPLATE g_dlgAnalog = {
    IDD_ANALOG,          "Analog", 0, 0, 206, 155, kModal, 0, "MS Sans Serif", 8, kAnalogItems,
    Count(kAnalogItems), NULL};

const SXH_DLGTEMPLATE g_dlgAnalogUssEx = {
    IDD_ANALOG_USS_EX,  "",  0, 0, 192, 122, kPage, 0, "MS Sans Serif", 8, kUssExItems,
    Count(kUssExItems), NULL};

const SXH_DLGTEMPLATE g_dlgAnalogUss = {
    IDD_ANALOG_USS, "", 0, 0, 192, 84, kPage, 0, "MS Sans Serif", 8, kUssItems, Count(kUssItems), NULL};

// All four lamp pictures are 16 by 16, which gives PaintLamp its centre of 8,8 and radius of 6.
const SXH_BITMAPRES g_bmpUssLampOff = {IDB_USS_LAMP_OFF, 16, 16, NULL, PaintLampOff};
const SXH_BITMAPRES g_bmpUssLampOn = {IDB_USS_LAMP_ON, 16, 16, NULL, PaintLampOn};
const SXH_BITMAPRES g_bmpUssPhaseOff = {IDB_USS_PHASE_OFF, 16, 16, NULL, PaintPhaseOff};
const SXH_BITMAPRES g_bmpUssPhaseOn = {IDB_USS_PHASE_ON, 16, 16, NULL, PaintPhaseOn};
