// The frame's dialogs: about, main panel, device selection, password and counters, with the
// program icon, the image sensor pictures and the main panel's accelerators.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Style for statics that show text or pictures: visible but left out of Tab navigation, so focus
// never lands on them.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
// Style for controls the user reaches with Tab; each item adds a class style such as BS_PUSHBUTTON
// or ES_READONLY.
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Lacks WS_VISIBLE and adds WS_DISABLED, so a control with this style is created hidden and
// disabled and Tab skips it until code shows and enables it; the WS_TABSTOP is already set for
// when that happens.
const DWORD kHiddenTab = WS_CHILD | WS_TABSTOP | WS_DISABLED;
// Shared by the about, config, password and counters templates: DS_SETFONT makes the template's
// font name and size apply and DS_CENTER centres the dialog; the main template spells its style
// out to add WS_MINIMIZEBOX.
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// Panel buttons wrap their longer captions onto a second line.
const DWORD kPanel = BS_PUSHBUTTON | BS_MULTILINE;

// Takes the array by reference, so N is its real length and each template's item count keeps pace
// as items are added; passing a pointer instead fails to compile.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// The four numbers after each caption are x, y, width and height. The icon static names its
// picture through its text, as SS_ICON statics do. The OK button is the default one, and 228 + 50
// leaves 7 units to the 285-wide edge.
const SXH_DLGITEM kAboutItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "#128", 11, 17, 21, 20, kChild | SS_ICON, 0},
    {SXH_CLASS_STATIC, IDC_VERSION_LINE, "Service Tool for SX-H480", 40, 12, 180, 8, kChild | SS_LEFT | SS_NOPREFIX, 0},
    {SXH_CLASS_STATIC, IDC_COPYRIGHT_LINE, "Copyright", 40, 30, 180, 16, kChild | SS_LEFT | SS_NOPREFIX, 0},
    {SXH_CLASS_BUTTON, IDOK, "OK", 228, 7, 50, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
};

// Columns of the main panel and the height of a row.
const short kCol0 = 7, kCol1 = 84, kCol2 = 161, kColW = 71, kBtnH = 22;
// Row 0 starts at y 28, below the read-only product line (7 + 14 = 21), and each row adds 26, a
// 22-high button plus 4 units of gap. So Row(6) = 184 and Row(7) = 210, whose 22-high buttons end
// at 232, above the etched line at 248.
constexpr short Row(int r) { return short(28 + 26 * r); }

// Three columns 77 units apart (71 wide plus a 6 gap) span x 7 to 232, the same extent as the
// product line above and the etched line below; adding a 7-unit margin gives the template's width
// of 239. Items with kHiddenTab start hidden and disabled, while Document Sensor, Manual Adjust
// and Sleep only lack WS_VISIBLE, so they start hidden yet enabled. The image sensor list is 147
// wide, ending at 154, clear of the third column at 161; as with any drop-down list, its 100
// height includes the list.
const SXH_DLGITEM kMainItems[] = {
    {SXH_CLASS_EDIT, IDC_PRODUCT_LINE, "", 7, 7, 225, 14, kTab | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_BUTTON, IDC_ALL_ADJUSTMENT, "&All Adjustment", kCol0, Row(0), kColW, kBtnH, kTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_REGISTRATION_ADJUSTMENT, "&Registration Adjustment...", kCol1, Row(0), kColW, kBtnH,
     kTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_LIGHT_ADJUSTMENT, "&Light Adjustment...", kCol2, Row(0), kColW, kBtnH, kTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_DOCUMENT_SENSOR_ADJUSTMENT, "D&ocument Sensor Adjustment...", kCol0, Row(1), kColW,
     kBtnH, WS_CHILD | WS_TABSTOP | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_SCALE_RATE_ADJUSTMENT, "Scale Rate Ad&justment...", kCol1, Row(1), kColW, kBtnH,
     kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_LIGHT_ADJUSTMENT_BY_PLATE, "&Light Adjustment by Plate...", kCol2, Row(1), kColW, kBtnH,
     kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_MANUAL_ADJUST, "&Manual Adjust...", kCol0, Row(2), kColW, kBtnH,
     WS_CHILD | WS_TABSTOP | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_FIRM_LOAD, "&Firm Load...", kCol1, Row(2), kColW, kBtnH, kTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_DCON_CHECK, "&Dcon Check...", kCol2, Row(2), kColW, kBtnH, kTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_CHECK_DEVICE, "Check De&vice...", kCol0, Row(3), kColW, kBtnH, kTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_CMOS_MONITOR, "CM&OS Monitor...", kCol1, Row(3), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_ADCON, "ADCo&n...", kCol2, Row(3), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_HARDWARE, "&Hardware...", kCol0, Row(4), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_TEST, "Test(&y)", kCol1, Row(4), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_SCAN, "&Test Scan ", kCol2, Row(4), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_INFRARED_LIGHT, "INFRARED LIGHT(&P) ...", kCol0, Row(5), kColW, kBtnH,
     kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_BOARD_CHECK, "&Board Check...", kCol1, Row(5), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_NW, "N/W", kCol2, Row(5), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_INITIALIZE, "&Initialize", kCol0, Row(6), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_ABOUT, "A&bout...", kCol1, Row(6), kColW, kBtnH, kTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_CLOSE, "&Close", kCol2, Row(6), kColW, kBtnH, kTab | kPanel, 0},
    // The buttons that are never shown share one place.
    {SXH_CLASS_BUTTON, IDC_IMPRINT_REGISTRATION, "Imprint R&egistration", kCol2, Row(7), kColW, kBtnH,
     kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_SLEEP, "&Sleep...", kCol2, Row(7), kColW, kBtnH, WS_CHILD | WS_TABSTOP | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_SLEEP_MODE, "Sleep &Mode", kCol2, Row(7), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_ANAPRO_ADJUSTMENT, "Anapro Adjustment(&J) ...", kCol2, Row(7), kColW, kBtnH,
     kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_DFD_ADJUSTMENT, "DFD Adj&ustment", kCol2, Row(7), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_BUTTON, IDC_SERIAL_NO, "Serial No (&X)", kCol2, Row(7), kColW, kBtnH, kHiddenTab | kPanel, 0},
    {SXH_CLASS_COMBOBOXEX, IDC_IMAGE_SENSOR, "", kCol0, Row(7) - 2, 147, 100, kHiddenTab | CBS_DROPDOWNLIST, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "", 7, 248, 225, 2, kChild | SS_ETCHEDHORZ, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Total Count :", 7, 259, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_TOTAL_COUNT, "", 58, 256, 70, 14, kTab | WS_BORDER | ES_READONLY | ES_RIGHT, 0},
    {SXH_CLASS_BUTTON, IDC_CLEAR, "C&lear", 134, 256, 47, 14, kHiddenTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_COUNTER, "Co&unter", 185, 256, 47, 14, kTab | BS_PUSHBUTTON, 0},
};

// Ends with 0 and names the six buttons stacked at kCol2, Row(7); the main template carries it as
// its last field, while the other templates in this file pass NULL. The image sensor list on the
// same row is not in it.
const WORD kMainSharedPlace[] = {IDC_IMPRINT_REGISTRATION, IDC_SLEEP, IDC_SLEEP_MODE, IDC_ANAPRO_ADJUSTMENT,
                                 IDC_DFD_ADJUSTMENT, IDC_SERIAL_NO, 0};

// A single centred message over the Rescan button: 74 + 25 puts the button's middle at 99, the
// centre of the 199-wide dialog, and its default style lets Enter press it.
const SXH_DLGITEM kConfigItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "No Devices Found.", 7, 9, 185, 8, kChild | SS_CENTER, 0},
    {SXH_CLASS_BUTTON, IDC_RESCAN, "&Rescan", 74, 30, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
};

// ES_PASSWORD masks what is typed. The edit spans 7 to 179, the same right edge as Cancel (129 +
// 50), and OK carries the default style.
const SXH_DLGITEM kPasswordItems[] = {
    {SXH_CLASS_EDIT, IDC_PASSWORD, "", 7, 7, 172, 14, kTab | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_BUTTON, IDOK, "OK", 74, 28, 50, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "Cancel", 129, 28, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// One row of the counters dialog: label, edit, spin (the edit's buddy), button.
const short kLabelX = 7, kLabelW = 82, kEditX = 92, kEditW = 62, kButtonX = 160, kButtonW = 42;
// Rows are 18 apart from y 7. Labels sit 3 lower to centre 8-high text against the 14-high edits
// and buttons ((14 - 8) / 2 = 3). The Set and Close row uses CRow(9) + 6 = 175 and ends at 189,
// inside the 208-high dialog.
constexpr short CRow(int r) { return short(7 + 18 * r); }
// UDS_AUTOBUDDY binds each up-down to the control created just before it, and UDS_ALIGNRIGHT moves
// it onto that edit's right edge, which is why the spin items give 0, 0 as their position.
// UDS_SETBUDDYINT writes the position into the edit as a number without thousands separators. The
// style has no WS_CHILD, so the items add kChild or kHidden.
const DWORD kSpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// Neither visible nor enabled; the items add WS_TABSTOP, so only showing and enabling are needed
// later.
const DWORD kHidden = WS_CHILD | WS_DISABLED;

// Each spin must stay directly after its edit, or UDS_AUTOBUDDY binds it to another control. Rows
// 0 to 3 are editable counters, and row 4 shows the roller count as right-aligned text with a
// Reset button. Rows 5 to 8 (the roller edit and three replacement counters) start hidden and
// disabled. Set and Close end at 202, level with the per-row buttons (160 + 42), leaving 7 units
// to the 209-wide edge.
const SXH_DLGITEM kCounterItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "&Total Count :", kLabelX, CRow(0) + 3, kLabelW, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_TOTAL_EDIT, "", kEditX, CRow(0), kEditW, 14, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_SPIN_TOTAL, "", 0, 0, 10, 14, kChild | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_SET_TOTAL, "Set(&R)", kButtonX, CRow(0), kButtonW, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "P0&1 Jam Count :", kLabelX, CRow(1) + 3, kLabelW, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_P01_JAM, "", kEditX, CRow(1), kEditW, 14, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_SPIN_P01, "", 0, 0, 10, 14, kChild | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_SET_P01, "Set(&U)", kButtonX, CRow(1), kButtonW, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "P0&2 Jam Count :", kLabelX, CRow(2) + 3, kLabelW, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_P02_JAM, "", kEditX, CRow(2), kEditW, 14, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_SPIN_P02, "", 0, 0, 10, 14, kChild | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_SET_P02, "Set(&V)", kButtonX, CRow(2), kButtonW, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "P0&3 Jam Count :", kLabelX, CRow(3) + 3, kLabelW, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_P03_JAM, "", kEditX, CRow(3), kEditW, 14, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_SPIN_P03, "", 0, 0, 10, 14, kChild | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_SET_P03, "Set(&W)", kButtonX, CRow(3), kButtonW, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_ROLLER_LABEL, "Roller Count :", kLabelX, CRow(4) + 3, kLabelW, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_ROLLER_VALUE, "", kEditX, CRow(4) + 3, kEditW, 8, kChild | SS_RIGHT, 0},
    {SXH_CLASS_BUTTON, IDC_RESET_ROLLER, "Reset(&Q)", kButtonX, CRow(4), kButtonW, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_EDIT, IDC_ROLLER_EDIT, "", kEditX, CRow(5), kEditW, 14, kHidden | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_SPIN_ROLLER, "", 0, 0, 10, 14, kHidden | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_SET_ROLLER, "Set(&X)", kButtonX, CRow(5), kButtonW, 14, kHidden | WS_TABSTOP, 0},
    {SXH_CLASS_STATIC, IDC_REPLACEMENT1_LABEL, "Rep&lacement1 Count :", kLabelX, CRow(6) + 3, kLabelW, 8,
     kHidden | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_REPLACEMENT1, "", kEditX, CRow(6), kEditW, 14, kHidden | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_SPIN_REPLACEMENT1, "", 0, 0, 10, 14, kHidden | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_SET_REPLACEMENT1, "Set(&X)", kButtonX, CRow(6), kButtonW, 14, kHidden | WS_TABSTOP, 0},
    {SXH_CLASS_STATIC, IDC_REPLACEMENT2_LABEL, "Replacement2 C&ount :", kLabelX, CRow(7) + 3, kLabelW, 8,
     kHidden | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_REPLACEMENT2, "", kEditX, CRow(7), kEditW, 14, kHidden | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_SPIN_REPLACEMENT2, "", 0, 0, 10, 14, kHidden | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_SET_REPLACEMENT2, "Set(&Y)", kButtonX, CRow(7), kButtonW, 14, kHidden | WS_TABSTOP, 0},
    {SXH_CLASS_STATIC, IDC_REPLACEMENT3_LABEL, "Re&placement3 Count :", kLabelX, CRow(8) + 3, kLabelW, 8,
     kHidden | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_REPLACEMENT3, "", kEditX, CRow(8), kEditW, 14, kHidden | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_SPIN_REPLACEMENT3, "", 0, 0, 10, 14, kHidden | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_SET_REPLACEMENT3, "Set(&Z)", kButtonX, CRow(8), kButtonW, 14, kHidden | WS_TABSTOP, 0},
    {SXH_CLASS_BUTTON, IDC_SET_ALL, "&Set", 98, CRow(9) + 6, 50, 14, kTab | WS_GROUP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Close", 152, CRow(9) + 6, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// A flatbed scanner: grey body, dark lid seam, green lamp.
void PaintFrameIcon(DWORD* px, int w, int h)
{
    // Fills all w * h pixels row by row, so px must hold at least w * h values. For the 32 by 32
    // frame icon, the body covers rows 10 to 27 (h / 3 up to h - 5) and columns 2 to 29, the seam
    // is row 13 (h / 3 + 3), and the lamp covers rows 22 to 24 and columns 23 to 26.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Pixels outside the body and lamp keep 0, leaving the high byte clear where the drawn
            // colours set it to 0xFF.
            DWORD c = 0x00000000u;
            if (y >= h / 3 && y < h - 4 && x >= 2 && x < w - 2)
                c = (y == h / 3 + 3) ? 0xFF303030u : 0xFFB8B8C0u;
            // Tested after the body, so the lamp, which lies inside the body, overwrites it.
            if (y >= h - 10 && y < h - 7 && x >= w - 9 && x < w - 5)
                c = 0xFF20C040u;
            // Row-major index: pixel (x, y) lands at y * w + x.
            px[y * w + x] = c;
        }
}

// Three 48 x 48 pictures side by side: unknown (a grey field), version 1 (one sensor bar),
// version 2 (two sensor bars).
void PaintImageSensorPictures(DWORD* px, int w, int h)
{
    // Each column x belongs to picture x / 48 at local column x % 48, while y is used as is, so h
    // is expected to be 48. With w = 144 there are pictures 0 to 2. For example, x = 60, y = 16
    // gives picture 1 at local column 12, inside the first bar; x = 100 gives picture 2 at local
    // column 4, left of both bars and so white.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int picture = x / 48, lx = x % 48;
            // White background; unlike the icon painter, these colours carry no 0xFF high byte.
            DWORD c = 0xFFFFFF;
            // A square from 6 to 41 on both axes, filled only in picture 0.
            const bool inner = lx >= 6 && lx < 42 && y >= 6 && y < 42;
            if (picture == 0 && inner)
                c = 0xC0C0C0;
            // Both bars span local columns 8 to 39; the first covers rows 14 to 19 and the second
            // rows 28 to 33.
            const bool bar1 = lx >= 8 && lx < 40 && y >= 14 && y < 20;
            const bool bar2 = lx >= 8 && lx < 40 && y >= 28 && y < 34;
            // picture >= 1 draws the first bar in pictures 1 and 2, and only picture 2 also gets
            // the second, so the bar count follows the picture index.
            if (picture >= 1 && bar1)
                c = 0x2060C0;
            if (picture == 2 && bar2)
                c = 0x2060C0;
            px[y * w + x] = c;
        }
}

// F1, as a virtual key, issues the same command id as the All Adjustment button, so pressing it
// acts like clicking that button; FNOINVERT keeps any menu item from being highlighted.
const ACCEL kMainAccel[] = {
    {FVIRTKEY | FNOINVERT, VK_F1, IDC_ALL_ADJUSTMENT},
};
} // namespace

// Fields run id, caption, x, y, width, height, style, extended style, font name, point size,
// items, item count and the shared-place list; only the main template fills the last one.
const SXH_DLGTEMPLATE g_dlgAbout = {IDD_ABOUTBOX, "SXH480 Tool", 0, 0, 285, 60, kModal, 0, "MS Sans Serif", 8,
                                    kAboutItems, Count(kAboutItems), NULL};

// Adds WS_MINIMIZEBOX to the modal style, and WS_EX_APPWINDOW gives the window its own taskbar
// button. The 293 height leaves room below the counter row at 256.
const SXH_DLGTEMPLATE g_dlgMain = {IDD_ZELTOTOOL_DIALOG, "SXH480 Tool", 0, 0, 239, 293,
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT |
                                       DS_CENTER,
                                   WS_EX_APPWINDOW, "MS Sans Serif", 8, kMainItems, Count(kMainItems),
                                   kMainSharedPlace};

// 53 high: the Rescan button ends at 44, leaving a 9-unit margin.
const SXH_DLGTEMPLATE g_dlgConfig = {IDD_CONFIG, "Config", 0, 0, 199, 53, kModal, 0, "MS Sans Serif", 8,
                                     kConfigItems, Count(kConfigItems), NULL};

// 186 wide is Cancel's right edge of 179 plus 7.
const SXH_DLGTEMPLATE g_dlgPassword = {IDD_PASSWORD, "Password", 0, 0, 186, 49, kModal, 0, "MS Sans Serif", 8,
                                       kPasswordItems, Count(kPasswordItems), NULL};

// Holds ten 18-unit counter rows plus the Set and Close row.
const SXH_DLGTEMPLATE g_dlgCounters = {IDD_COUNTERS, "Counter", 0, 0, 209, 208, kModal, 0, "MS Sans Serif", 8,
                                       kCounterItems, Count(kCounterItems), NULL};

// 32 by 32, the size for which the row and column figures in PaintFrameIcon are worked out.
const SXH_ICONRES g_icoMainFrame = {IDR_MAINFRAME, 32, 32, NULL, PaintFrameIcon};
// 144 by 48, exactly three 48-pixel pictures side by side for PaintImageSensorPictures.
const SXH_BITMAPRES g_bmpImageSensor = {IDB_IMAGE_SENSOR, 144, 48, NULL, PaintImageSensorPictures};
// The count comes from the array size, so another accelerator only needs a new line in kMainAccel.
const SXH_ACCELRES g_accMain = {IDR_MAIN_ACCEL, kMainAccel, int(sizeof(kMainAccel) / sizeof(kMainAccel[0]))};
