// The A/D converter monitor: sixteen channel values, the average count and the DFD adjust switch.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// Holds only up-down styles with no window flags; the spin item adds kChild where it is used.
const DWORD kSpin = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

// Two columns of eight channels.
constexpr short LabelX(int ch) { return short(ch < 8 ? 7 : 97); }
// The value starts 48 units right of its label, two units past the label's 46 width.
constexpr short ValueX(int ch) { return short(LabelX(ch) + 48); }
// Channels wrap after eight: channel 9 gets row 7 + 12 * 1 = 19 in the right column, and channel 7
// gets row 91, so the last row ends at 99, above the average row at 109.
constexpr short RowY(int ch) { return short(7 + 12 * (ch % 8)); }

// Each use adds two items, a label and a value. #ch turns the number into text, so channel 3 is
// labelled "Channel3 :". Value ids are IDC_AD_CHANNEL0 + ch, so the sixteen channel ids must be
// consecutive.
#define SXH_AD_ROW(ch)                                                                                       \
    {SXH_CLASS_STATIC, 0xFFFF, "Channel" #ch " :", LabelX(ch), RowY(ch), 46, 8, kChild | SS_LEFT, 0},      \
    {                                                                                                        \
        SXH_CLASS_STATIC, IDC_AD_CHANNEL0 + ch, "", ValueX(ch), RowY(ch), 26, 8, kChild | SS_LEFT, 0         \
    }

// BS_CHECKBOX is the non-automatic kind: clicking DFD Adj does not toggle its check, which changes
// only when code sets it. The average spin takes the edit just before it as its buddy and writes
// its position into that edit.
const SXH_DLGITEM kAdConItems[] = {
    SXH_AD_ROW(0),  SXH_AD_ROW(1),  SXH_AD_ROW(2),  SXH_AD_ROW(3),  SXH_AD_ROW(4),  SXH_AD_ROW(5),
    SXH_AD_ROW(6),  SXH_AD_ROW(7),  SXH_AD_ROW(8),  SXH_AD_ROW(9),  SXH_AD_ROW(10), SXH_AD_ROW(11),
    SXH_AD_ROW(12), SXH_AD_ROW(13), SXH_AD_ROW(14), SXH_AD_ROW(15),
    {SXH_CLASS_STATIC, 0xFFFF, "&Average :", 7, 112, 38, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_AD_AVERAGE, "", 47, 109, 34, 14, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_UPDOWN, IDC_AD_AVERAGE_SPIN, "", 0, 0, 10, 14, kChild | kSpin, 0},
    {SXH_CLASS_BUTTON, IDC_AD_DFD_ADJ, "DFD Adj", 97, 109, 46, 14, kTab | BS_CHECKBOX | BS_PUSHLIKE, 0},
    {SXH_CLASS_BUTTON, IDC_AD_CLOSE, "&Close", 149, 109, 46, 14, kTab | BS_DEFPUSHBUTTON, 0},
};
#undef SXH_AD_ROW
} // namespace

// Counts with sizeof, because this file has no Count helper.
const SXH_DLGTEMPLATE g_dlgAdConMonitor = {IDD_ADCON_MONITOR,
                                           "AD Converter Monitor",
                                           0,
                                           0,
                                           202,
                                           130,
                                           kModal,
                                           0,
                                           "MS Sans Serif",
                                           8,
                                           kAdConItems,
                                           int(sizeof(kAdConItems) / sizeof(kAdConItems[0])),
                                           NULL};
