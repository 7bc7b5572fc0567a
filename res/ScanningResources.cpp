// The scanning dialog and the Tabrin setting panel that runs it.
#include "ResourceTables.h"
#include "resource.h"

namespace
{
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
const DWORD kButton = kTab | BS_PUSHBUTTON;
const DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// Bordered read-only edits used as display fields; ES_AUTOHSCROLL lets long text scroll rather
// than stop at the edge.
const DWORD kReadOnly = kChild | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;

// Gives an array's length as an int from its type.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N])
{
    return int(N);
}

// For display only: the error line spans 190 of the 204 units, the sides and colour labels start
// empty, and Close uses its own id rather than IDCANCEL.
const SXH_DLGITEM kScanningItems[] = {
    {SXH_CLASS_EDIT, IDC_SCANNING_ERROR, "", 7, 7, 190, 14, kReadOnly, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Resolution", 7, 28, 40, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SCANNING_RESOLUTION, "", 50, 26, 40, 12, kReadOnly, 0},
    {SXH_CLASS_STATIC, IDC_SCANNING_SIDES, "", 100, 28, 45, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_SCANNING_COLOR, "", 150, 28, 45, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_SCANNING_CLOSE, "&Close", 77, 45, 50, 14, kButton, 0},
};

// WS_GROUP bounds the radio groups. Color opens the Color/Gray group, and the Resolution group box
// closes it. No option opens the five shading radios, and the Anapro button closes them. Only the
// first radio of each group takes a tab stop. The side list has CBS_SORT, so its items do not keep
// the order they were added in, and their indexes must be looked up. Anapro starts disabled, and
// OK is the default button.
const SXH_DLGITEM kTabrinItems[] = {
    {SXH_CLASS_BUTTON, 0xFFFF, "&Color", 7, 7, 80, 38, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_COLOR, "C&olor", 14, 18, 60, 10, kRadio | WS_TABSTOP | WS_GROUP, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_GRAY, "Gra&y", 14, 30, 60, 10, kRadio, 0},
    {SXH_CLASS_BUTTON, 0xFFFF, "Resolution", 93, 7, 80, 38, kChild | BS_GROUPBOX | WS_GROUP, 0},
    {SXH_CLASS_COMBOBOX, IDC_TABRIN_RESOLUTION, "", 100, 20, 66, 80, kTab | CBS_DROPDOWNLIST | WS_VSCROLL, 0},
    {SXH_CLASS_BUTTON, 0xFFFF, "Scanning Side", 179, 7, 80, 38, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_COMBOBOX, IDC_TABRIN_SIDE, "", 186, 20, 66, 60,
     kTab | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_ALL_ADJUST, "&All Adjust...", 7, 52, 80, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_LIGHT_ADJUST, "Light Adj&ustment...", 93, 52, 80, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_ANAPRO_ADJUST, "Anapro Adjustment", 179, 52, 80, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_SHADING_ADJUST, "&Shading Adjust...", 7, 70, 80, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_TEST_SCAN, "&Test Scan", 93, 70, 80, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_CONNECT_CHECK, "&Connect Check", 179, 70, 80, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_TEST_SCAN2, "TestScan2", 7, 88, 80, 14, kButton, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Scan by 8bits", 93, 91, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, 0xFFFF, "shading option", 7, 106, 252, 46, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_NO_OPTION, "no option", 14, 118, 72, 10, kRadio | WS_TABSTOP | WS_GROUP, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_WITH_SHADING, "scan with shading", 90, 118, 80, 10, kRadio, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_SHADING_ONLY, "only get shading data", 172, 118, 84, 10, kRadio, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_HSOT, "HSOT Correction", 14, 134, 72, 10, kRadio, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_TENCHO, "Tencho", 90, 134, 80, 10, kRadio, 0},
    {SXH_CLASS_BUTTON, IDC_TABRIN_ANAPRO, "&Anapro", 7, 159, 50, 14, kButton | WS_DISABLED | WS_GROUP, 0},
    {SXH_CLASS_BUTTON, IDOK, "OK", 155, 159, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "Cancel", 209, 159, 50, 14, kButton, 0},
};
} // namespace

// A small 204 by 66 popup that holds only the display fields above and Close.
const SXH_DLGTEMPLATE g_dlgScanning = {
    IDD_SCANNING, "Scanning...", 0, 0, 204, 66, kModal, 0, "MS Sans Serif", 8, kScanningItems,
    Count(kScanningItems), NULL};

const SXH_DLGTEMPLATE g_dlgTabrinSetting = {
    IDD_TABRIN_SETTING, "Tabrin Setting", 0, 0, 266, 180, kModal, 0, "MS Sans Serif", 8, kTabrinItems,
    Count(kTabrinItems), NULL};
