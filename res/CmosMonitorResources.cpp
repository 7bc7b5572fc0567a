// The CMOS monitor: the graph and its statistics, the buttons on the left and right, and in the
// middle the gain, offset and LED bars, each followed by the static that shows its value.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Private to this file through the anonymous namespace, like the matching sets in the other
// resource files.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Centred modal popup; DS_SETFONT makes the template's font and size apply.
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// Used for Monitor and With Shading, which stay pressed while checked.
const DWORD kPushLike = kTab | BS_AUTOCHECKBOX | BS_PUSHLIKE;

// One bar row: label, bar, value static; columns of six rows from y = 200.
#define SXH_CMON_ROW(col, row, label, bar, value)                                                            \
    {SXH_CLASS_STATIC, 0xFFFF, label, short(84 + 138 * (col)), short(202 + 12 * (row)), 70, 8,                \
     kChild | SS_RIGHT, 0},                                                                                  \
        {SXH_CLASS_SCROLLBAR, bar, "", short(156 + 138 * (col)), short(201 + 12 * (row)), 40, 10,             \
         kTab | SBS_HORZ, 0},                                                                                \
        {SXH_CLASS_STATIC, value, "", short(198 + 138 * (col)), short(202 + 12 * (row)), 20, 8,               \
         kChild | SS_LEFT, 0}

// SXH_CMON_ROW lays the bar rows out in columns 138 units apart: label at x 84, bar at 156 and
// value at 198, with rows 12 units apart. For example, column 2, row 3 puts the label at 360, 238,
// the bar at 432, 237 and the value at 474, 238. The labels of columns 2 and 3 start under the LED
// and Opposite LED headers at y 191. IDOK is labelled OK while IDCANCEL carries Close, and Get LED
// Quality starts disabled.
const SXH_DLGITEM kCmosItems[] = {
    {SXH_CLASS_BUTTON, IDOK, "OK", 575, 7, 60, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Close", 575, 24, 60, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_CMON_GRAPH, "", 84, 7, 480, 150, kChild | SS_NOTIFY | WS_BORDER, 0},
    {SXH_CLASS_STATIC, IDC_CMON_FRONT_STATS, "", 84, 161, 236, 26, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_CMON_BACK_STATS, "", 328, 161, 236, 26, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_MONITOR, "&Monitor", 7, 7, 70, 14, kPushLike, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_WITH_SHADING, "With Shading", 7, 24, 70, 14, kPushLike, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_LIGHT_ADJUST, "Light Adjust", 7, 41, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_FEED, "&Feed", 7, 58, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_PAPER_OUT, "Paper &Out", 7, 75, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_SAVE_TO_FLASH, "&Save To Flash", 7, 92, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_SAVE_TO_FILE, "Save To Fi&le...", 7, 109, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_SET_LED, "Se&t LED", 7, 126, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_GET_LED, "&Get LED", 7, 143, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_BLACK, "&Black", 7, 160, 70, 10, kTab | BS_AUTOCHECKBOX, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_GET_LED_QUALITY, "Get LED &Quality", 7, 174, 70, 14,
     kTab | WS_DISABLED | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_SAVE_LED, "Sa&veLED", 7, 191, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_READ_LED, "Read LE&D", 7, 208, 70, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Resolution", 575, 45, 60, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_COMBOBOX, IDC_CMON_RESOLUTION, "", 575, 55, 60, 60, kTab | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Color", 575, 73, 60, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_COMBOBOX, IDC_CMON_COLOR, "", 575, 83, 60, 60, kTab | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_DEBUG_OFFSET, "Debug Offset", 575, 105, 60, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_DEBUG_GAIN, "Debug Gain", 575, 122, 60, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CMON_DEBUG_LIGHT, "Debug Light", 575, 139, 60, 14, kTab | BS_PUSHBUTTON, 0},
    SXH_CMON_ROW(0, 0, "Gain(FrontP1) :", 1008, 1018),
    SXH_CMON_ROW(0, 1, "Offset(FrontP1) :", 1013, 1019),
    SXH_CMON_ROW(0, 2, "Gain(FrontP2) :", 1031, 1032),
    SXH_CMON_ROW(0, 3, "Offset(FrontP2) :", 1033, 1034),
    SXH_CMON_ROW(0, 4, "Gain(FrontP3) :", 1035, 1037),
    SXH_CMON_ROW(0, 5, "Offset(FrontP3) :", 1040, 1041),
    SXH_CMON_ROW(1, 0, "Gain(BackP1) :", 1014, 1020),
    SXH_CMON_ROW(1, 1, "Offset(BackP1) :", 1015, 1021),
    SXH_CMON_ROW(1, 2, "Gain(BackP2) :", 1042, 1043),
    SXH_CMON_ROW(1, 3, "Offset(BackP2) :", 1044, 1045),
    SXH_CMON_ROW(1, 4, "Gain(BackP3) :", 1046, 1047),
    SXH_CMON_ROW(1, 5, "Offset(BackP3) :", 1048, 1049),
    {SXH_CLASS_STATIC, 0xFFFF, "LED", 360, 191, 60, 8, kChild | SS_LEFT, 0},
    SXH_CMON_ROW(2, 0, "Red(Front) :", 1002, 1022),
    SXH_CMON_ROW(2, 1, "Green(Front) :", 1003, 1023),
    SXH_CMON_ROW(2, 2, "Blue(Front) :", 1004, 1024),
    SXH_CMON_ROW(2, 3, "Red(Back) :", 1005, 1025),
    SXH_CMON_ROW(2, 4, "Green(Back) :", 1006, 1026),
    SXH_CMON_ROW(2, 5, "Blue(Back) :", 1007, 1027),
    {SXH_CLASS_STATIC, 0xFFFF, "Opposite LED", 498, 191, 60, 8, kChild | SS_LEFT, 0},
    SXH_CMON_ROW(3, 0, "Red(Front) :", 1054, 1055),
    SXH_CMON_ROW(3, 1, "Green(Front) :", 1056, 1057),
    SXH_CMON_ROW(3, 2, "Blue(Front) :", 1058, 1059),
    SXH_CMON_ROW(3, 3, "Red(Back) :", 1060, 1061),
    SXH_CMON_ROW(3, 4, "Green(Back) :", 1062, 1063),
    SXH_CMON_ROW(3, 5, "Blue(Back) :", 1064, 1065),
};
#undef SXH_CMON_ROW
} // namespace

// 645 by 278 fits the widest controls, the right-hand buttons ending at x 635, and the last bar
// row, whose statics end at y 270 (202 + 12 × 5 + 8). The item count comes from sizeof division
// and equals what a Count helper would give.
const SXH_DLGTEMPLATE g_dlgCmosMonitor = {IDD_CMOS_MONITOR,
                                          "HolmiTool",
                                          0,
                                          0,
                                          645,
                                          278,
                                          kModal,
                                          0,
                                          "MS Sans Serif",
                                          8,
                                          kCmosItems,
                                          int(sizeof(kCmosItems) / sizeof(kCmosItems[0])),
                                          NULL};
