// The mechanism test dialog.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;

// Buttons with no BS_ style are push buttons, because BS_PUSHBUTTON is 0. WS_GROUP marks the start
// of each group, so arrow keys stay inside it. In its group the jog bar is the Tab stop. Close is
// IDCANCEL.
const SXH_DLGITEM kMechaItems[] = {
    {SXH_CLASS_BUTTON, 0xFFFF, "Main Motor", 7, 7, 186, 32, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_BUTTON, IDC_MECHA_MAIN_MOTOR, "&Start", 14, 18, 50, 14, kTab | WS_GROUP, 0},
    {SXH_CLASS_BUTTON, 0xFFFF, "&Jog Motor", 7, 44, 186, 32, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_SCROLLBAR, IDC_MECHA_JOG_BAR, "", 14, 57, 104, 10, kTab | WS_GROUP | SBS_HORZ, 0},
    {SXH_CLASS_STATIC, IDC_MECHA_JOG_SPEED, "", 122, 58, 24, 8, kChild | SS_RIGHT, 0},
    {SXH_CLASS_BUTTON, IDC_MECHA_JOG_STOP, "S&top", 150, 55, 36, 14, kTab | WS_GROUP, 0},
    {SXH_CLASS_BUTTON, IDC_MECHA_FLAPPER, "&Flapper On", 7, 83, 58, 14, kTab | WS_GROUP, 0},
    {SXH_CLASS_BUTTON, IDC_MECHA_SHUTTER, "Shu&tter On", 71, 83, 58, 14, kTab, 0},
    {SXH_CLASS_BUTTON, IDC_MECHA_CLUTCH, "Cl&utch On", 135, 83, 58, 14, kTab, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "&Close", 143, 105, 50, 14, kTab | WS_GROUP, 0},
};

// Gives an array's length as an int from its type; it need only come before its use in g_dlgMecha.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }
} // namespace

const SXH_DLGTEMPLATE g_dlgMecha = {IDD_MECHA, "Mecha", 0, 0, 200, 126, kModal, 0, "MS Sans Serif", 8,
                                    kMechaItems, Count(kMechaItems), NULL};
