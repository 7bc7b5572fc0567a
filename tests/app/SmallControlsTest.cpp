// The bitmap picture, the scroll-position text and the data scroll bars on the control sample.
#include <gtest/gtest.h>

#include "CBitmapDraw.h"
#include "CByteDataScrollBar.h"
#include "CDC.h"
#include "CDialog.h"
#include "CLEDScrollBar.h"
#include "CScrollText.h"
#include "SxhTestDriver.h"
#include "resource.h"

namespace
{
// Runs the control sample and hands step the dialog inside its loop.
void RunSample(std::function<void(CDialog&, SxhTestDriver&)> step)
{
    // The driver lives only for this call, so the rule set here is gone before the next sample
    // runs.
    SxhTestDriver d;
    CDialog dlg(IDD_CONTROL_SAMPLE);
    // step runs inside the modal loop; EndDialog(IDOK) afterwards ends the loop whatever step did.
    d.OnModal(IDD_CONTROL_SAMPLE, [&](CDialog& shown) {
        step(shown, d);
        shown.EndDialog(IDOK);
    });
    // IDOK coming back shows the dialog ran and ended through the rule rather than some other way.
    EXPECT_EQ(d.RunModal(dlg, 10000), IDOK);
    EXPECT_TRUE(d.Failures().empty());
}

// Renders a window into a bitmap and selects it into a memory DC so single pixels can be read with
// At.
struct Shot
{
    explicit Shot(HWND h) : bmp(SxhRenderWindowToBitmap(h))
    {
        dc.CreateCompatibleDC(NULL);
        prev = ::SelectObject(dc.m_hDC, HGDIOBJ(bmp));
    }
    // The earlier object goes back into the DC before the bitmap is deleted, since GDI will not
    // delete a bitmap still selected into a DC.
    ~Shot()
    {
        ::SelectObject(dc.m_hDC, prev);
        ::DeleteObject(HGDIOBJ(bmp));
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
    HBITMAP bmp;
    CDC dc;
    HGDIOBJ prev = NULL;
};
} // namespace

TEST(SmallControls, ScrollTextFollowsOnlyAScrollBarJustBeforeIt)
{
    RunSample([](CDialog& dlg, SxhTestDriver& d) {
        // IDC_SAMPLE_TEXT follows a radio button, not a scroll bar, so its text must stay as it
        // is.
        CScrollText value, notAfterBar;
        ASSERT_TRUE(value.SubclassDlgItem(IDC_SAMPLE_VALUE, &dlg));
        ASSERT_TRUE(notAfterBar.SubclassDlgItem(IDC_SAMPLE_TEXT, &dlg));
        CScrollBar* bar = static_cast<CScrollBar*>(dlg.GetDlgItem(IDC_SAMPLE_HSCROLL));
        bar->SetScrollRange(0, 100);
        bar->SetScrollPos(42);
        // The text follows the bar on ticks, not at once, so messages are pumped until it shows 42
        // or 3000 passes.
        EXPECT_TRUE(d.PumpUntil([&] { return d.GetText(dlg, IDC_SAMPLE_VALUE) == "42"; }, 3000));
        // Going back to 0 checks the lower end of the range too.
        bar->SetScrollPos(0);
        EXPECT_TRUE(d.PumpUntil([&] { return d.GetText(dlg, IDC_SAMPLE_VALUE) == "0"; }, 3000));
        // Several ticks have passed; the text after a radio button keeps its own.
        EXPECT_EQ(d.GetText(dlg, IDC_SAMPLE_TEXT), "Static te&xt");
    });
}

TEST(SmallControls, StepRuleMovesWithinTheRange)
{
    // The range and starting position, the scroll code and thumb position, whether
    // StepScrollPosition reports a move, and the position it should give.
    struct Case
    {
        int min, max, pos;
        UINT code, thumb;
        BOOL moves;
        int expect;
    };
    // Moves clamp to the range: in 0..100 a page is 10, so 50 goes to 60 and 95 stops at 100; from
    // 15 in 10..100 a page left stops at the minimum 10.
    const Case cases[] = {
        {0, 5, 3, SB_PAGERIGHT, 0, TRUE, 4},     // a range of 5 has a page of 1
        {0, 5, 3, SB_PAGELEFT, 0, TRUE, 2},
        {0, 100, 50, SB_PAGERIGHT, 0, TRUE, 60}, // a tenth of the range
        {0, 100, 95, SB_PAGERIGHT, 0, TRUE, 100},
        {10, 100, 15, SB_PAGELEFT, 0, TRUE, 10},
        {0, 100, 50, SB_LINELEFT, 0, TRUE, 49},
        {0, 100, 0, SB_LINELEFT, 0, TRUE, 0},
        {0, 100, 100, SB_LINERIGHT, 0, TRUE, 100},
        {0, 100, 50, SB_LEFT, 0, TRUE, 0},
        {0, 100, 50, SB_RIGHT, 0, TRUE, 100},
        {0, 100, 50, SB_THUMBTRACK, 77, TRUE, 77},
        {0, 100, 50, SB_THUMBPOSITION, 12, TRUE, 12},
        {0, 100, 50, SB_ENDSCROLL, 0, FALSE, 0},
    };
    RunSample([&](CDialog& dlg, SxhTestDriver&) {
        CScrollBar* bar = static_cast<CScrollBar*>(dlg.GetDlgItem(IDC_SAMPLE_HSCROLL));
        for (const Case& c : cases)
        {
            bar->SetScrollRange(c.min, c.max);
            bar->SetScrollPos(c.pos);
            // -1 shows up in the failure message if the call never writes pos.
            int pos = -1;
            EXPECT_EQ(StepScrollPosition(bar, c.code, c.thumb, &pos), c.moves) << c.code << " at " << c.pos;
            // SB_ENDSCROLL reports no move, so its pos is not checked.
            if (c.moves)
            {
                EXPECT_EQ(pos, c.expect) << c.code << " at " << c.pos << " in " << c.min << ".." << c.max;
            }
        }
    });
}

TEST(SmallControls, DataBarsCarryThePositionIntoTheirVariable)
{
    RunSample([](CDialog& dlg, SxhTestDriver&) {
        CByteDataScrollBar gain;
        ASSERT_TRUE(gain.SubclassDlgItem(IDC_SAMPLE_HSCROLL, &dlg));
        gain.SetScrollRange(0, 1000);
        BYTE value = 20, other = 99;
        // Attaching sets the bar to the bound variable's value, 20.
        gain.AttachData(&value);
        EXPECT_EQ(gain.GetScrollPos(), 20);
        gain.AttachData(NULL); // keeps the binding
        // 300 fits the range 0..1000 but not a BYTE: the variable keeps 300 & 0xFF, which is 44.
        ScrollDataBar(&gain, SB_THUMBTRACK, 300);
        EXPECT_EQ(gain.GetScrollPos(), 300);
        EXPECT_EQ(value, BYTE(300 & 0xFF));
        ScrollDataBar(&gain, SB_ENDSCROLL, 0);
        EXPECT_EQ(value, BYTE(300 & 0xFF));
        // other was never bound, so it must keep 99.
        EXPECT_EQ(other, 99);

        CLEDScrollBar led;
        ASSERT_TRUE(led.SubclassDlgItem(IDC_SAMPLE_VSCROLL, &dlg));
        led.SetScrollRange(0, 70000);
        // Setting data with nothing bound must simply do nothing.
        led.SetData(5); // nothing bound yet
        WORD level = 8191;
        led.AttachData(&level);
        EXPECT_EQ(led.GetScrollPos(), 8191);
        // A page on 0..70000 is 7000, so 8191 becomes 15191.
        ScrollDataBar(&led, SB_PAGERIGHT, 0);
        EXPECT_EQ(level, WORD(8191 + 7000));
        ScrollDataBar(&led, SB_RIGHT, 0);
        // SB_RIGHT moves to 70000, of which the WORD keeps the low 16 bits, 4464.
        EXPECT_EQ(level, WORD(70000 & 0xFFFF));
    });
}

TEST(SmallControls, BitmapDrawLeavesTheWhiteOfItsPictureOut)
{
    RunSample([](CDialog& dlg, SxhTestDriver&) {
        CBitmapDraw picture;
        picture.m_nBitmapId = IDB_SAMPLE;
        ASSERT_TRUE(picture.SubclassDlgItem(IDC_SAMPLE_PLACEHOLDER, &dlg));
        picture.ShowWindow(SW_SHOW);
        // The shot is taken after the control is shown, from what it draws into the bitmap.
        Shot shot(picture.m_hWnd);
        // The sample: white field, red square from (4, 4), blue diagonal.
        EXPECT_EQ(shot.At(5, 6), RGB(255, 0, 0));
        EXPECT_EQ(shot.At(6, 6), RGB(0, 0, 255));
        // The white of the picture is left out, so the pixel at (1, 1) must not be white.
        EXPECT_NE(shot.At(1, 1), RGB(255, 255, 255)) << "the white ground is transparent";
        // Two points of the ground must match, showing the same background underneath both.
        EXPECT_EQ(shot.At(1, 1), shot.At(40, 40)) << "the ground shows the control's own background";
    });
}
