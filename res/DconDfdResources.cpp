// The Dcon check with its sensor and key pictures, and the infrared double-feed dialog.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

#include <cstdlib>

namespace
{
// Holds, as constant tables, the layout of two modal dialogs and the 48 x 48 key and sensor
// pictures, which are painted by code. Each item row gives a control class, id, text, position,
// size and style. Each dialog template points at its row array together with the length that Count
// reads from the array type. Each picture binds an id and its size to an instance of Paint, which
// walks every pixel, draws a one-pixel dark rim and asks InGlyph whether the pixel is ink or
// field. Pictures come in Set and Clear pairs that differ only in colour.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Without WS_VISIBLE and with WS_DISABLED, rows using this start hidden and greyed, and Tab skips
// them until they are shown and enabled at run time.
const DWORD kHidden = WS_CHILD | WS_DISABLED;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// A static in this style shows a bitmap centred in its rectangle; the rows leave its text empty,
// so the template itself names no image.
const DWORD kPicture = SS_BITMAP | SS_CENTERIMAGE;
// For a combo box the height in a row covers the dropped list too, so the 80 in these rows is the
// height of the open list.
const DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL;
const DWORD kPushCheck = BS_AUTOCHECKBOX | BS_PUSHLIKE;

// Reads the element count N from the array's own type at compile time, so a template's count keeps
// matching its table as rows are added or removed; for kDfdItems it yields 26.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N])
{
    return int(N);
}

// Keys on the top row (the stop, start and power keys share the places of keys 1 to 3), the door,
// registration, feed and flapper sensors on the second.
const SXH_DLGITEM kDconItems[] = {
    {SXH_CLASS_STATIC, IDC_DCON_KEY1, "", 7, 7, 34, 30, kHidden | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_KEY2, "", 45, 7, 34, 30, kHidden | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_KEY3, "", 83, 7, 34, 30, kHidden | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_STOP_KEY, "", 7, 7, 34, 30, kHidden | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_START_KEY, "", 45, 7, 34, 30, kHidden | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_POWER_KEY, "", 83, 7, 34, 30, kHidden | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_DOOR, "", 7, 42, 34, 30, kChild | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_REGIST, "", 45, 42, 34, 30, kChild | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_FEED, "", 83, 42, 34, 30, kChild | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_FLAPPER, "", 121, 42, 34, 30, kHidden | kPicture, 0},
    {SXH_CLASS_STATIC, IDC_DCON_USS_LABEL, "Double Feed Detection", 165, 9, 90, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_USS, "&USS...", 262, 6, 60, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_DCON_DFD_LABEL, "Double Feed Detection", 165, 27, 90, 8, kHidden | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_DFD, "&DFD Setting", 262, 24, 60, 14, kHidden | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_DCON_FEED_SENSOR_LABEL, "Feed Sensor Adjustment", 165, 45, 95, 8, kHidden | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DCON_UNUSED_EDIT, "", 165, 56, 40, 12, kHidden | WS_BORDER, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_FEED_SENSOR, "&Feed Sensor", 262, 42, 60, 14,
     kHidden | WS_TABSTOP | BS_PUSHBUTTON, 0},

    {SXH_CLASS_BUTTON, 0xFFFF, "Main Motor", 7, 78, 316, 30, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_MAIN_START, "&Start", 14, 89, 44, 14, kTab | WS_GROUP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_COMBOBOX, IDC_DCON_MAIN_SPEED, "", 64, 90, 50, 80, kTab | kList, 0},
    {SXH_CLASS_COMBOBOX, IDC_DCON_MAIN_COLOR, "", 120, 90, 50, 80, kTab | kList, 0},
    {SXH_CLASS_COMBOBOX, IDC_DCON_MAIN_DIRECTION, "", 176, 90, 56, 80, kTab | kList, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_MAIN_COLOR_TOGGLE, "Gray(&Z)", 238, 89, 40, 14, kHidden | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_MAIN_DIRECTION_TOGGLE, "Reverse(&V)", 280, 89, 40, 14,
     kHidden | BS_PUSHBUTTON, 0},

    {SXH_CLASS_BUTTON, 0xFFFF, "Feed Motor", 7, 112, 316, 30, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_FEED_START, "S&tart", 14, 123, 44, 14, kTab | WS_GROUP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_COMBOBOX, IDC_DCON_FEED_SPEED, "", 64, 124, 50, 80, kTab | kList, 0},
    {SXH_CLASS_COMBOBOX, IDC_DCON_FEED_COLOR, "", 120, 124, 50, 80, kTab | kList, 0},
    {SXH_CLASS_COMBOBOX, IDC_DCON_FEED_DIRECTION, "", 176, 124, 56, 80, kHidden | WS_TABSTOP | kList, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_FEED_COLOR_TOGGLE, "Gr&ay", 238, 123, 40, 14, kHidden | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_FEED_DIRECTION_TOGGLE, "Reverse(&Y)", 280, 123, 40, 14,
     kHidden | BS_PUSHBUTTON, 0},

    {SXH_CLASS_BUTTON, 0xFFFF, "&LED", 7, 146, 316, 30, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_LAMP1, "&R", 14, 157, 24, 14, kTab | WS_GROUP | kPushCheck, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_LAMP2, "&G", 42, 157, 24, 14, kTab | kPushCheck, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_LAMP3, "&B", 70, 157, 24, 14, kTab | kPushCheck, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_FRONT, "Fr&ont", 110, 157, 44, 14, kTab | kPushCheck, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_BACK, "Bac&k", 160, 157, 44, 14, kTab | kPushCheck, 0},

    {SXH_CLASS_BUTTON, IDC_DCON_CLOSE, "&Close", 273, 182, 50, 14, kTab | WS_GROUP | BS_PUSHBUTTON, 0},
};

// WS_GROUP on Dec starts the radio group that HEX joins, and WS_GROUP on Set ends it, so the two
// auto radio buttons clear each other and arrow keys move only between them. The up-down sits just
// right of the gauge edit but has no UDS_AUTOBUDDY, so the template links it to no edit. The
// result row's y, 131 - 2, is 129. Close is the default push button.
const SXH_DLGITEM kDfdItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "Document Thickness (um)", 7, 9, 90, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DFD_THICKNESS, "", 100, 7, 50, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Document Coefficient", 7, 25, 90, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DFD_COEFFICIENT, "", 100, 23, 50, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "DA Init Convertor", 7, 41, 90, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DFD_DA_INIT, "", 100, 39, 50, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Light ", 7, 57, 90, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DFD_LIGHT, "", 100, 55, 50, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "2ch", 162, 9, 20, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DFD_CH2, "", 186, 7, 40, 12, kChild | WS_BORDER | ES_READONLY, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "3ch", 162, 25, 20, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DFD_CH3, "", 186, 23, 40, 12, kChild | WS_BORDER | ES_READONLY, 0},
    {SXH_CLASS_BUTTON, IDC_DFD_DEC, "Dec", 162, 41, 30, 10, kTab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_DFD_HEX, "HEX", 196, 41, 30, 10, kTab | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_DFD_SET, "&Set", 176, 55, 50, 14, kTab | WS_GROUP | BS_PUSHBUTTON, 0},

    {SXH_CLASS_BUTTON, 0xFFFF, "", 7, 74, 222, 66, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Kamisama", 14, 86, 90, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DFD_CAL_THICKNESS, "", 108, 84, 50, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Kamisama no AD value", 14, 102, 90, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DFD_CAL_AD, "", 108, 100, 50, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_EDIT, IDC_DFD_CAL_GAUGE, "", 108, 116, 40, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_DFD_CAL_GAUGE_SPIN, "", 148, 116, 10, 12,
     kChild | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0},
    {SXH_CLASS_BUTTON, IDC_DFD_CAL, "Cal", 170, 84, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_DFD_CAL_RESULT, "", 14, 131 - 2, 206, 8, kChild | SS_LEFT, 0},

    {SXH_CLASS_BUTTON, IDC_DFD_MOTOR, "&Motor", 7, 146, 50, 14, kTab | WS_GROUP | kPushCheck, 0},
    {SXH_CLASS_BUTTON, IDC_DFD_CLOSE, "&Close", 179, 146, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
};

// Pictures of 48 x 48: for a set bit the glyph in its colour on a light field, for a clear bit
// grey on grey.
enum Glyph
{
    // Each value picks one branch of InGlyph; only kWord uses the letter count that Paint passes
    // in.
    kDiamond,
    kStopKey,
    kPower,
    kDigit1,
    kDigit2,
    kDigit3,
    kWord
};

// Measures from the centre (cx, cy) with r = w / 2 - 6, which for a 48 x 48 picture is 18 around
// (24, 24); every shape uses integer sums and squares only.
bool InGlyph(Glyph g, int letters, int x, int y, int w, int h)
{
    const int cx = w / 2, cy = h / 2, dx = x - cx, dy = y - cy;
    const int r = w / 2 - 6;
    switch (g)
    {
    // Points within taxicab distance r form a square turned by 45 degrees: pixel (30, 30) gives 6
    // + 6 = 12 <= 18, so it is ink.
    case kDiamond: return std::abs(dx) + std::abs(dy) <= r;
    case kStopKey:
    {
        // A three-pixel ring whose squared distance lies between 15 * 15 = 225 and 18 * 18 = 324.
        const bool ring = dx * dx + dy * dy <= r * r && dx * dx + dy * dy >= (r - 3) * (r - 3);
        // dx runs from -9 to 9 while the half height (dx + 9) / 2 grows from 0 to 9, so the
        // triangle points left with its wide side on the right; at dx = 3 it covers |dy| <= 6.
        const bool triangle = dx >= -r / 2 && dx <= r / 2 && std::abs(dy) <= (dx + r / 2) / 2;
        return ring || triangle;
    }
    case kPower:
    {
        const int d = dx * dx + dy * dy;
        // The same ring as the stop key, cut open at the top where dy < 0 and |dx| < 5, a gap nine
        // columns wide.
        const bool ring = d <= r * r && d >= (r - 3) * (r - 3) && !(dy < 0 && std::abs(dx) < 5);
        // A three-pixel stem runs from the centre up to dy = -18, through that gap.
        return ring || (std::abs(dx) <= 1 && dy <= 0 && dy >= -r);
    }
    // A five-pixel upright over |dy| <= 18, plus a 17-pixel-wide foot for every dy from 16
    // downward.
    case kDigit1: return (std::abs(dx) <= 2 && std::abs(dy) <= r) || (dy >= r - 2 && std::abs(dx) <= 8);
    case kDigit2:
    case kDigit3:
    {
        // Both digits share three bars, each 17 pixels wide and 3 thick, at dy = -18, 0 and 18.
        const bool bar = std::abs(dx) <= 8 && (std::abs(dy + r) <= 1 || std::abs(dy) <= 1 || std::abs(dy - r) <= 1);
        // For 3 the right stroke covers the whole height; for 2 it covers only the upper half, dy
        // from -18 to 0.
        const bool right = dx >= 7 && dx <= 9 && (g == kDigit3 ? std::abs(dy) <= r : dy <= 0 && dy >= -r);
        // Only 2 gets the lower-left stroke, which together with the upper-right stroke gives its
        // zigzag.
        const bool left = g == kDigit2 && dx >= -9 && dx <= -7 && dy >= 0 && dy <= r;
        return bar || right || left;
    }
    case kWord:
    {
        // One block per letter along the middle line.
        const int step = (w - 8) / letters;
        // Blocks are step pixels apart, with step - 2 inked and a two-pixel gap. For w = 48 and 4
        // letters step is 10, so x = 15 falls in block 1 at offset 1.
        const int i = (x - 4) / step;
        // The x >= 4 test is needed because for x from 1 to 3 the division truncates toward zero
        // and would give block 0. The first block reaches |dy| <= 8, the others |dy| <= 5.
        return x >= 4 && i < letters && (x - 4) % step < step - 2 && std::abs(dy) <= 5 + (i == 0 ? 3 : 0);
    }
    }
    return false;
}

// Fills the buffer row by row at px[y * w + x], so px must hold w * h values. Making glyph,
// colours and letter count template arguments gives each picture its own function of the plain
// (px, w, h) form.
template <Glyph G, DWORD Ink, DWORD Field, int Letters = 1> void Paint(DWORD* px, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The rim takes priority over the glyph, so any shape reaching the edge is framed in
            // 0x404040.
            const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            px[y * w + x] = rim ? 0x404040 : InGlyph(G, Letters, x, y, w, h) ? Ink : Field;
        }
}

// Every Clear picture uses grey ink on a grey field, so the shape stays faintly visible while its
// bit is clear.
const DWORD kWhite = 0xFFFFFF, kBlack = 0x000000, kGreyField = 0xC0C0C0, kGreyInk = 0x8C8C8C;
const DWORD kGreen = 0x20B040, kRed = 0xE02020, kCyan = 0x00C0D0;
} // namespace

// Glyph, ink, field and the optional letter count pass through __VA_ARGS__, because their commas
// would otherwise split a single macro parameter.
#define SXH_PICTURE(name, id, ...) const SXH_BITMAPRES name = {id, 48, 48, NULL, Paint<__VA_ARGS__>}

SXH_PICTURE(g_bmpDconClearStopSet, IDB_DCON_CLEAR_STOP_SET, kStopKey, kBlack, kWhite);
SXH_PICTURE(g_bmpDconClearStopClear, IDB_DCON_CLEAR_STOP_CLEAR, kStopKey, kGreyInk, kGreyField);
SXH_PICTURE(g_bmpDconStartSet, IDB_DCON_START_SET, kDiamond, kGreen, kWhite);
SXH_PICTURE(g_bmpDconStartClear, IDB_DCON_START_CLEAR, kDiamond, kGreyInk, kGreyField);
SXH_PICTURE(g_bmpDconStopSet, IDB_DCON_STOP_SET, kStopKey, kRed, kWhite);
SXH_PICTURE(g_bmpDconStopClear, IDB_DCON_STOP_CLEAR, kStopKey, kGreyInk, kGreyField);
SXH_PICTURE(g_bmpDconPowerSet, IDB_DCON_POWER_SET, kPower, kCyan, kWhite);
SXH_PICTURE(g_bmpDconPowerClear, IDB_DCON_POWER_CLEAR, kPower, kGreyInk, kGreyField);
SXH_PICTURE(g_bmpDconKey1Set, IDB_DCON_KEY1_SET, kDigit1, kRed, kWhite);
SXH_PICTURE(g_bmpDconKey1Clear, IDB_DCON_KEY1_CLEAR, kDigit1, kGreyInk, kGreyField);
SXH_PICTURE(g_bmpDconKey2Set, IDB_DCON_KEY2_SET, kDigit2, kRed, kWhite);
SXH_PICTURE(g_bmpDconKey2Clear, IDB_DCON_KEY2_CLEAR, kDigit2, kGreyInk, kGreyField);
SXH_PICTURE(g_bmpDconKey3Set, IDB_DCON_KEY3_SET, kDigit3, kRed, kWhite);
SXH_PICTURE(g_bmpDconKey3Clear, IDB_DCON_KEY3_CLEAR, kDigit3, kGreyInk, kGreyField);
// Word pictures differ only in block count. Door, Feed, Loop and Lead, all with 4, paint the same
// pixels, as do Regist and SensorCover with 6; only the id tells them apart.
SXH_PICTURE(g_bmpDconDoorSet, IDB_DCON_DOOR_SET, kWord, kBlack, kWhite, 4);
SXH_PICTURE(g_bmpDconDoorClear, IDB_DCON_DOOR_CLEAR, kWord, kGreyInk, kGreyField, 4);
SXH_PICTURE(g_bmpDconRegistSet, IDB_DCON_REGIST_SET, kWord, kBlack, kWhite, 6);
SXH_PICTURE(g_bmpDconRegistClear, IDB_DCON_REGIST_CLEAR, kWord, kGreyInk, kGreyField, 6);
SXH_PICTURE(g_bmpDconFeedSet, IDB_DCON_FEED_SET, kWord, kBlack, kWhite, 4);
SXH_PICTURE(g_bmpDconFeedClear, IDB_DCON_FEED_CLEAR, kWord, kGreyInk, kGreyField, 4);
SXH_PICTURE(g_bmpDconFlapperSet, IDB_DCON_FLAPPER_SET, kWord, kBlack, kWhite, 7);
SXH_PICTURE(g_bmpDconFlapperClear, IDB_DCON_FLAPPER_CLEAR, kWord, kGreyInk, kGreyField, 7);
SXH_PICTURE(g_bmpDconLoopSet, IDB_DCON_LOOP_SET, kWord, kBlack, kWhite, 4);
SXH_PICTURE(g_bmpDconLoopClear, IDB_DCON_LOOP_CLEAR, kWord, kGreyInk, kGreyField, 4);
SXH_PICTURE(g_bmpDconExSet, IDB_DCON_EX_SET, kWord, kBlack, kWhite, 2);
SXH_PICTURE(g_bmpDconExClear, IDB_DCON_EX_CLEAR, kWord, kGreyInk, kGreyField, 2);
SXH_PICTURE(g_bmpDconCoverSet, IDB_DCON_COVER_SET, kWord, kBlack, kWhite, 5);
SXH_PICTURE(g_bmpDconCoverClear, IDB_DCON_COVER_CLEAR, kWord, kGreyInk, kGreyField, 5);
SXH_PICTURE(g_bmpDconLeadSet, IDB_DCON_LEAD_SET, kWord, kBlack, kWhite, 4);
SXH_PICTURE(g_bmpDconLeadClear, IDB_DCON_LEAD_CLEAR, kWord, kGreyInk, kGreyField, 4);
SXH_PICTURE(g_bmpDconSensorCoverSet, IDB_DCON_SENSOR_COVER_SET, kWord, kBlack, kWhite, 6);
SXH_PICTURE(g_bmpDconSensorCoverClear, IDB_DCON_SENSOR_COVER_CLEAR, kWord, kGreyInk, kGreyField, 6);
#undef SXH_PICTURE

// 330 x 203, tall enough for the Close row, which ends at 182 + 14 = 196.
const SXH_DLGTEMPLATE g_dlgDconCheck = {IDD_DCON_CHECK, "Dcon Check", 0, 0, 330, 203, kModal, 0, "MS Sans Serif", 8,
                                        kDconItems, Count(kDconItems), NULL};

const SXH_DLGTEMPLATE g_dlgInfraredDfd = {
    IDD_INFRARED_DFD, "Double Feed Detection", 0, 0, 236, 167, kModal, 0, "MS Sans Serif", 8, kDfdItems,
    Count(kDfdItems), NULL};
