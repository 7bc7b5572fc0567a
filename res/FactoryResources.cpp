// The factory provisioning dialogs: serial number, serial input, wireless settings and the
// parameter value dialog, with the wireless LED pictures and the done mark.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Lays out four modal provisioning dialogs and paints their pictures by code: two wireless LEDs,
// each in an off and an on form at 24 x 24, and a 16 x 16 green tick. The wireless settings dialog
// is split into a left part that every user sees and a right part whose controls start hidden and
// disabled. Its done pictures use kPicture without WS_VISIBLE, so they appear only once shown at
// run time.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
const DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// The admin part of the wireless dialog: shown and enabled at run time.
const DWORD kAdmin = WS_CHILD | WS_DISABLED;
// Adds WS_TABSTOP, so admin inputs join the Tab order once they are enabled and shown.
const DWORD kAdminTab = kAdmin | WS_TABSTOP;
const DWORD kPicture = WS_CHILD | SS_BITMAP | SS_CENTERIMAGE;

template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// The hint static is 24 units high, so its text wraps within the 186-wide column. Close uses
// IDCANCEL, the same id that Escape sends.
const SXH_DLGITEM kSerialNumberItems[] = {
    {SXH_CLASS_STATIC, IDC_SERIAL_HINT,
     "A serial number of two letters and six digits is registered at the factory (for example QK000001).", 7, 7,
     186, 24, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SERIAL_EDIT, "", 7, 36, 186, 14, kEdit, 0},
    {SXH_CLASS_BUTTON, IDC_SET_SERIAL, "&Set", 89, 58, 50, 14, kTab | WS_GROUP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Close", 143, 58, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// One editable input sits on top, and the serial, SSID and MAC fields below it are read-only, so
// only code sets their text. OK uses its own id, IDC_CODE_OK, rather than IDOK.
const SXH_DLGITEM kSerialInputItems[] = {
    {SXH_CLASS_EDIT, IDC_CODE_INPUT, "", 7, 7, 200, 14, kEdit, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Serial Number :", 7, 31, 60, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SERIAL_CODE, "", 70, 28, 137, 14, kEdit | ES_READONLY, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "SSID :", 7, 49, 60, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SSID_CODE, "", 70, 46, 137, 14, kEdit | ES_READONLY, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "MAC Address :", 7, 67, 60, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_MAC_CODE, "", 70, 64, 137, 14, kEdit | ES_READONLY, 0},
    {SXH_CLASS_BUTTON, IDC_CODE_OK, "OK", 157, 86, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// Name is read-only; only Value takes typing.
const SXH_DLGITEM kInputValueItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "Name :", 7, 10, 30, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_PARAM_NAME, "", 40, 7, 160, 14, kEdit | ES_READONLY, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Value :", 7, 28, 30, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_PARAM_VALUE, "", 40, 25, 160, 14, kEdit, 0},
    {SXH_CLASS_BUTTON, IDC_PARAM_SET, "&Set", 96, 46, 50, 14, kTab | WS_GROUP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Close", 150, 46, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// Left part (every user): the checks. Right part (admin): the blocks and the provisioning.
const short kRightX = 164;
// The left part is a frame 158 x 128 with its own id, and its version, power and LED rows each
// carry a done picture to their right. Everything from kRightX = 164 to 464 uses kAdmin, so at
// creation only the left part shows. OK is the default button, and ES_PASSWORD hides the
// characters typed as the security key.
const SXH_DLGITEM kNetworkParamItems[] = {
    {SXH_CLASS_BUTTON, IDC_LEFT_PART, "", 0, 0, 158, 128, WS_CHILD | BS_GROUPBOX, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Version : ", 7, 12, 34, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_WIFI_VERSION, "", 44, 9, 80, 14, kEdit | ES_READONLY, 0},
    {SXH_CLASS_STATIC, IDC_VERSION_DONE, "", 130, 8, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Power : ", 7, 34, 34, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_WIFI_POWER, "", 44, 31, 80, 14, kEdit | ES_READONLY, 0},
    {SXH_CLASS_STATIC, IDC_POWER_DONE, "", 130, 30, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, IDC_LED1_PICTURE, "", 20, 56, 24, 24, kPicture | WS_VISIBLE, 0},
    {SXH_CLASS_STATIC, IDC_LED1_DONE, "", 48, 60, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, IDC_LED2_PICTURE, "", 84, 56, 24, 24, kPicture | WS_VISIBLE, 0},
    {SXH_CLASS_STATIC, IDC_LED2_DONE, "", 112, 60, 16, 16, kPicture, 0},
    {SXH_CLASS_BUTTON, IDOK, "OK", 54, 100, 50, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},

    {SXH_CLASS_LISTVIEW, IDC_PARAM_LIST, "", kRightX, 7, 300, 118,
     kAdminTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0},
    {SXH_CLASS_BUTTON, 0xFFFF, "Device Parameters", kRightX, 130, 148, 100, kAdmin | BS_GROUPBOX, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "MAC Address :", kRightX + 6, 145, 54, 8, kAdmin | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_MAC_EDIT, "", kRightX + 62, 142, 80, 14, kAdminTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Region :", kRightX + 6, 163, 54, 8, kAdmin | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_REGION_EDIT, "", kRightX + 62, 160, 80, 14, kAdminTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "SSID (AP) :", kRightX + 6, 181, 54, 8, kAdmin | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_AP_SSID_EDIT, "", kRightX + 62, 178, 80, 14, kAdminTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Serial Number :", kRightX + 6, 199, 54, 8, kAdmin | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SERIAL_NUMBER_EDIT, "", kRightX + 62, 196, 80, 14,
     kAdminTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_BUTTON, IDC_SAVE_DEVICE, "Save", kRightX + 92, 213, 50, 14, kAdminTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, 0xFFFF, "ST Mode Parameters", kRightX + 152, 130, 148, 82, kAdmin | BS_GROUPBOX, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "SSID :", kRightX + 158, 145, 50, 8, kAdmin | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_ST_SSID_EDIT, "", kRightX + 210, 142, 84, 14, kAdminTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Security Key :", kRightX + 158, 163, 50, 8, kAdmin | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_ST_KEY_EDIT, "", kRightX + 210, 160, 84, 14,
     kAdminTab | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 0},
    {SXH_CLASS_BUTTON, IDC_SAVE_ST, "Save", kRightX + 244, 178, 50, 14, kAdminTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_NOTEPAD, "Notepad", kRightX, 236, 50, 14, kAdminTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_INIT, "Init", kRightX + 54, 236, 50, 14, kAdminTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_LED_MODE, "LED", kRightX + 108, 236, 50, 14, kAdminTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "Cancel", kRightX + 250, 236, 50, 14, kAdminTab | BS_PUSHBUTTON, 0},
};

// A round lamp of the given colour on a light field, dark when off.
void PaintLamp(DWORD* px, int w, int h, DWORD colour)
{
    // For 24 x 24, cx = cy = 12 and r = 9. A squared distance up to 81 takes the colour, 82 to 100
    // the dark outline, and the rest the light field, so (12, 3) is colour and (12, 2) is outline.
    const int cx = w / 2, cy = h / 2, r = w / 2 - 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int dx = x - cx, dy = y - cy;
            const int d = dx * dx + dy * dy;
            DWORD c = 0xF0F0F0;
            if (d <= r * r)
                c = colour;
            else if (d <= (r + 1) * (r + 1))
                c = 0x404040;
            px[y * w + x] = c;
        }
}

// Both off pictures use the same grey, so they paint the same pixels; only their ids and functions
// differ.
void PaintLed1Off(DWORD* px, int w, int h) { PaintLamp(px, w, h, 0x808080); }
void PaintLed1On(DWORD* px, int w, int h) { PaintLamp(px, w, h, 0x20D040); }
void PaintLed2Off(DWORD* px, int w, int h) { PaintLamp(px, w, h, 0x808080); }
void PaintLed2On(DWORD* px, int w, int h) { PaintLamp(px, w, h, 0x30A0FF); }

// A green tick.
void PaintDoneMark(DWORD* px, int w, int h)
{
    // For 16 x 16, integer division gives w / 6 = 2, w * 5 / 12 = 6 and w * 11 / 12 = 14.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Short stroke down to the right, then the long stroke up to the right.
            const bool shortStroke = x >= w / 6 && x <= w * 5 / 12 && y - (h / 2 + (x - w / 6)) >= -1 &&
                                     y - (h / 2 + (x - w / 6)) <= 1;
            // The short stroke follows y = 8 + (x - 2) from (2, 8) to (6, 12). The long stroke
            // starts at that same point and climbs 3 pixels for every 2 across, reaching y = 12 -
            // 10 = 2 at x = 13. Both strokes are three pixels thick.
            const int longY = h * 3 / 4 - (x - w * 5 / 12) * 3 / 2;
            const bool longStroke = x >= w * 5 / 12 && x < w * 11 / 12 && y - longY >= -1 && y - longY <= 1;
            px[y * w + x] = shortStroke || longStroke ? 0x109030 : 0xF0F0F0;
        }
}
} // namespace

const SXH_DLGTEMPLATE g_dlgSerialNumber = {IDD_SERIAL_NUMBER, "Serial Number", 0, 0, 200, 79, kModal, 0,
                                           "MS Sans Serif", 8, kSerialNumberItems, Count(kSerialNumberItems), NULL};

const SXH_DLGTEMPLATE g_dlgSerialInput = {IDD_SERIAL_INPUT, "Serial Number, SSID, MAC", 0, 0, 214, 107, kModal, 0,
                                          "MS Sans Serif", 8, kSerialInputItems, Count(kSerialInputItems), NULL};

const SXH_DLGTEMPLATE g_dlgInputValue = {IDD_INPUT_VALUE, "Edit Parameter Value", 0, 0, 207, 67, kModal, 0,
                                         "MS Sans Serif", 8, kInputValueItems, Count(kInputValueItems), NULL};

// 471 x 257, sized for the admin part too; the bottom button row ends at 250.
const SXH_DLGTEMPLATE g_dlgNetworkParam = {IDD_NETWORK_PARAM, "Wireless Settings", 0, 0, 471, 257, kModal, 0,
                                           "MS Sans Serif", 8, kNetworkParamItems, Count(kNetworkParamItems), NULL};

// 16 x 16, the same size as every done picture row.
const SXH_BITMAPRES g_bmpDoneMark = {IDB_DONE_MARK, 16, 16, NULL, PaintDoneMark};
const SXH_BITMAPRES g_bmpWifiLed1Off = {IDB_WIFI_LED1_OFF, 24, 24, NULL, PaintLed1Off};
const SXH_BITMAPRES g_bmpWifiLed1On = {IDB_WIFI_LED1_ON, 24, 24, NULL, PaintLed1On};
const SXH_BITMAPRES g_bmpWifiLed2Off = {IDB_WIFI_LED2_OFF, 24, 24, NULL, PaintLed2Off};
const SXH_BITMAPRES g_bmpWifiLed2On = {IDB_WIFI_LED2_ON, 24, 24, NULL, PaintLed2On};
