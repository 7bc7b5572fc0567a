// Drawing into memory DCs with GDI's pixel rules, and a window that paints itself.
#include <gtest/gtest.h>

#include <type_traits>

#include "SampleDialog.h"
#include "SxhTestDriver.h"

// Typed GDI handles are GDI objects, as on Windows.
static_assert(std::is_convertible_v<HBITMAP, HGDIOBJ> && std::is_convertible_v<HFONT, HGDIOBJ> &&
              std::is_convertible_v<HPEN, HGDIOBJ> && std::is_convertible_v<HBRUSH, HGDIOBJ> &&
              std::is_convertible_v<HRGN, HGDIOBJ>);

namespace
{
const COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 200, 0), kBlack = RGB(0, 0, 0), kYellow = RGB(255, 255, 0);

// A memory DC with its own bitmap, filled with one colour.
struct Canvas
{
    // The DC is made compatible with the screen (a NULL DC), and a w x h bitmap compatible with it
    // is selected and filled. The bitmap that was selected before is kept in `old`, so the
    // destructor can put it back.
    Canvas(int w, int h, COLORREF fill)
    {
        dc.CreateCompatibleDC(NULL);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bmp);
        RECT r{0, 0, w, h};
        dc.FillSolidRect(&r, fill);
    }
    // The destructor body runs before the members are destroyed, in the order old, bmp, dc.
    // Reselecting `old` here means `bmp` is no longer selected in `dc` when it is deleted.
    ~Canvas() { dc.SelectObject(old); }
    // Counts the pixels that equal c exactly, reading each one with GetPixel over the top-left w x
    // h area. The size is passed in, not stored, so callers must stay inside the bitmap; pixels
    // outside read CLR_INVALID and never match a real colour.
    int Count(COLORREF c, int w, int h) const
    {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += dc.GetPixel(x, y) == c;
        return n;
    }
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
};

// A static subclassed with its own painting, as the graph controls are.
class CPaintedStatic : public CWnd
{
public:
    // Incremented on each WM_PAINT handled, so the test can show that painting really went through
    // this handler.
    int paints = 0;

protected:
    // Fills the client area black and draws a one-pixel yellow line across the middle row. The
    // test reads (1,1) as black and the centre pixel as yellow.
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        ++paints;
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, kBlack);
        CPen pen(PS_SOLID, 1, kYellow);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(0, r.Height() / 2);
        dc.LineTo(r.Width(), r.Height() / 2);
        // Restores the previous pen before `pen` goes out of scope, so the DC is not left holding
        // a destroyed pen.
        dc.SelectObject(old);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedStatic, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()
} // namespace

TEST(Gdi, TransparentBltLeavesTheTransparentColoursPixelsUntouched)
{
    // The sample picture: white field, red square, blue diagonal.
    CBitmap picture;
    ASSERT_TRUE(picture.LoadBitmap(IDB_SAMPLE));
    BITMAP bm{};
    picture.GetBitmap(&bm);
    // The width is checked because every loop and blit below assumes a 24 x 24 source.
    ASSERT_EQ(bm.bmWidth, 24);
    CDC src;
    src.CreateCompatibleDC(NULL);
    CBitmap* oldSrc = src.SelectObject(&picture);

    // The 30 x 30 green field leaves a 3-pixel green border around the 24 x 24 blit, so spill
    // outside the target area would show.
    Canvas dst(30, 30, kGreen);
    ASSERT_TRUE(dst.dc.TransparentBlt(3, 3, 24, 24, &src, 0, 0, 24, 24, kWhite));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
        {
            // Works out the expected colour of each destination pixel. Pixels outside the blit
            // area count as white, so they must stay green. Inside, white source pixels leave the
            // green, and every other colour is copied. For example, (0,0) maps to source (-3,-3),
            // which is outside, so it expects green; (3,3) maps to source (0,0).
            int sx = x - 3, sy = y - 3;
            bool inside = sx >= 0 && sy >= 0 && sx < 24 && sy < 24;
            COLORREF s = inside ? src.GetPixel(sx, sy) : kWhite;
            COLORREF expect = s == kWhite ? kGreen : s;
            ASSERT_EQ(dst.dc.GetPixel(x, y), expect) << x << "," << y;
        }
    // A plain copy takes the white too.
    Canvas copy(24, 24, kGreen);
    copy.dc.BitBlt(0, 0, 24, 24, &src, 0, 0, SRCCOPY);
    // With no transparency, the white pixels are copied as well: 24*24 - 16*16 = 576 - 256 = 320
    // white pixels are expected.
    EXPECT_EQ(copy.Count(kWhite, 24, 24), 24 * 24 - 16 * 16);
    src.SelectObject(oldSrc);
}

TEST(Gdi, LinesRectanglesAndFillsFollowGdisPixelRules)
{
    Canvas c(20, 20, kWhite);
    CPen red(PS_SOLID, 1, kRed);
    CPen* old = c.dc.SelectObject(&red);
    c.dc.MoveTo(2, 5);
    c.dc.LineTo(12, 5); // the end point stays undrawn
    EXPECT_EQ(c.dc.GetPixel(2, 5), kRed);
    EXPECT_EQ(c.dc.GetPixel(11, 5), kRed);
    EXPECT_EQ(c.dc.GetPixel(12, 5), kWhite);
    // Ten red pixels: x from 2 to 11 on row 5. The end point at x 12 is excluded.
    EXPECT_EQ(c.Count(kRed, 20, 20), 10);

    // The shared vertex (5,14) is drawn, because the first segment's end is the second segment's
    // start. The last point (10,19) is left out by the same end-point rule.
    POINT pts[] = {{0, 19}, {5, 14}, {10, 19}};
    c.dc.Polyline(pts, 3);
    EXPECT_EQ(c.dc.GetPixel(5, 14), kRed);
    EXPECT_EQ(c.dc.GetPixel(10, 19), kWhite);

    // A hollow brush leaves the inside; the outline runs on the outermost pixels.
    Canvas r(20, 20, kWhite);
    CPen blue(PS_SOLID, 1, kBlue);
    r.dc.SelectObject(&blue);
    r.dc.SelectStockObject(NULL_BRUSH);
    // The right and bottom edges are exclusive, so the outline covers x 2..7 and y 2..5. That is
    // why (7,5) is blue and (8,6) is white.
    r.dc.Rectangle(2, 2, 8, 6);
    EXPECT_EQ(r.dc.GetPixel(2, 2), kBlue);
    EXPECT_EQ(r.dc.GetPixel(7, 5), kBlue);
    EXPECT_EQ(r.dc.GetPixel(8, 6), kWhite);
    EXPECT_EQ(r.dc.GetPixel(4, 4), kWhite);
    // 2*6 + 2*2 = 16: the top and bottom rows of 6 pixels each, plus the two inner pixels (rows 3
    // and 4) of the left and right columns.
    EXPECT_EQ(r.Count(kBlue, 20, 20), 2 * 6 + 2 * 2);

    CBrush green(kGreen);
    RECT fill{10, 10, 13, 12};
    r.dc.FillRect(&fill, &green);
    // The right and bottom edges are excluded: x 10..12 times y 10..11 gives 3 x 2 = 6 green
    // pixels.
    EXPECT_EQ(r.Count(kGreen, 20, 20), 6);
    c.dc.SelectObject(old);

    // A pixel outside answers CLR_INVALID.
    EXPECT_EQ(r.dc.GetPixel(20, 0), CLR_INVALID);
}

TEST(Gdi, StretchBltScalesAndASelectedBitmapOutlivesItsDeletion)
{
    Canvas src(2, 1, kRed);
    src.dc.SetPixel(1, 0, kBlue);
    Canvas dst(4, 2, kWhite);
    // COLORONCOLOR drops or repeats pixels without blending, so every destination pixel is an
    // exact source colour.
    dst.dc.SetStretchBltMode(COLORONCOLOR);
    // A 2 x 1 source stretched to 4 x 2 doubles each pixel both ways: destination x 0-1 come from
    // red source x 0, and x 2-3 from blue source x 1, on both rows.
    ASSERT_TRUE(dst.dc.StretchBlt(0, 0, 4, 2, &src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(dst.dc.GetPixel(1, 1), kRed);
    EXPECT_EQ(dst.dc.GetPixel(2, 0), kBlue);
    EXPECT_EQ(dst.dc.GetPixel(3, 1), kBlue);

    // Deleting a bitmap that a DC still holds waits until it is let go.
    CDC dc;
    dc.CreateCompatibleDC(NULL);
    HBITMAP h = ::CreateCompatibleBitmap(NULL, 4, 4);
    HGDIOBJ prev = ::SelectObject(dc.m_hDC, HGDIOBJ(h));
    // DeleteObject succeeds even though the bitmap is still selected, yet the DC can go on drawing
    // into it.
    EXPECT_TRUE(::DeleteObject(HGDIOBJ(h)));
    EXPECT_NE(dc.SetPixel(1, 1, kRed), CLR_INVALID);
    EXPECT_EQ(dc.GetPixel(1, 1), kRed);
    ::SelectObject(dc.m_hDC, prev);
    // Under Win32, GetObjectType returns 0 for a handle that is no longer a GDI object. So the
    // deferred delete happens once the bitmap is deselected.
    EXPECT_EQ(GetObjectType(HGDIOBJ(h)), 0u);
}

TEST(Gdi, TextIsMeasuredAndDrawnInItsFont)
{
    Canvas c(200, 60, kWhite);
    CFont big, small;
    // Under Win32, a negative height asks for a character height of 24, not a cell height.
    big.CreateFont(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH, "MS UI Gothic");
    // CreatePointFont takes tenths of a point, so 80 requests 8 points.
    small.CreatePointFont(80, "MS Sans Serif");
    CFont* old = c.dc.SelectObject(&small);
    CSize s8 = c.dc.GetTextExtent("Sample");
    c.dc.SelectObject(&big);
    CSize s24 = c.dc.GetTextExtent("Sample");
    EXPECT_GT(s24.cx, s8.cx);
    EXPECT_GT(s24.cy, s8.cy);
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT only measures. It writes the size of the two lines, in the big font that is
    // still selected, into `calc`, and draws nothing.
    c.dc.DrawText("one\ntwo", -1, &calc, DT_CALCRECT);
    EXPECT_GE(calc.bottom, 2 * s24.cy - 2); // a line feed breaks the line
    c.dc.SetTextColor(kBlue);
    c.dc.SetBkMode(TRANSPARENT);
    RECT box{0, 0, 200, 60};
    // The ampersand is a prefix marker, so it is not drawn and the G after it is underlined. The
    // text is centred in the canvas.
    c.dc.DrawText("&Go", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Pixels of exact blue and of RGB(0,0,254) are both counted as ink.
    EXPECT_GT(c.Count(kBlue, 200, 60) + c.Count(RGB(0, 0, 254), 200, 60), 0);
    c.dc.SelectObject(old);
    // Checks the face names that SxhSubstituteFontFace returns for two requested faces.
    EXPECT_EQ(SxhSubstituteFontFace("FixedSys"), "DejaVu Sans Mono");
    EXPECT_EQ(SxhSubstituteFontFace("MS Sans Serif"), "Liberation Sans");
}

TEST(Gdi, AWindowThatPaintsItselfShowsItsPicture)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    CPaintedStatic painted;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  // Subclassing attaches `painted` to the frame control, so its message map, and
                  // therefore OnPaint, handles that window.
                  ASSERT_TRUE(painted.SubclassDlgItem(IDC_SAMPLE_FRAME, &dlg));
                  // Rendering the window into a bitmap must run its painting, which is why
                  // `paints` is expected to have risen.
                  HBITMAP shot = SxhRenderWindowToBitmap(painted.m_hWnd);
                  ASSERT_NE(shot, nullptr);
                  EXPECT_GT(painted.paints, 0);
                  CDC dc;
                  dc.CreateCompatibleDC(NULL);
                  HGDIOBJ prev = ::SelectObject(dc.m_hDC, HGDIOBJ(shot));
                  CRect r;
                  painted.GetClientRect(&r);
                  EXPECT_EQ(dc.GetPixel(1, 1), kBlack);
                  EXPECT_EQ(dc.GetPixel(r.Width() / 2, r.Height() / 2), kYellow);
                  ::SelectObject(dc.m_hDC, prev);
                  ::DeleteObject(HGDIOBJ(shot));
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    // Once the dialog is gone, the subclassing object is left without a window handle.
    EXPECT_EQ(painted.m_hWnd, (HWND)NULL);
}
