// The memory dialogs: hardware registers (145), memory dump (143) and the range save (157).
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Style for statics, which Tab passes over.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Used by every address and value edit: bordered, reachable with Tab, and scrolling horizontally
// when the text outgrows the box.
const DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// DS_SETFONT applies the template's font and DS_CENTER centres the window; the memory dump
// template builds its own style instead.
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

// Array length as int, so the counts in the templates follow the item arrays.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// One register row: address edit, "h", R, W, value edit, "h".
#define SXH_REGISTER_ROW(y, address, read, write, value)                                   \
    {SXH_CLASS_EDIT, address, "", 14, y, 44, 12, kEdit, 0},                                  \
    {SXH_CLASS_STATIC, 0xFFFF, "h", 60, short(y + 2), 8, 8, kChild | SS_LEFT, 0},            \
    {SXH_CLASS_BUTTON, read, "R", 70, y, 18, 12, kTab | BS_PUSHBUTTON, 0},                   \
    {SXH_CLASS_BUTTON, write, "W", 90, y, 18, 12, kTab | BS_PUSHBUTTON, 0},                  \
    {SXH_CLASS_EDIT, value, "", 112, y, 44, 12, kEdit, 0},                                   \
    {SXH_CLASS_STATIC, 0xFFFF, "h", 158, short(y + 2), 8, 8, kChild | SS_LEFT, 0}

// Each SXH_REGISTER_ROW expands to six items. Rows are 16 apart, and the "h" statics sit 2 lower
// to centre 8-high text against 12-high edits. The group boxes are ordinary items listed before
// the rows they enclose. The BYTE box (7 to 37) holds one row, and the WORD box (41 to 119) and
// DWORD box (123 to 201) each hold four, the last rows ending 12 below 101 and 183.
const SXH_DLGITEM kHardwareItems[] = {
    {SXH_CLASS_BUTTON, IDOK, "OK", 180, 7, 50, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Close", 180, 24, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_MEMORY, "&Memory...", 180, 41, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, 0xFFFF, "&BYTE", 7, 7, 166, 30, kChild | BS_GROUPBOX, 0},
    SXH_REGISTER_ROW(19, IDC_BYTE_ADDRESS, IDC_BYTE_READ, IDC_BYTE_WRITE, IDC_BYTE_VALUE),
    {SXH_CLASS_BUTTON, 0xFFFF, "&WORD", 7, 41, 166, 78, kChild | BS_GROUPBOX, 0},
    SXH_REGISTER_ROW(53, IDC_WORD1_ADDRESS, IDC_WORD1_READ, IDC_WORD1_WRITE, IDC_WORD1_VALUE),
    SXH_REGISTER_ROW(69, IDC_WORD2_ADDRESS, IDC_WORD2_READ, IDC_WORD2_WRITE, IDC_WORD2_VALUE),
    SXH_REGISTER_ROW(85, IDC_WORD3_ADDRESS, IDC_WORD3_READ, IDC_WORD3_WRITE, IDC_WORD3_VALUE),
    SXH_REGISTER_ROW(101, IDC_WORD4_ADDRESS, IDC_WORD4_READ, IDC_WORD4_WRITE, IDC_WORD4_VALUE),
    {SXH_CLASS_BUTTON, 0xFFFF, "&DWORD", 7, 123, 166, 78, kChild | BS_GROUPBOX, 0},
    SXH_REGISTER_ROW(135, IDC_DWORD1_ADDRESS, IDC_DWORD1_READ, IDC_DWORD1_WRITE, IDC_DWORD1_VALUE),
    SXH_REGISTER_ROW(151, IDC_DWORD2_ADDRESS, IDC_DWORD2_READ, IDC_DWORD2_WRITE, IDC_DWORD2_VALUE),
    SXH_REGISTER_ROW(167, IDC_DWORD3_ADDRESS, IDC_DWORD3_READ, IDC_DWORD3_WRITE, IDC_DWORD3_VALUE),
    SXH_REGISTER_ROW(183, IDC_DWORD4_ADDRESS, IDC_DWORD4_READ, IDC_DWORD4_WRITE, IDC_DWORD4_VALUE),
};
#undef SXH_REGISTER_ROW

// The read-only multiline view starts at y 26, under the row of buttons, and spans 7 to 373 of the
// 380-wide dialog, scrolling vertically.
const SXH_DLGITEM kMemoryDumpItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "&Address :", 7, 9, 36, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_DUMP_ADDRESS, "", 45, 7, 56, 12, kEdit, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "h", 103, 9, 8, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_DUMP_LOAD, "&Load", 116, 6, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_DUMP_SAVE, "&Save", 170, 6, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_DUMP_CLOSE, "&Close", 224, 6, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_EDIT, IDC_DUMP_VIEW, "", 7, 26, 366, 200,
     kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0},
};

// Two edits, each followed by an "h" label, for a start and an end, with Save as the default
// button.
const SXH_DLGITEM kDumpSaveItems[] = {
    {SXH_CLASS_EDIT, IDC_SAVE_START, "", 7, 7, 50, 12, kEdit, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "h -", 60, 9, 14, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SAVE_END, "", 76, 7, 50, 12, kEdit, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "h", 129, 9, 8, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_SAVE_SAVE, "&Save", 142, 6, 40, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "Cancel", 186, 6, 40, 14, kTab | BS_PUSHBUTTON, 0},
};
} // namespace

// 237 wide: the OK, Close and Memory buttons end at 230.
const SXH_DLGTEMPLATE g_dlgHardware = {IDD_HARDWARE, "Hardware", 0, 0, 237, 208, kModal, 0, "MS Sans Serif", 8,
                                       kHardwareItems, Count(kHardwareItems), NULL};

// Not built on kModal: WS_THICKFRAME and the minimize and maximize boxes make it resizable, and it
// has no DS_MODALFRAME.
const SXH_DLGTEMPLATE g_dlgMemoryDump = {IDD_MEMORY_DUMP, "Memory Dump", 0, 0, 380, 233,
                                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                             WS_MAXIMIZEBOX | DS_SETFONT | DS_CENTER,
                                         0, "MS Sans Serif", 8, kMemoryDumpItems, Count(kMemoryDumpItems), NULL};

// Only 27 high, holding one row of controls from y 6 to 20.
const SXH_DLGTEMPLATE g_dlgDumpSave = {IDD_DUMP_SAVE, "Restore", 0, 0, 233, 27, kModal, 0, "MS Sans Serif", 8,
                                       kDumpSaveItems, Count(kDumpSaveItems), NULL};
