// The wait dialogs (158 for a job, 1186 for the scanner's return) and the firmware load (146).
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Lays out three dialogs: two wait dialogs with a border but no title bar, and the titled modal
// firmware load dialog. Each wait dialog centres its message in one static that starts with
// placeholder text. The firm load dialog shows a load row and a compare row, each with a status
// label, a count and a progress bar.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
// Neither wait dialog has a title bar.
const DWORD kBare = WS_POPUP | WS_BORDER | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// SS_NOPREFIX shows an ampersand in the message as itself instead of underlining the next letter.
const SXH_DLGITEM kWaitItems[] = {
    {SXH_CLASS_STATIC, IDC_WAIT_TEXT, "Static", 7, 30, 159, 24, kChild | SS_CENTER | SS_NOPREFIX, 0},
};

// The Cancel button starts hidden and disabled.
const SXH_DLGITEM kWaitDeviceArrivalItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "#32515", 7, 7, 21, 20, kChild | SS_ICON, 0},
    {SXH_CLASS_STATIC, IDC_WAIT_TEXT, "Static", 34, 7, 198, 110, kChild | SS_CENTER | SS_NOPREFIX, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "Cancel", 94, 124, 50, 14, WS_CHILD | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0},
};

// The Auto Reset check box starts hidden and disabled. The load row spans y 24 to 47 and the
// compare row 56 to 79, with counts right-aligned to the bars' right edge at 253.
const SXH_DLGITEM kFirmLoadItems[] = {
    {SXH_CLASS_BUTTON, IDC_FIRM_AUTO_RESET, "&Auto Reset", 7, 7, 80, 10,
     WS_CHILD | WS_TABSTOP | WS_DISABLED | BS_AUTOCHECKBOX, 0},
    {SXH_CLASS_STATIC, IDC_FIRM_LOAD_STATUS, "Loading Status", 7, 24, 170, 8, kChild | SS_LEFT | SS_NOPREFIX, 0},
    {SXH_CLASS_STATIC, IDC_FIRM_LOAD_COUNT, "0 / 0", 180, 24, 73, 8, kChild | SS_RIGHT | SS_NOPREFIX, 0},
    {SXH_CLASS_PROGRESS, IDC_FIRM_LOAD_PROGRESS, "", 7, 35, 246, 12, kChild | WS_BORDER, 0},
    {SXH_CLASS_STATIC, IDC_FIRM_COMPARE_STATUS, "Compare Status", 7, 56, 170, 8, kChild | SS_LEFT | SS_NOPREFIX, 0},
    {SXH_CLASS_STATIC, IDC_FIRM_COMPARE_COUNT, "0 / 0", 180, 56, 73, 8, kChild | SS_RIGHT | SS_NOPREFIX, 0},
    {SXH_CLASS_PROGRESS, IDC_FIRM_COMPARE_PROGRESS, "", 7, 67, 246, 12, kChild | WS_BORDER, 0},
};
} // namespace

const SXH_DLGTEMPLATE g_dlgWait = {IDD_WAIT_DIALOG, "", 0, 0, 173, 83, kBare, 0, "MS Sans Serif", 8, kWaitItems,
                                   Count(kWaitItems), NULL};

const SXH_DLGTEMPLATE g_dlgWaitDeviceArrival = {IDD_WAIT_DEVICE_ARRIVAL, "", 0, 0, 239, 145, kBare, 0,
                                                "MS Sans Serif", 8, kWaitDeviceArrivalItems,
                                                Count(kWaitDeviceArrivalItems), NULL};

const SXH_DLGTEMPLATE g_dlgFirmLoad = {IDD_FIRM_LOAD, "Firm Load", 0, 0, 260, 86, kModal, 0, "MS Sans Serif", 8,
                                       kFirmLoadItems, Count(kFirmLoadItems), NULL};
