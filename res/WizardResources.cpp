// The wait for the next scanner, the check wizard's shared page controls and result pictures, and
// the scanner configuration editor with its two child editors.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// Pages lack WS_VISIBLE, so they are created hidden and appear only when shown; DS_CONTROL lets a
// page sit inside a parent dialog as a child.
const DWORD kPage = WS_CHILD | WS_CAPTION | DS_SETFONT | DS_CONTROL;
// The configuration editors: children, shown when their parameter kind is selected.
const DWORD kEditor = WS_CHILD | DS_SETFONT | DS_CONTROL;
// Every configuration edit field has a tab stop, a border and horizontal autoscroll, so a value
// longer than the field scrolls instead of being refused.
const DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// Static that holds a bitmap centred in its own rectangle; the check page sizes these cells at 16
// by 16 to match the result bitmaps.
const DWORD kPicture = kChild | SS_BITMAP | SS_CENTERIMAGE;

template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// The only control that takes input is IDCANCEL, labelled End and marked default, so Enter and
// Escape both close the dialog.
const SXH_DLGITEM kWaitDeviceItems[] = {
    {SXH_CLASS_STATIC, IDC_WAIT_MODEL, "SX-H480", 7, 7, 166, 12, kChild | SS_CENTER, 0},
    {SXH_CLASS_STATIC, IDC_WAIT_PROMPT, "Please attach a scanner to PC.", 7, 24, 166, 10, kChild | SS_CENTER, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&End", 65, 42, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
};

// Left: a label and a result picture for each of the five checks; right: status and result lines.
const SXH_DLGITEM kCheckPageItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "Sensor Check", 7, 10, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_RESULT_SENSOR, "", 90, 7, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "USS Check", 7, 30, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_RESULT_USS, "", 90, 27, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Motor Check", 7, 50, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_RESULT_MOTOR, "", 90, 47, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "CMOS Check", 7, 70, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_RESULT_CMOS, "", 90, 67, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Firmware Version Check", 7, 90, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_RESULT_FIRMWARE, "", 90, 87, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, IDC_CHECK_STATUS, "", 115, 7, 180, 40, kChild | SS_LEFT | WS_BORDER, 0},
    {SXH_CLASS_STATIC, IDC_CHECK_RESULTS, "", 115, 52, 180, 60, kChild | SS_LEFT | WS_BORDER, 0},
    {SXH_CLASS_BUTTON, IDC_CHECK_RETRY, "Retry", 135, 118, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CHECK_SKIP, "Ski&p", 190, 118, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CHECK_RETRY_ALL, "Retry All", 245, 118, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// Because of CBS_SORT the list shows its entries in alphabetical order, so an item's index need
// not match the order it was added. The height of 100 is the dropped list's height. IDC_CFG_PLACE
// has WS_CHILD without WS_VISIBLE and is created hidden.
const SXH_DLGITEM kScannerCfgItems[] = {
    {SXH_CLASS_COMBOBOX, IDC_CFG_PARAM, "", 7, 7, 160, 100, kTab | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0},
    {SXH_CLASS_STATIC, IDC_CFG_PLACE, "", 7, 25, 160, 40, WS_CHILD | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_CFG_VALUE_LINE, "", 7, 70, 220, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_CFG_GET, "&Get", 177, 7, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CFG_SET, "&Set", 177, 25, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CFG_CLOSE, "&Close", 177, 45, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// Eight byte fields, each 18 wide on a 20-unit pitch: field i has id IDC_CFG_BYTE0 + i at x = 20 *
// i, so the last one ends at 158, inside the editor's width of 160. Hex and Dec form one radio
// group.
const SXH_DLGITEM kScannerCfgArrayItems[] = {
    {SXH_CLASS_EDIT, IDC_CFG_BYTE0 + 0, "", 0, 0, 18, 12, kEdit, 0},
    {SXH_CLASS_EDIT, IDC_CFG_BYTE0 + 1, "", 20, 0, 18, 12, kEdit, 0},
    {SXH_CLASS_EDIT, IDC_CFG_BYTE0 + 2, "", 40, 0, 18, 12, kEdit, 0},
    {SXH_CLASS_EDIT, IDC_CFG_BYTE0 + 3, "", 60, 0, 18, 12, kEdit, 0},
    {SXH_CLASS_EDIT, IDC_CFG_BYTE0 + 4, "", 80, 0, 18, 12, kEdit, 0},
    {SXH_CLASS_EDIT, IDC_CFG_BYTE0 + 5, "", 100, 0, 18, 12, kEdit, 0},
    {SXH_CLASS_EDIT, IDC_CFG_BYTE0 + 6, "", 120, 0, 18, 12, kEdit, 0},
    {SXH_CLASS_EDIT, IDC_CFG_BYTE0 + 7, "", 140, 0, 18, 12, kEdit, 0},
    {SXH_CLASS_BUTTON, IDC_CFG_HEX, "Hex", 0, 18, 40, 10, kTab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CFG_DEC, "Dec", 45, 18, 40, 10, kTab | BS_AUTORADIOBUTTON, 0},
};

// Uses the same IDC_CFG_HEX and IDC_CFG_DEC ids as the array editor, so both editors expose their
// radix choice under identical ids.
const SXH_DLGITEM kScannerCfgValueItems[] = {
    {SXH_CLASS_EDIT, IDC_CFG_VALUE, "", 0, 0, 80, 12, kEdit, 0},
    {SXH_CLASS_BUTTON, IDC_CFG_HEX, "Hex", 0, 18, 40, 10, kTab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_CFG_DEC, "Dec", 45, 18, 40, 10, kTab | BS_AUTORADIOBUTTON, 0},
};

// A green tick on light grey.
void PaintPass(DWORD* px, int w, int h)
{
    // Fills a row-major w by h buffer at px[y * w + x]. The short stroke runs down from x = w/6 to
    // 5w/12 along y = h/2 + (x - w/6), three pixels thick. At 16 by 16 it spans x 2 to 6, covering
    // y 7 to 9 at x 2 and y 11 to 13 at x 6.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool shortStroke = x >= w / 6 && x <= w * 5 / 12 && y - (h / 2 + (x - w / 6)) >= -1 &&
                                     y - (h / 2 + (x - w / 6)) <= 1;
            // The long stroke climbs from the short stroke's end. At 16 by 16, longY is 12 at x 6,
            // and at x 13 it is 12 - 21/2 = 2, and x stops below 11w/12 = 14.
            const int longY = h * 3 / 4 - (x - w * 5 / 12) * 3 / 2;
            const bool longStroke = x >= w * 5 / 12 && x < w * 11 / 12 && y - longY >= -1 && y - longY <= 1;
            px[y * w + x] = shortStroke || longStroke ? 0x10A030 : 0xF0F0F0;
        }
}

// A red cross on light grey.
void PaintFail(DWORD* px, int w, int h)
{
    // d1 is zero on the diagonal from the top-left corner and d2 is zero on the mirrored diagonal.
    // A pixel is red when either value lies within 2w, about two rows from the diagonal when w
    // equals h, and the pixel falls inside the central box from w/6 to 5w/6. At 16 by 16 the box
    // is x and y 2 to 12, and at (5,5) d1 = 0 makes it red.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int d1 = x * h - y * w, d2 = (w - 1 - x) * h - y * w;
            const bool inside = x >= w / 6 && x < w * 5 / 6 && y >= h / 6 && y < h * 5 / 6;
            const bool cross = inside && ((d1 >= -2 * w && d1 <= 2 * w) || (d2 >= -2 * w && d2 <= 2 * w));
            px[y * w + x] = cross ? 0xD02020 : 0xF0F0F0;
        }
}
} // namespace

const SXH_DLGTEMPLATE g_dlgFactoryWaitDevice = {IDD_FACTORY_WAIT_DEVICE, "Factory Mode", 0, 0, 180, 63, kModal,
                                                0, "MS Sans Serif", 8, kWaitDeviceItems, Count(kWaitDeviceItems),
                                                NULL};

// Uses the page style, so this template becomes a hidden child with a caption rather than a modal
// window.
const SXH_DLGTEMPLATE g_dlgCheckPageSample = {IDD_CHECK_PAGE_SAMPLE, "Sample Check", 0, 0, 302, 139, kPage, 0,
                                              "MS Sans Serif", 8, kCheckPageItems, Count(kCheckPageItems), NULL};

const SXH_DLGTEMPLATE g_dlgScannerCfg = {IDD_SCANNER_CFG, "Scanner Configration", 0, 0, 234, 85, kModal, 0,
                                         "MS Sans Serif", 8, kScannerCfgItems, Count(kScannerCfgItems), NULL};

// Both configuration editors use kEditor, which lacks WS_VISIBLE, so they stay hidden until shown;
// the array editor is 160 wide to hold its eight fields.
const SXH_DLGTEMPLATE g_dlgScannerCfgArray = {IDD_SCANNER_CFG_ARRAY, "", 0, 0, 160, 30, kEditor, 0,
                                              "MS Sans Serif", 8, kScannerCfgArrayItems,
                                              Count(kScannerCfgArrayItems), NULL};

const SXH_DLGTEMPLATE g_dlgScannerCfgValue = {IDD_SCANNER_CFG_VALUE, "", 0, 0, 90, 30, kEditor, 0, "MS Sans Serif",
                                              8, kScannerCfgValueItems, Count(kScannerCfgValueItems), NULL};

// Both result bitmaps are 16 by 16, the size of the check page's picture cells, and each is drawn
// by its paint function instead of being loaded from data.
const SXH_BITMAPRES g_bmpCheckPass = {IDB_CHECK_PASS, 16, 16, NULL, PaintPass};
const SXH_BITMAPRES g_bmpCheckFail = {IDB_CHECK_FAIL, 16, 16, NULL, PaintFail};
