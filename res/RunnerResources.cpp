// The enlarged graph view and the adjustment runner with its picture.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Items built from this show when the dialog opens; the picture item below uses bare WS_CHILD
// instead, so it starts hidden.
const DWORD kChild = WS_CHILD | WS_VISIBLE;

// The graph runs down to 7 + 205 = 212 and the strip under it from 216 to 229, both 274 wide,
// leaving a 7-unit margin inside the 288 by 237 template.
const SXH_DLGITEM kGraphViewItems[] = {
    {SXH_CLASS_STATIC, IDC_GRAPH_VIEW_GRAPH, "", 7, 7, 274, 205, kChild, 0},
    {SXH_CLASS_STATIC, IDC_GRAPH_VIEW_STRIP, "", 7, 216, 274, 13, kChild, 0},
};

// The picture is 28 by 28 at 10,10, and the text begins at 44, past the picture's right edge at
// 38.
const SXH_DLGITEM kAdjustmentItems[] = {
    {SXH_CLASS_STATIC, IDC_ADJUSTMENT_TEXT, "", 44, 10, 170, 40, kChild, 0},
    {SXH_CLASS_STATIC, IDC_ADJUSTMENT_PICTURE, "", 10, 10, 28, 28, WS_CHILD, 0},
};

// Takes the array by reference so N comes from its type; the template's count follows the array
// when items are added, and a plain pointer will not compile.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// A 48 x 48 picture on white (left out when drawn): a grey scanner body with a sheet entering it.
void PaintAdjustmentPicture(DWORD* px, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            DWORD c = 0xFFFFFF;
            // Only the body's width follows w. With w = 48 the body spans columns 4 to 43 and rows
            // 24 to 39. The sheet is fixed at columns 14 to 33 and rows 8 to 23, outlined on its
            // sides and top only, so its last row meets the body's top border.
            if (y >= 24 && y < 40 && x >= 4 && x < w - 4)
                c = (y == 24 || y == 39 || x == 4 || x == w - 5) ? 0x000000 : 0x808080;
            else if (y >= 8 && y < 24 && x >= 14 && x < 34)
                c = (x == 14 || x == 33 || y == 8) ? 0x000080 : 0xC0C0FF;
            px[y * w + x] = c;
        }
}
} // namespace

// Runs with the template's own font.
const SXH_DLGTEMPLATE g_dlgGraphViewEasy = {IDD_GRAPH_VIEW_EASY, "", 0, 0, 288, 237,
                                            WS_POPUP | WS_BORDER | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
                                            "MS Sans Serif", 14, kGraphViewItems, Count(kGraphViewItems), NULL};

const SXH_DLGTEMPLATE g_dlgAdjustment = {IDD_ADJUSTMENT, "Adjustment", 0, 0, 222, 58,
                                         WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
                                         "MS Sans Serif", 8, kAdjustmentItems, Count(kAdjustmentItems), NULL};

const SXH_BITMAPRES g_bmpAdjustmentPicture = {IDB_ADJUSTMENT_PICTURE, 48, 48, NULL, PaintAdjustmentPicture};
