// The factory QA dialog: the numbered steps down the left, the sensor and link pictures on the right,
// and its wired and wireless link pictures.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Lays out the factory QA dialog and paints its two 16 x 16 link pictures by code. The left column
// holds the numbered step buttons, several with a 16 x 16 picture at x 148 beside them. The right
// column, starting at kRight, pairs each sensor label with a picture 60 units further right.
// kPicture has no WS_VISIBLE, so only rows that add it are shown at creation; the rest stay hidden
// until shown at run time.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
const DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// Shown at run time for the models that have them.
const DWORD kHiddenEdit = WS_CHILD | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Unlike kChild this has no WS_VISIBLE: the door, regist, feed and link pictures add it, and every
// other picture row starts hidden.
const DWORD kPicture = WS_CHILD | SS_BITMAP | SS_CENTERIMAGE;
const DWORD kButton = kTab | BS_PUSHBUTTON;

template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// Left edge of the right column. Labels span 168 to 218 and pictures 228 to 244; the extra rows at
// kRight + 84 reach 268, inside the 280-wide dialog.
const short kRight = 168;

// The serial input button, its two edits, Set and the WIFI test button lack WS_VISIBLE, so they
// start hidden; the WIFI test and the mode combo also start disabled. Close uses IDCANCEL, the id
// a dialog also sends for Escape.
const SXH_DLGITEM kFactoryQAItems[] = {
    {SXH_CLASS_EDIT, IDC_QA_IDENTITY, "", 7, 7, 266, 14, kEdit | ES_READONLY, 0},

    {SXH_CLASS_BUTTON, IDC_QA_SERIAL_INPUT, "&1.", 7, 28, 22, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_EDIT, IDC_QA_SERIAL_PREFIX, "", 32, 28, 30, 14, kHiddenEdit, 0},
    {SXH_CLASS_EDIT, IDC_QA_SERIAL_BODY, "", 65, 28, 50, 14, kHiddenEdit, 0},
    {SXH_CLASS_BUTTON, IDC_QA_SET_SERIAL, "&Set.", 118, 28, 26, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_QA_DONE_SERIAL, "", 148, 27, 16, 16, kPicture, 0},
    {SXH_CLASS_EDIT, IDC_QA_SERIAL, "", 32, 46, 83, 14, kEdit | ES_READONLY, 0},

    {SXH_CLASS_BUTTON, IDC_QA_SCALE_ADJUST, "&2. Scale Adjustment", 7, 66, 137, 16, kButton, 0},
    {SXH_CLASS_STATIC, IDC_QA_DONE_SCALE, "", 148, 66, 16, 16, kPicture, 0},
    {SXH_CLASS_BUTTON, IDC_QA_ALL_ADJUST, "&3. All Adjustment", 7, 86, 137, 16, kButton, 0},
    {SXH_CLASS_STATIC, IDC_QA_DONE_ADJUST, "", 148, 86, 16, 16, kPicture, 0},
    {SXH_CLASS_BUTTON, IDC_QA_GO_TO_APP, "&4. Go to Application!", 7, 106, 137, 16, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_QA_WIFI_TEST, "&5. WIFI Test", 7, 126, 137, 16,
     WS_CHILD | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_QA_DONE_WIFI, "", 148, 126, 16, 16, kPicture, 0},
    {SXH_CLASS_BUTTON, IDC_QA_SELECT_APP, "&7. Select App", 7, 146, 137, 16, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_QA_REPAIR, "&Repair...", 7, 170, 66, 16, kButton, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&9. Close", 78, 170, 66, 16, kButton, 0},

    {SXH_CLASS_STATIC, 0xFFFF, "Start", kRight, 31, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_QA_START, "", kRight + 60, 27, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Door", kRight, 51, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_QA_DOOR, "", kRight + 60, 47, 16, 16, kPicture | WS_VISIBLE, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Regist", kRight, 71, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_QA_REGIST, "", kRight + 60, 67, 16, 16, kPicture | WS_VISIBLE, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Feed", kRight, 91, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_QA_FEED, "", kRight + 60, 87, 16, 16, kPicture | WS_VISIBLE, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Flapper", kRight, 111, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_QA_FLAPPER, "", kRight + 60, 107, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Link", kRight, 131, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_QA_WIRELESS, "", kRight + 60, 127, 16, 16, kPicture | WS_VISIBLE, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Region :", kRight, 153, 30, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_QA_REGION, "", kRight + 32, 150, 73, 14, kEdit | ES_READONLY, 0},
    {SXH_CLASS_COMBOBOXEX, IDC_QA_MODE_COMBO, "", kRight, 170, 105, 60,
     WS_CHILD | WS_DISABLED | WS_TABSTOP | CBS_DROPDOWNLIST, 0},

    // Bound by the dialog, never shown on this model.
    {SXH_CLASS_STATIC, IDC_QA_FEED_SWITCH, "", kRight + 84, 27, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, IDC_QA_PICTURE_1250, "", kRight + 84, 47, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, IDC_QA_PICTURE_1251, "", kRight + 84, 67, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, IDC_QA_PICTURE_1192, "", kRight + 84, 87, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, IDC_QA_PICTURE_1321, "", kRight + 84, 107, 16, 16, kPicture, 0},
};

// A plug and cable, grey.
void PaintWired(DWORD* px, int w, int h)
{
    // For 16 x 16 the plug fills x 4 to 11 and y 4 to 7, and the cable fills x 7 to 8 from y 8 to
    // the bottom edge.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool plug = x >= w / 4 && x < w * 3 / 4 && y >= h / 4 && y < h / 2;
            const bool cable = x >= w * 7 / 16 && x < w * 9 / 16 && y >= h / 2;
            px[y * w + x] = plug || cable ? 0x606060 : 0xF0F0F0;
        }
}

// Three blue arcs over a dot.
void PaintWireless(DWORD* px, int w, int h)
{
    // The centre sits near the bottom, at (8, 14) for 16 x 16, so the arcs open upward above it.
    const int cx = w / 2, cy = h * 7 / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int dx = x - cx, dy = y - cy, d = dx * dx + dy * dy;
            // A squared distance up to 2 takes in the centre and its eight neighbours, a 3 x 3
            // dot.
            bool on = d <= 2;
            // Arcs of radius 5, 9 and 13 are one pixel thick and kept above the centre, within the
            // cone 2 * dy * dy >= dx * dx; pixel (8, 9) has d = 25 and lies on the first arc.
            for (int r = 5; r <= 13; r += 4)
                on = on || (dy < 0 && d >= (r - 1) * (r - 1) && d <= r * r && dy * dy * 2 >= dx * dx);
            px[y * w + x] = on ? 0x2060D0 : 0xF0F0F0;
        }
}
} // namespace

// 280 x 193; the Repair and Close row ends at 186.
const SXH_DLGTEMPLATE g_dlgFactoryQA = {IDD_FACTORY_QA, "Factory QA Mode", 0, 0, 280, 193, kModal, 0,
                                        "MS Sans Serif", 8, kFactoryQAItems, Count(kFactoryQAItems), NULL};

const SXH_BITMAPRES g_bmpQAWired = {IDB_QA_WIRED, 16, 16, NULL, PaintWired};
const SXH_BITMAPRES g_bmpQAWireless = {IDB_QA_WIRELESS, 16, 16, NULL, PaintWireless};
