// The scaling control dialog: the two length scales, the two registration values and the duplex
// preview scan.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Leaves out WS_TABSTOP; used for the labels, the spins, the preview frames and the scroll bars.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// The one template's style: a centred modal popup with a caption, a system menu and its own font.
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
const DWORD kEdit = kTab | WS_BORDER | ES_AUTOHSCROLL;
// Has no UDS_SETBUDDYINT, so the spin does not write its position into the edit's text. The 0,0
// position given to the spins is not where they appear, because UDS_ALIGNRIGHT moves each spin to
// the right edge of the buddy that UDS_AUTOBUDDY picks, which is the item just before it.
const DWORD kSpin = kChild | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
const DWORD kSlider = kTab | TBS_HORZ | TBS_NOTICKS;
// The 60 height given to the combo items below is the height of the dropped list.
const DWORD kCombo = kTab | WS_VSCROLL | CBS_DROPDOWNLIST;

// Gives an array's length as an int from its type.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// Top of both preview views. Every control from the views down, and the template's height, is an
// offset from this value, so changing it moves that whole block: the views are 200 high, the
// horizontal bars sit at +202, Close at +218 and the template height is +239, now 351.
const short kViewY = 112;
// Labels share id 0xFFFF, so none of them can be found by id. Each registration spin must follow
// its edit for UDS_AUTOBUDDY to pair them. The Scale Rate Adjustment button lacks WS_VISIBLE and
// carries WS_DISABLED, so it starts hidden and disabled. IDOK is labelled Set. The two views are
// 160 wide, at x 7 and x 185, each with a vertical bar just to its right; the back view's bar ends
// at 357 in the 364-wide template.
const SXH_DLGITEM kScalingItems[] = {
    {SXH_CLASS_STATIC, 0xFFFF, "Factory Scale Parameter", 7, 7, 110, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_TRACKBAR, IDC_SCALING_FACTORY_SLIDER, "", 7, 17, 110, 15, kSlider, 0},
    {SXH_CLASS_STATIC, IDC_SCALING_FACTORY_TEXT, "", 7, 34, 110, 8, kChild | SS_CENTER, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "User Scale Parameter", 125, 7, 110, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_TRACKBAR, IDC_SCALING_USER_SLIDER, "", 125, 17, 110, 15, kSlider, 0},
    {SXH_CLASS_STATIC, IDC_SCALING_USER_TEXT, "", 125, 34, 110, 8, kChild | SS_CENTER, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Regist On", 243, 7, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SCALING_REGIST_ON, "", 243, 17, 50, 14, kEdit, 0},
    {SXH_CLASS_UPDOWN, IDC_SCALING_REGIST_ON_SPIN, "", 0, 0, 10, 14, kSpin, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Regist Off", 301, 7, 50, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SCALING_REGIST_OFF, "", 301, 17, 50, 14, kEdit, 0},
    {SXH_CLASS_UPDOWN, IDC_SCALING_REGIST_OFF_SPIN, "", 0, 0, 10, 14, kSpin, 0},
    {SXH_CLASS_BUTTON, IDOK, "&Set", 243, 40, 50, 14, kTab | WS_GROUP | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_SCALING_RESET, "Rese&t", 301, 40, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_SCALING_SCALE_ADJUST, "Scale Rate Ad&justment...", 7, 50, 110, 14,
     WS_CHILD | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_SCALING_REGIST_ADJUST, "&Registration Adjustment...", 125, 50, 110, 14,
     kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Resolution", 7, 74, 44, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_COMBOBOX, IDC_SCALING_RESOLUTION, "", 54, 72, 60, 60, kCombo, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Size", 122, 74, 20, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_COMBOBOX, IDC_SCALING_SIZE, "", 144, 72, 60, 60, kCombo, 0},
    {SXH_CLASS_BUTTON, IDC_SCALING_SCAN, "Sca&n", 212, 71, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Zoom", 7, 94, 24, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "-", 34, 94, 6, 8, kChild | SS_CENTER, 0},
    {SXH_CLASS_TRACKBAR, IDC_SCALING_ZOOM, "", 42, 91, 100, 15, kSlider, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "+", 144, 94, 6, 8, kChild | SS_CENTER, 0},
    {SXH_CLASS_STATIC, IDC_SCALING_FRONT_VIEW, "", 7, kViewY, 160, 200, kChild | SS_BLACKFRAME, 0},
    {SXH_CLASS_SCROLLBAR, IDC_SCALING_FRONT_HSCROLL, "", 7, kViewY + 202, 160, 10, kChild | SBS_HORZ, 0},
    {SXH_CLASS_SCROLLBAR, IDC_SCALING_FRONT_VSCROLL, "", 169, kViewY, 10, 200, kChild | SBS_VERT, 0},
    {SXH_CLASS_STATIC, IDC_SCALING_BACK_VIEW, "", 185, kViewY, 160, 200, kChild | SS_BLACKFRAME, 0},
    {SXH_CLASS_SCROLLBAR, IDC_SCALING_BACK_HSCROLL, "", 185, kViewY + 202, 160, 10, kChild | SBS_HORZ, 0},
    {SXH_CLASS_SCROLLBAR, IDC_SCALING_BACK_VSCROLL, "", 347, kViewY, 10, 200, kChild | SBS_VERT, 0},
    {SXH_CLASS_BUTTON, IDCANCEL, "Close", 307, kViewY + 218, 50, 14, kTab | BS_PUSHBUTTON, 0},
};
} // namespace

const SXH_DLGTEMPLATE g_dlgScalingControl = {IDD_SCALING_CONTROL, "Scaling Control", 0, 0, 364, kViewY + 239, kModal,
                                             0, "MS Sans Serif", 8, kScalingItems, Count(kScalingItems), NULL};
