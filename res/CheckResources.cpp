// The device and imprinter check, the long document length dialog, the two axis adjustment views
// and the LED quality sweep.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Private to this file through the anonymous namespace, so the same names in the other resource
// files do not collide.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Centred modal popups with a caption and system menu; DS_SETFONT makes the font and point size
// named in each template apply.
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
const DWORD kReadOnly = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
const DWORD kLamp = WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE;
// Has WS_DISABLED but no WS_VISIBLE, so these buttons start hidden and disabled until code shows
// and enables them.
const DWORD kHiddenButton = WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON;

// Takes the item count from the array type at compile time.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N])
{
    return int(N);
}

// The device list is on top, followed by the serial, the MAC and country, and the SSID rows, each
// with its Set button. The bottom line at y 172 holds the three hidden imprinter buttons and
// Close.
const SXH_DLGITEM kCheckDeviceItems[] = {
    {SXH_CLASS_LISTVIEW, IDC_CD_LIST, "", 7, 7, 246, 90, kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "S&erial Number:", 7, 106, 70, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_CD_SERIAL, "", 80, 104, 120, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_BUTTON, IDC_CD_SET_SERIAL, "&Set", 206, 103, 47, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "&MAC Address / Country Code :", 7, 124, 130, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_CD_MAC, "", 7, 135, 150, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_COMBOBOX, IDC_CD_COUNTRY, "", 162, 135, 38, 60, kTab | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "SS&ID(AP) :", 7, 153, 70, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_CD_SSID, "", 80, 151, 120, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_BUTTON, IDC_CD_SET_WIRELESS, "Se&t", 206, 150, 47, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CD_IMPRINTER_CHECK, "Imprinter Chec&k", 7, 172, 70, 14, kHiddenButton, 0},
    {SXH_CLASS_BUTTON, IDC_CD_IMPRINTER_FLUSH, "Impirnter Flush", 80, 172, 60, 14, kHiddenButton, 0},
    {SXH_CLASS_BUTTON, IDC_CD_CARTRIDGE, "Cartrid&ge", 143, 172, 50, 14, kHiddenButton, 0},
    {SXH_CLASS_BUTTON, IDC_CD_CLOSE, "&Close", 206, 172, 47, 14, kTab | BS_PUSHBUTTON, 0},
};

// The version label and the Cartridge button leave out WS_VISIBLE and so start hidden. Each lamp
// is a bitmap static with a read-only edit beside it.
const SXH_DLGITEM kCheckImprinterItems[] = {
    {SXH_CLASS_STATIC, IDC_CI_VERSION_LABEL, "Version :", 7, 9, 50, 8, WS_CHILD | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_CI_VERSION, "", 60, 7, 90, 12, kReadOnly, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Detect Head :", 7, 27, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_CI_HEAD_LAMP, "", 60, 25, 12, 12, kLamp, 0},
    {SXH_CLASS_EDIT, IDC_CI_HEAD, "", 76, 25, 74, 12, kReadOnly, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "16V :", 7, 45, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_CI_16V_LAMP, "", 60, 43, 12, 12, kLamp, 0},
    {SXH_CLASS_EDIT, IDC_CI_16V, "", 76, 43, 74, 12, kReadOnly, 0},
    {SXH_CLASS_BUTTON, IDC_CI_DISCHARGE, "&Discharge", 7, 64, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CI_CARTRIDGE, "Cartrid&ge", 60, 64, 44, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CI_CLOSE, "&Close", 107, 64, 43, 14, kTab | BS_PUSHBUTTON, 0},
};

// No template of the program carries these controls; this is the smallest one that shows them.
const SXH_DLGITEM kLongSizeItems[] = {
    {SXH_CLASS_EDIT, IDC_LS_LENGTH, "", 7, 9, 60, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, IDC_LS_RANGE, "", 70, 11, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDOK, "OK", 46, 30, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "Cancel", 100, 30, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// One sweep row. The label sits 2 units below the 11-unit bar so its 8-unit text lines up with the
// bar; the bar and the value static start disabled, with the value showing "0".
#define SXH_LQ_ROW(label, bar, value, y)                                                                     \
    {SXH_CLASS_STATIC, 0xFFFF, label, 7, y + 2, 62, 8, kChild | SS_LEFT, 0},                                \
        {SXH_CLASS_SCROLLBAR, bar, "", 72, y, 150, 11, WS_CHILD | WS_VISIBLE | WS_DISABLED | SBS_HORZ, 0},  \
        {SXH_CLASS_STATIC, value, "0", 226, y + 2, 20, 8, WS_CHILD | WS_VISIBLE | WS_DISABLED | SS_LEFT, 0}

// A 300 by 130 graph, then rows at y 143, 158, 173 and 188, 15 units apart. The button column at x
// 257 sits right of the value statics, which end at x 246; Save starts disabled.
const SXH_DLGITEM kLedQualityItems[] = {
    {SXH_CLASS_STATIC, IDC_LQ_GRAPH, "", 7, 7, 300, 130, kChild | WS_BORDER, 0},
    SXH_LQ_ROW("Gain(Front)1 :", IDC_LQ_GAIN_FRONT, IDC_LQ_GAIN_FRONT_VALUE, 143),
    SXH_LQ_ROW("Offset(Front)1 :", IDC_LQ_OFFSET_FRONT, IDC_LQ_OFFSET_FRONT_VALUE, 158),
    SXH_LQ_ROW("Gain(Back)1 :", IDC_LQ_GAIN_BACK, IDC_LQ_GAIN_BACK_VALUE, 173),
    SXH_LQ_ROW("Offset(Back)1 :", IDC_LQ_OFFSET_BACK, IDC_LQ_OFFSET_BACK_VALUE, 188),
    {SXH_CLASS_BUTTON, IDC_LQ_START, "&Start", 257, 143, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_LQ_STOP, "S&top", 257, 160, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_LQ_SAVE, "Sa&ve", 257, 177, 50, 14, kTab | WS_DISABLED | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_LQ_OK, "&OK", 257, 194, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
};
#undef SXH_LQ_ROW

// A bordered static used as the drawing area of each graph.
const DWORD kGraph = kChild | WS_BORDER;
// A push button that stays down while checked, used for Start and Scan.
const DWORD kToggle = kTab | BS_AUTOCHECKBOX | BS_PUSHLIKE;

// The whole-range and zoom graphs are on top. Next comes a row with the first and last labels
// aligned to either edge around Center and a horizontal spin, then the stretch graph, three
// read-only statistics lines, the Start toggle and Close.
const SXH_DLGITEM kAxisItems[] = {
    {SXH_CLASS_STATIC, IDC_AX_WHOLE, "", 7, 7, 316, 50, kGraph, 0},
    {SXH_CLASS_STATIC, IDC_AX_ZOOM, "", 7, 61, 316, 60, kGraph, 0},
    {SXH_CLASS_STATIC, IDC_AX_FIRST, "", 7, 127, 40, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_AX_CENTER, "C&enter", 120, 125, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_UPDOWN, IDC_AX_SPIN, "", 175, 125, 24, 14, kChild | UDS_HORZ | UDS_ARROWKEYS, 0},
    {SXH_CLASS_STATIC, IDC_AX_LAST, "", 283, 127, 40, 8, kChild | SS_RIGHT, 0},
    {SXH_CLASS_STATIC, IDC_AX_STRETCH, "", 7, 143, 316, 60, kGraph, 0},
    {SXH_CLASS_EDIT, IDC_AX_ZOOM_STATS, "", 7, 207, 316, 12, kReadOnly, 0},
    {SXH_CLASS_EDIT, IDC_AX_LEFT_STATS, "", 7, 221, 156, 12, kReadOnly, 0},
    {SXH_CLASS_EDIT, IDC_AX_RIGHT_STATS, "", 167, 221, 156, 12, kReadOnly, 0},
    {SXH_CLASS_BUTTON, IDC_AX_START, "&Start", 219, 238, 50, 14, kToggle, 0},
    {SXH_CLASS_BUTTON, IDC_AX_CLOSE, "&Close", 273, 238, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
};

// Places graph i in a two-column grid: i % 2 picks the column (165 apart) and i / 2 the row (74
// apart), with the caption 10 units above its 150 by 58 graph. For example, i = 5 gives x 172,
// caption y 152 and a graph from y 162 to 220.
#define SXH_FAX_GRAPH(caption, id, i)                                                                        \
    {SXH_CLASS_STATIC, 0xFFFF, caption, short(7 + 165 * (i % 2)), short(4 + 74 * (i / 2)), 150, 8,          \
     kChild | SS_LEFT, 0},                                                                                   \
        {SXH_CLASS_STATIC, id, "", short(7 + 165 * (i % 2)), short(14 + 74 * (i / 2)), 150, 58, kGraph, 0}

// Indexes 0 to 5 fill three rows of two; the Scan and Close buttons at y 228 sit just below the
// last graphs, which end at 220.
const SXH_DLGITEM kFormalAxisItems[] = {
    SXH_FAX_GRAPH("Left", IDC_FAX_LEFT, 0),
    SXH_FAX_GRAPH("Right", IDC_FAX_RIGHT, 1),
    SXH_FAX_GRAPH("Center", IDC_FAX_CENTER, 2),
    SXH_FAX_GRAPH("Expand Center", IDC_FAX_EXPAND_CENTER, 3),
    SXH_FAX_GRAPH("Expand Left", IDC_FAX_EXPAND_LEFT, 4),
    SXH_FAX_GRAPH("Expand Right", IDC_FAX_EXPAND_RIGHT, 5),
    {SXH_CLASS_BUTTON, IDC_FAX_SCAN, "&Scan", 219, 228, 50, 14, kToggle, 0},
    {SXH_CLASS_BUTTON, IDC_FAX_CLOSE, "&Close", 273, 228, 50, 14, kTab | BS_PUSHBUTTON, 0},
};
#undef SXH_FAX_GRAPH
} // namespace

// 260 by 193 holds the bottom row of buttons, which ends at y 186, and the list, whose right edge
// is at 253.
const SXH_DLGTEMPLATE g_dlgCheckDevice = {
    IDD_CHECK_DEVICE,        "Check Device", 0, 0, 260, 193, kModal, 0, "MS Sans Serif", 8, kCheckDeviceItems,
    Count(kCheckDeviceItems), NULL};

// 157 by 85 fits the button row, which ends at y 78 and x 150.
const SXH_DLGTEMPLATE g_dlgCheckImprinter = {IDD_CHECK_IMPRINTER, "Check Imprinter", 0, 0, 157, 85, kModal, 0,
                                             "MS Sans Serif",     8, kCheckImprinterItems, Count(kCheckImprinterItems),
                                             NULL};

// Sized to its four controls; OK and Cancel end at y 44 in a 51-unit dialog.
const SXH_DLGTEMPLATE g_dlgLongSize = {
    IDD_LONG_SIZE,         "Long Document Length", 0, 0, 157, 51, kModal, 0, "MS Sans Serif", 8, kLongSizeItems,
    Count(kLongSizeItems), NULL};

// 314 wide leaves room for the 300-unit graph at x 7, and 215 high holds the OK button, which ends
// at y 208.
const SXH_DLGTEMPLATE g_dlgLedQuality = {
    IDD_LED_QUALITY,         "HolmiTool", 0, 0, 314, 215, kModal, 0, "MS Sans Serif", 8, kLedQualityItems,
    Count(kLedQualityItems), NULL};

// 259 high holds the Start and Close row, which ends at y 252, below the statistics lines that end
// at 233.
const SXH_DLGTEMPLATE g_dlgAxisAdjustment = {
    IDD_AXIS_ADJUSTMENT, "Axis Adjustment", 0, 0, 330, 259, kModal, 0, "MS Sans Serif", 8, kAxisItems,
    Count(kAxisItems),   NULL};

// Same flags as the other modal dialogs, but the modal frame is swapped for WS_THICKFRAME, giving
// a sizing border.
const SXH_DLGTEMPLATE g_dlgFormalAxisAdjustment = {IDD_FORMAL_AXIS_ADJUSTMENT,
                                                   "Axis Adjustment",
                                                   0,
                                                   0,
                                                   330,
                                                   249,
                                                   (kModal & ~DS_MODALFRAME) | WS_THICKFRAME,
                                                   0,
                                                   "MS Sans Serif",
                                                   8,
                                                   kFormalAxisItems,
                                                   Count(kFormalAxisItems),
                                                   NULL};
