// The registration data (205) and imprinter position (154) dialogs, the test dialog (150) and its
// descriptor prompt (162).
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Styles shared by the items below; kLabel is a left-aligned static that Tab skips.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// A push button reachable with Tab; items add WS_DISABLED where a button starts greyed out.
const DWORD kButton = kTab | BS_PUSHBUTTON;
const DWORD kLabel = kChild | SS_LEFT;
// Same spin style as the counters dialog: each up-down attaches to the edit created just before it
// and moves to that edit's right edge, so its 0, 0 position is replaced.
const DWORD kSpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

// Array length as int, keeping each template's item count in step with its array.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// Labels sit 3 units below the top of their 14-high edits to centre the 8-high text; Set and Close
// line up with the Off and On rows.
const SXH_DLGITEM kRegistDataItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "Off :", 7, 10, 24, 8, kLabel, 0},
    {SXH_CLASS_EDIT, IDC_REGIST_OFF, "", 34, 7, 50, 14, kEdit, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "On :", 7, 29, 24, 8, kLabel, 0},
    {SXH_CLASS_EDIT, IDC_REGIST_ON, "", 34, 26, 50, 14, kEdit, 0},
    {SXH_CLASS_BUTTON, IDC_REGIST_SET, "&Set", 92, 7, 50, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Close", 92, 26, 50, 14, kButton, 0},
};

// The Test button carries WS_DISABLED but stays visible, so it shows greyed out; each "mm" label
// follows its edit at x 134.
const SXH_DLGITEM kImprinterResistItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "From &Leading Edge :", 7, 10, 76, 8, kLabel, 0},
    {SXH_CLASS_EDIT, IDC_IMPRINTER_LEADING, "", 86, 7, 44, 14, kEdit, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "mm", 134, 10, 14, 8, kLabel, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "From &Trail Edge :", 7, 29, 76, 8, kLabel, 0},
    {SXH_CLASS_EDIT, IDC_IMPRINTER_TRAIL, "", 86, 26, 44, 14, kEdit, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "mm", 134, 29, 14, 8, kLabel, 0},
    {SXH_CLASS_BUTTON, IDC_IMPRINTER_SET, "&Set", 156, 7, 60, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_IMPRINTER_TEST, "| <- T&est -> |", 156, 26, 60, 14, kButton | WS_DISABLED, 0},
    {SXH_CLASS_BUTTON, IDC_IMPRINTER_CLOSE, "&Close", 156, 45, 60, 14, kButton, 0},
};

// The two spins rely on their order: IDC_TEST_READ_SIZE_SPIN directly follows IDC_TEST_READ_SIZE,
// and IDC_TEST_READ_COUNT_SPIN follows IDC_TEST_READ_COUNT. Inserting an item between either pair
// binds the spin to the wrong control. The countdown, TestUnitReady and Inquiry statics start
// empty and have their own ids, placed on the same rows as the buttons. The scale hex edit is
// read-only.
const SXH_DLGITEM kTestItems[] = {
    {SXH_CLASS_BUTTON, IDC_TEST_CLOSE, "Close", 273, 7, 50, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_RESELECT_TEST, "&Test", 7, 7, 72, 14, kButton, 0},
    {SXH_CLASS_STATIC, IDC_TEST_COUNTDOWN, "", 84, 10, 30, 8, kLabel, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_RESELECT_4SEC, "&Reselect 4[sec]", 7, 24, 72, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_BOOT_4SEC, "&Boot 4[sec]", 84, 24, 72, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_RESELECT_WAIT, "R&eselect", 7, 41, 72, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_BOOT_WAIT, "B&oot", 84, 41, 72, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_UNLOAD, "Unload", 7, 58, 72, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_RESET_PROBE, "Reset and probe", 84, 58, 72, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_TUR, "TestUnitReady", 7, 80, 72, 14, kButton, 0},
    {SXH_CLASS_STATIC, IDC_TEST_TUR_RESULT, "", 84, 83, 40, 8, kLabel, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_INQUIRY, "Inquiry", 7, 97, 72, 14, kButton, 0},
    {SXH_CLASS_STATIC, IDC_TEST_INQUIRY_RESULT, "", 84, 100, 180, 8, kLabel, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_READ_BUFFER, "ReadBuffer", 7, 114, 72, 14, kButton, 0},
    {SXH_CLASS_EDIT, IDC_TEST_READ_SIZE, "", 84, 114, 60, 14, kEdit, 0},
    {SXH_CLASS_UPDOWN, IDC_TEST_READ_SIZE_SPIN, "", 0, 0, 10, 14, kChild | kSpin, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Bytes", 148, 117, 24, 8, kLabel, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "x", 174, 117, 8, 8, kLabel, 0},
    {SXH_CLASS_EDIT, IDC_TEST_READ_COUNT, "", 184, 114, 50, 14, kEdit, 0},
    {SXH_CLASS_UPDOWN, IDC_TEST_READ_COUNT_SPIN, "", 0, 0, 10, 14, kChild | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_DESCRIPTOR, "TempDescirptorID", 7, 136, 80, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_BLINK, "Blink Power LED", 92, 136, 72, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_REGIST_DATA, "Regist Data", 169, 136, 56, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_DFD_WAVE, "DFD &Wave", 230, 136, 56, 14, kButton, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Serial Number : ", 7, 161, 62, 8, kLabel, 0},
    {SXH_CLASS_EDIT, IDC_TEST_SERIAL, "", 72, 158, 92, 14, kEdit, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_SERIAL_GET, "Get", 169, 158, 36, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_SERIAL_SET, "Set", 210, 158, 36, 14, kButton, 0},
    {SXH_CLASS_EDIT, IDC_TEST_SCALE, "", 7, 178, 56, 14, kEdit, 0},
    {SXH_CLASS_EDIT, IDC_TEST_SCALE_HEX, "", 68, 178, 40, 14, kEdit | ES_READONLY, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_SCALE_SET, "Set", 113, 178, 36, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_SCALE_ADJUST, "Adjust", 154, 178, 40, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_READ_EEPROM, "ReadEEPROM", 7, 200, 64, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_SAVE_EEPROM, "SaveEEPROM", 76, 200, 64, 14, kButton, 0},
    {SXH_CLASS_BUTTON, IDC_TEST_ERASE_EEPROM, "EraseEEPROM", 145, 200, 64, 14, kButton, 0},
};

// OK is the default button, so Enter in the edit presses it.
const SXH_DLGITEM kTempDescriptorIdItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "Temp Descriptor ID :", 7, 10, 76, 8, kLabel, 0},
    {SXH_CLASS_EDIT, IDC_TEMP_DESCRIPTOR_ID, "", 86, 7, 60, 14, kEdit, 0},
    {SXH_CLASS_BUTTON, IDOK, "OK", 154, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "Cancel", 154, 24, 50, 14, kButton, 0},
};
} // namespace

// 149 wide: Set and Close end at 142, plus a 7-unit margin.
const SXH_DLGTEMPLATE g_dlgRegistData = {IDD_REGIST_DATA, "HolmiTool", 0, 0, 149, 47, kModal, 0, "MS Sans Serif", 8,
                                         kRegistDataItems, Count(kRegistDataItems), NULL};

// 223 by 66: the button column ends at 216 across, and the Close button ends at 59 down.
const SXH_DLGTEMPLATE g_dlgImprinterResist = {IDD_IMPRINTER_RESIST, "Imprinter Regist", 0, 0, 223, 66, kModal, 0,
                                              "MS Sans Serif", 8, kImprinterResistItems,
                                              Count(kImprinterResistItems), NULL};

// 330 by 221: Close ends at 323 and the EEPROM row at 214, each 7 from the edge.
const SXH_DLGTEMPLATE g_dlgTest = {IDD_TEST, "Test", 0, 0, 330, 221, kModal, 0, "MS Sans Serif", 8,
                                   kTestItems, Count(kTestItems), NULL};

// 211 wide: OK and Cancel end at 204.
const SXH_DLGTEMPLATE g_dlgTempDescriptorId = {IDD_TEMP_DESCRIPTOR_ID, "Temp Descriptor ID", 0, 0, 211, 45, kModal,
                                               0, "MS Sans Serif", 8, kTempDescriptorIdItems,
                                               Count(kTempDescriptorIdItems), NULL};
