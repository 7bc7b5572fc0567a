// The control sample: one control of each kind, the pages of a two-page wizard and a child
// editor, with a picture, an icon and an accelerator table of their own.
#include "ResourceTables.h"
#include "resource.h"

namespace
{
// Tab skips items built from this: the group box, labels, pictures, the spin and the scroll bars.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
// Adds WS_TABSTOP so Tab stops on the control.
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The order of items matters here. WS_GROUP opens a group that runs until the next item carrying
// it. Radio 1 opens a group and holds its only tab stop, and the static text closes it, so arrow
// keys move between the two radios only. OK opens the last group. The spin's UDS_AUTOBUDDY takes
// the item just before it, the number edit, as its buddy, and UDS_SETBUDDYINT writes its position
// there, so the two must stay adjacent. Ids 1 and 2 are the Win32 values of IDOK and IDCANCEL. The
// "#" text of the icon and picture statics names a resource by number.
const SXH_DLGITEM kSampleItems[] = {
    {SXH_CLASS_BUTTON, IDC_SAMPLE_GROUP, "Buttons", 7, 7, 96, 98, kChild | BS_GROUPBOX, 0},
    {SXH_CLASS_BUTTON, IDC_SAMPLE_PUSH, "&Push", 14, 19, 50, 14, kTab | BS_PUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_SAMPLE_CHECK, "&Check", 14, 37, 80, 10, kTab | BS_AUTOCHECKBOX, 0},
    {SXH_CLASS_BUTTON, IDC_SAMPLE_TOGGLE, "&Toggle", 14, 51, 50, 14, kTab | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0},
    {SXH_CLASS_BUTTON, IDC_SAMPLE_RADIO1, "Radio &1", 14, 71, 80, 10, kTab | WS_GROUP | BS_AUTORADIOBUTTON,
     0},
    {SXH_CLASS_BUTTON, IDC_SAMPLE_RADIO2, "Radio &2", 14, 85, 80, 10, kChild | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_STATIC, IDC_SAMPLE_TEXT, "Static te&xt", 7, 110, 96, 8, kChild | WS_GROUP | SS_LEFT, 0},
    {SXH_CLASS_STATIC, IDC_SAMPLE_ICON, "#9002", 7, 124, 21, 20, kChild | SS_ICON, 0},
    {SXH_CLASS_STATIC, IDC_SAMPLE_BITMAP, "#9001", 35, 124, 24, 24, kChild | SS_BITMAP, 0},
    {SXH_CLASS_STATIC, IDC_SAMPLE_FRAME, "", 66, 124, 37, 24, kChild | SS_ETCHEDFRAME, 0},
    {SXH_CLASS_STATIC, IDC_SAMPLE_LINE, "", 7, 154, 96, 2, kChild | SS_ETCHEDHORZ, 0},
    {SXH_CLASS_STATIC, IDC_SAMPLE_PLACEHOLDER, "", 7, 160, 96, 40, WS_CHILD | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SAMPLE_EDIT, "", 110, 7, 100, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_EDIT, IDC_SAMPLE_READONLY, "Read only", 110, 23, 100, 12, kTab | WS_BORDER | ES_READONLY, 0},
    {SXH_CLASS_EDIT, IDC_SAMPLE_PASSWORD, "", 110, 39, 100, 12,
     kTab | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_EDIT, IDC_SAMPLE_NUMBER, "0", 110, 55, 100, 12, kTab | WS_BORDER | ES_NUMBER, 0},
    {SXH_CLASS_UPDOWN, IDC_SAMPLE_SPIN, "", 200, 55, 10, 12,
     kChild | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0},
    {SXH_CLASS_EDIT, IDC_SAMPLE_RIGHT, "12345", 110, 71, 100, 12, kTab | WS_BORDER | ES_RIGHT, 0},
    {SXH_CLASS_EDIT, IDC_SAMPLE_MULTILINE, "First line\r\nSecond line", 110, 87, 100, 40,
     kTab | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0},
    {SXH_CLASS_COMBOBOX, IDC_SAMPLE_COMBO, "", 110, 131, 100, 60,
     kTab | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0},
    {SXH_CLASS_COMBOBOXEX, IDC_SAMPLE_COMBOEX, "", 110, 149, 100, 60, kTab | WS_VSCROLL | CBS_DROPDOWNLIST,
     0},
    {SXH_CLASS_PROGRESS, IDC_SAMPLE_PROGRESS, "", 110, 167, 100, 10, kChild | WS_BORDER, 0},
    {SXH_CLASS_LISTBOX, IDC_SAMPLE_LIST, "", 217, 7, 96, 40, kTab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0},
    {SXH_CLASS_LISTVIEW, IDC_SAMPLE_LISTVIEW, "", 217, 51, 96, 50,
     kTab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0},
    {SXH_CLASS_TRACKBAR, IDC_SAMPLE_SLIDER, "", 217, 105, 96, 15, kTab | TBS_HORZ | TBS_NOTICKS, 0},
    {SXH_CLASS_SCROLLBAR, IDC_SAMPLE_HSCROLL, "", 217, 124, 96, 10, kChild | SBS_HORZ, 0},
    {SXH_CLASS_STATIC, IDC_SAMPLE_VALUE, "Value", 217, 140, 80, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_SCROLLBAR, IDC_SAMPLE_VSCROLL, "", 303, 137, 10, 45, kChild | SBS_VERT, 0},
    {SXH_CLASS_BUTTON, 1, "OK", 217, 189, 45, 14, kTab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
    {SXH_CLASS_BUTTON, 2, "Cancel", 268, 189, 45, 14, kTab | BS_PUSHBUTTON, 0},
};

// Both pages give their text the same id, which is allowed because ids need only be unique within
// one dialog.
const SXH_DLGITEM kPage1Items[] = {
    {SXH_CLASS_STATIC, IDC_SAMPLE_PAGE_TEXT, "First page of the sample wizard.", 7, 7, 166, 8,
     kChild | SS_LEFT, 0},
    {SXH_CLASS_EDIT, IDC_SAMPLE_PAGE_EDIT, "", 7, 22, 100, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
};

const SXH_DLGITEM kPage2Items[] = {
    {SXH_CLASS_STATIC, IDC_SAMPLE_PAGE_TEXT, "Second page of the sample wizard.", 7, 7, 166, 8,
     kChild | SS_LEFT, 0},
    {SXH_CLASS_BUTTON, IDC_SAMPLE_PAGE_CHECK, "&Done", 7, 22, 80, 10, kTab | BS_AUTOCHECKBOX, 0},
};

// Laid out from 0,0 with no margin to fit the 70 by 30 template; Hex opens a radio group and holds
// its one tab stop, and Dec joins that group.
const SXH_DLGITEM kChildItems[] = {
    {SXH_CLASS_EDIT, IDC_SAMPLE_CHILD_EDIT, "", 0, 0, 60, 12, kTab | WS_BORDER | ES_AUTOHSCROLL, 0},
    {SXH_CLASS_BUTTON, IDC_SAMPLE_CHILD_HEX, "Hex", 0, 16, 30, 10, kTab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {SXH_CLASS_BUTTON, IDC_SAMPLE_CHILD_DEC, "Dec", 34, 16, 30, 10, kChild | BS_AUTORADIOBUTTON, 0},
};

// Gives the array's length as an int from its type, so the counts in the templates below follow
// the arrays.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N])
{
    return int(N);
}

// A 24 x 24 picture: a white field (the colour a transparent copy leaves out) around a red
// square with a blue diagonal.
void PaintSampleBitmap(DWORD* px, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            DWORD c = 0xFFFFFF;
            // For w = h = 24 the square covers x and y from 4 to 19, sixteen pixels a side; the
            // diagonal is drawn only where x equals y, from 4,4 to 19,19.
            if (x >= 4 && x < w - 4 && y >= 4 && y < h - 4)
                c = (x == y) ? 0x0000FF : 0xFF0000;
            // Pixels are row-major with a stride of w, so px must hold w * h values.
            px[y * w + x] = c;
        }
}

// A 32 x 32 icon: a green disc on a transparent ground.
void PaintSampleIcon(DWORD* px, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // dx and dy are twice the offset from the picture's centre to the pixel's centre,
            // which keeps the maths in integers: with w = 32, x = 0 gives dx = -31 and x = 16
            // gives 1.
            int dx = 2 * x + 1 - w, dy = 2 * y + 1 - h;
            // Comparing with w * w makes the radius w / 2. Pixel 16,0 gives 1 + 961 = 962, which
            // is inside, so the disc touches each edge. Corner 0,0 gives 1922 and stays
            // transparent. The top byte is FF inside the disc and 0 outside.
            px[y * w + x] = (dx * dx + dy * dy <= w * w) ? 0xFF20A040u : 0x00000000u;
        }
}

// F1, taken as a virtual key, sends the Push button's command id; FNOINVERT keeps any top-level
// menu from being highlighted when it fires.
const ACCEL kSampleAccel[] = {
    {FVIRTKEY | FNOINVERT, VK_F1, IDC_SAMPLE_PUSH},
};
} // namespace

// 320 by 210: the right column ends at 217 + 96 = 313, and the OK and Cancel row ends at 189 + 14
// = 203.
const SXH_DLGTEMPLATE g_dlgControlSample = {IDD_CONTROL_SAMPLE,
                                            "Control Sample",
                                            0,
                                            0,
                                            320,
                                            210,
                                            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT |
                                                DS_CENTER,
                                            0,
                                            "MS Sans Serif",
                                            8,
                                            kSampleItems,
                                            Count(kSampleItems),
                                            NULL};

// WS_CHILD with DS_CONTROL builds the page to sit inside another window, with its controls joining
// that window's Tab order.
const SXH_DLGTEMPLATE g_dlgSamplePage1 = {IDD_SAMPLE_PAGE1,
                                          "Page One",
                                          0,
                                          0,
                                          180,
                                          60,
                                          WS_CHILD | WS_CAPTION | DS_SETFONT | DS_CONTROL,
                                          0,
                                          "MS Sans Serif",
                                          8,
                                          kPage1Items,
                                          Count(kPage1Items),
                                          NULL};

const SXH_DLGTEMPLATE g_dlgSamplePage2 = {IDD_SAMPLE_PAGE2,
                                          "Page Two",
                                          0,
                                          0,
                                          180,
                                          60,
                                          WS_CHILD | WS_CAPTION | DS_SETFONT | DS_CONTROL,
                                          0,
                                          "MS Sans Serif",
                                          8,
                                          kPage2Items,
                                          Count(kPage2Items),
                                          NULL};

// No caption and no WS_VISIBLE, so the editor is created hidden and its controls sit flush with
// its top-left corner.
const SXH_DLGTEMPLATE g_dlgSampleChild = {IDD_SAMPLE_CHILD,
                                          "",
                                          0,
                                          0,
                                          70,
                                          30,
                                          WS_CHILD | DS_SETFONT | DS_CONTROL,
                                          0,
                                          "MS Sans Serif",
                                          8,
                                          kChildItems,
                                          Count(kChildItems),
                                          NULL};

// PaintSampleBitmap measures its 4-pixel white margin against these sizes.
const SXH_BITMAPRES g_bmpSample = {IDB_SAMPLE, 24, 24, NULL, PaintSampleBitmap};
const SXH_ICONRES g_icoSample = {IDI_SAMPLE, 32, 32, NULL, PaintSampleIcon};
// Counts the table with sizeof, because Count only takes dialog item arrays.
const SXH_ACCELRES g_accSample = {IDR_SAMPLE_ACCEL, kSampleAccel,
                                  int(sizeof(kSampleAccel) / sizeof(kSampleAccel[0]))};
