// The small setting dialogs: sleep mode, maximum document size, the total counter and the
// start-signal wait of the factory line.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Visible child with no tab stop, used for labels and for the second radio button of a group, so
// Tab skips them and the arrow keys reach the second radio.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Caption, system menu, modal frame, the template's own font and centred on the owner; kBare below
// drops the caption and system menu and keeps only a border.
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
const DWORD kBare = WS_POPUP | WS_BORDER | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

// Takes the item count from the array's type at compile time, so a template's count always matches
// its item array; for example, kSleepModeItems gives 4.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// The first radio button carries WS_GROUP and WS_TABSTOP and the OK button's WS_GROUP starts the
// next group, so the two auto radio buttons form one group. The buttons end at y 60, inside the
// dialog's height of 67.
const SXH_DLGITEM kSleepModeItems[] = {
    {SXH_CLASS_BUTTON, IDC_SLEEP_MODE_ON, "Sleep Mode &On", 14, 10, 90, 10, kTab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_SLEEP_MODE_OFF, "Sleep Mode O&ff", 14, 26, 90, 10, kChild | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_BUTTON, IDOK, "&OK", 7, 46, 50, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Cancel", 63, 46, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// Both radio buttons are only 10 units wide with no caption, and their labels are separate statics
// with empty text, so the two choices show no words until text is set at run time.
const SXH_DLGITEM kMaxDocumentSizeItems[] = {
    {SXH_CLASS_BUTTON, IDC_MAX_SIZE_LONG, "", 14, 10, 10, 10, kTab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_MAX_SIZE_LONG_TEXT, "", 28, 11, 70, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_MAX_SIZE_SHORT, "", 14, 26, 10, 10, kChild | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_MAX_SIZE_SHORT_TEXT, "", 28, 27, 70, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDOK, "OK", 7, 46, 50, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Cancel", 63, 46, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// The edit starts at x 60 and is 80 wide, so it ends at 140, seven units inside the dialog's width
// of 147; the Close button also ends at 140.
const SXH_DLGITEM kSetCounterItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "Total Count :", 7, 10, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_COUNTER_TOTAL, "", 60, 7, 80, 14, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_BUTTON, IDOK, "&Set", 36, 28, 50, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Close", 90, 28, 50, 14, kTab | BS_PUSHBUTTON, 0},
};

// No buttons and no tab stops, so nothing in this dialog takes input; it only shows the message
// and the remaining time in the two statics with ids.
const SXH_DLGITEM kStartSignalItems[] = {
    {SXH_CLASS_STATIC, IDC_START_SIGNAL_MESSAGE, "", 7, 7, 266, 40, kChild | SS_CENTER, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "待ち時間[sec] : ", 60, 56, 100, 16, kChild | SS_RIGHT, 0},
    {SXH_CLASS_STATIC, IDC_START_SIGNAL_REMAIN, "", 164, 56, 50, 16, kChild | SS_LEFT, 0},
};
} // namespace

const SXH_DLGTEMPLATE g_dlgSetSleepMode = {IDD_SET_SLEEP_MODE, "Set Sleep Mode", 0, 0, 120, 67, kModal, 0,
                                           "MS Sans Serif", 8, kSleepModeItems, Count(kSleepModeItems), NULL};

const SXH_DLGTEMPLATE g_dlgMaxDocumentSize = {IDD_MAX_DOCUMENT_SIZE, "Maximum Document Size", 0, 0, 120, 67, kModal,
                                              0, "MS Sans Serif", 8, kMaxDocumentSizeItems,
                                              Count(kMaxDocumentSizeItems), NULL};

const SXH_DLGTEMPLATE g_dlgSetCounter = {IDD_SET_COUNTER, "Change Counter", 0, 0, 147, 49, kModal, 0, "MS Sans Serif",
                                         8, kSetCounterItems, Count(kSetCounterItems), NULL};

// Uses the bare style with an empty caption and font size 14 instead of 8; the 266-unit message at
// x 7 ends at 273 of the 280 width.
const SXH_DLGTEMPLATE g_dlgStartSignal = {IDD_START_SIGNAL, "", 0, 0, 280, 80, kBare, 0, "MS Sans Serif", 14,
                                          kStartSignalItems, Count(kStartSignalItems), NULL};
