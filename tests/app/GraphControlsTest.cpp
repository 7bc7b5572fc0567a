// The line graph, read back from the window's rendered picture.
#include <gtest/gtest.h>

#include <atomic>

#include "CDC.h"
#include "CDialog.h"
#include "CDrawGraph.h"
#include "CGraphViewEasy.h"
#include "SxhTestDriver.h"
#include "Windows.h"
#include "resource.h"

namespace
{
const COLORREF kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255);
const COLORREF kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// Renders the window once into a bitmap and selects it into a memory DC so GetPixel can read it.
// The destructor selects the previous object back first, because GDI does not delete a bitmap that
// is still selected into a DC.
struct Shot
{
    explicit Shot(HWND h) : bmp(SxhRenderWindowToBitmap(h))
    {
        dc.CreateCompatibleDC(NULL);
        prev = ::SelectObject(dc.m_hDC, HGDIOBJ(bmp));
    }
    ~Shot()
    {
        ::SelectObject(dc.m_hDC, prev);
        ::DeleteObject(HGDIOBJ(bmp));
    }
    COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
    // Counts pixels of colour c in row y over the half-open span [from, to), so CountRow(0,
    // kYellow, 0, 199) looks at columns 0 to 198.
    int CountRow(int y, COLORREF c, int from, int to) const
    {
        int n = 0;
        for (int x = from; x < to; ++x)
            n += At(x, y) == c;
        return n;
    }
    HBITMAP bmp;
    CDC dc;
    HGDIOBJ prev = NULL;
};

// Each value goes in through the CUIntArray base, pattern after pattern: Series({60, 20, 70}, 49)
// gives 147 values.
CSumBuf Series(std::initializer_list<UINT> pattern, int repeats)
{
    CSumBuf s;
    for (int i = 0; i < repeats; ++i)
        for (UINT v : pattern)
            s.CUIntArray::Add(v);
    return s;
}

// Runs the control sample with a graph of cx x cy pixels on its placeholder static.
void RunGraph(int cx, int cy, std::function<void(CDrawGraph&, CDialog&, SxhTestDriver&)> step)
{
    // The step runs inside the sample dialog's modal loop. A failing ASSERT leaves the handler
    // before EndDialog, and then the IDOK check below fails as well.
    SxhTestDriver d;
    CDialog dlg(IDD_CONTROL_SAMPLE);
    CDrawGraph graph;
    d.OnModal(IDD_CONTROL_SAMPLE, [&](CDialog& shown) {
        ASSERT_TRUE(graph.SubclassDlgItem(IDC_SAMPLE_PLACEHOLDER, &shown));
        graph.ShowWindow(SW_SHOW);
        // The client size is asserted after the move so that every row and column in the tests
        // maps to the size asked for.
        graph.CreateBackBuffer(); // at the template's size; the move below makes a new one
        graph.MoveWindow(0, 0, cx, cy);
        CRect rc;
        graph.GetClientRect(&rc);
        ASSERT_EQ(rc.Width(), cx);
        ASSERT_EQ(rc.Height(), cy);
        step(graph, shown, d);
        shown.EndDialog(IDOK);
    });
    EXPECT_EQ(d.RunModal(dlg, 20000), IDOK);
    EXPECT_TRUE(d.Failures().empty());
}
} // namespace

TEST(GraphControls, FullRangeOnTheTopRowZeroOnTheBottomAndAShortLineStretched)
{
    RunGraph(400, 100, [](CDrawGraph& g, CDialog&, SxhTestDriver&) {
        g.m_nRange = 4096;
        // 400 points on 400 pixels with range 4096 and height 100: the value 4096 lands on row 0
        // and 0 lands on row 99. The spans leave out the columns around 199 and 200, where the
        // line drops between the halves.
        CSumBuf halves = Series({4096}, 200);
        halves.Append(Series({0}, 200));
        g.DrawData(halves, CSumBuf::RESIZE_MEAN, 0);
        Shot s(g.m_hWnd);
        EXPECT_EQ(s.CountRow(0, kYellow, 0, 199), 199) << "the first half stands at full range";
        EXPECT_EQ(s.CountRow(99, kYellow, 201, 399), 198) << "the second half at zero";
        EXPECT_EQ(s.CountRow(50, kYellow, 0, 199), 0);
        EXPECT_EQ(s.CountRow(50, kYellow, 201, 400), 0);

        // 2048 is half of 4096, so the line lies at row 99 - 50 = 49 across columns 0 to 398.
        g.DrawData(Series({2048}, 3), CSumBuf::RESIZE_MEAN, 0);
        Shot stretched(g.m_hWnd);
        EXPECT_EQ(stretched.CountRow(49, kYellow, 0, 399), 399) << "three points span the width";
    });
}

TEST(GraphControls, FrameHasOneGridLinePerDivisionAndAWhiteOutline)
{
    RunGraph(400, 100, [](CDrawGraph& g, CDialog&, SxhTestDriver&) {
        // By default 100 divisions on 400 pixels put a red line every 4 pixels: 99 inside the
        // frame, with the white outline at columns 0 and 399 and black between the lines.
        EXPECT_EQ(g.m_nDivision, 100);
        g.DrawFrame(0);
        g.Invalidate();
        Shot s(g.m_hWnd);
        EXPECT_EQ(s.CountRow(50, kRed, 0, 400), 99);
        EXPECT_EQ(s.At(0, 50), kWhite);
        EXPECT_EQ(s.At(399, 50), kWhite);
        EXPECT_EQ(s.CountRow(0, kWhite, 0, 400) + s.CountRow(0, kRed, 0, 400), 400);
        EXPECT_EQ(s.At(2, 50), RGB(0, 0, 0));

        // With 4 divisions the lines fall at 100, 200 and 300.
        g.m_nDivision = 4;
        g.DrawFrame(0);
        Shot four(g.m_hWnd);
        EXPECT_EQ(four.CountRow(50, kRed, 0, 400), 3);
        EXPECT_EQ(four.At(100, 50), kRed);
        EXPECT_EQ(four.At(300, 50), kRed);
    });
}

TEST(GraphControls, EachReduceTypeOnAKnownSeries)
{
    // 149 points onto a 50-pixel graph whose height equals the range: the first column takes two
    // points, every other one a triplet 60, 20, 70; value v lands on row 99 - v.
    struct Case
    {
        int type;
        std::vector<int> rows;
    };
    // Expected rows for each type: the first of a triplet, 60, gives row 39; the mean, 50, gives
    // 49; the maximum, 70, gives 29; the minimum, 20, gives 79; the envelope gives both 79 and 29.
    const Case cases[] = {
        {CSumBuf::RESIZE_FIRST, {39}},  {CSumBuf::RESIZE_MEAN, {49}}, {CSumBuf::RESIZE_MAX, {29}},
        {CSumBuf::RESIZE_MIN, {79}},    {CSumBuf::RESIZE_ENVELOPE, {79, 29}},
    };
    const int candidates[] = {39, 49, 29, 79};
    RunGraph(50, 100, [&](CDrawGraph& g, CDialog&, SxhTestDriver&) {
        g.m_nDivision = 1;
        g.m_nRange = 100;
        for (const Case& c : cases)
        {
            CSumBuf series = Series({60, 40}, 1);
            series.Append(Series({60, 20, 70}, 49));
            g.DrawData(series, c.type, 0);
            Shot s(g.m_hWnd);
            for (int row : candidates)
            {
                const bool expected = std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end();
                // Columns 5 to 44 keep clear of the first column, which holds two points, and of
                // the outline: 40 columns.
                const int n = s.CountRow(row, kYellow, 5, 45);
                if (c.rows.size() == 1)
                {
                    EXPECT_EQ(n, expected ? 40 : 0) << "type " << c.type << " row " << row;
                }
                else if (expected)
                {
                    // For the envelope only a floor is checked on its two rows; the other
                    // candidate rows are not checked.
                    EXPECT_GE(n, 15) << "type " << c.type << " row " << row;
                }
            }
        }
    });
}

TEST(GraphControls, ThreeLinesInTheirColoursAndOneAloneInYellow)
{
    RunGraph(100, 100, [](CDrawGraph& g, CDialog&, SxhTestDriver&) {
        g.m_nDivision = 1;
        g.m_nRange = 100;
        // With height and range both 100, 80, 50 and 20 land on rows 19, 49 and 79. Columns 1 to
        // 98 leave out the outline, which gives 98 pixels.
        g.DrawRGBData(Series({80}, 100), Series({50}, 100), Series({20}, 100), CSumBuf::RESIZE_MEAN);
        Shot s(g.m_hWnd);
        EXPECT_EQ(s.CountRow(19, kRed, 1, 99), 98);
        EXPECT_EQ(s.CountRow(49, kGreen, 1, 99), 98);
        EXPECT_EQ(s.CountRow(79, kBlue, 1, 99), 98);
        // m_Data keeps the first of the three series.
        EXPECT_EQ(g.m_Data.GetAt(0), 80u);

        // With the green and blue series empty, the red series is drawn alone in yellow.
        g.DrawRGBData(Series({80}, 100), CSumBuf(), CSumBuf(), CSumBuf::RESIZE_MEAN);
        Shot one(g.m_hWnd);
        EXPECT_EQ(one.CountRow(19, kYellow, 1, 99), 98);
        EXPECT_EQ(one.CountRow(19, kRed, 1, 99), 0);
    });
}

TEST(GraphControls, ZeroDivisorsSkipTheirStepInsteadOfFaulting)
{
    RunGraph(200, 100, [](CDrawGraph& g, CDialog&, SxhTestDriver&) {
        g.m_nRange = 0;
        g.DrawData(Series({50}, 10), CSumBuf::RESIZE_MEAN, 0);
        Shot noRange(g.m_hWnd);
        // With range 0 nothing is drawn on the top or bottom row.
        EXPECT_EQ(noRange.CountRow(0, kYellow, 0, 200) + noRange.CountRow(99, kYellow, 0, 200), 0);
        EXPECT_EQ(noRange.At(0, 50), kWhite) << "the frame is still drawn";

        g.m_nRange = 100;
        g.m_bMarker = TRUE; // cursor width 0
        g.m_nDivision = 2;  // labels asked for with a total of 0
        g.DrawData(Series({50}, 10), CSumBuf::RESIZE_MEAN, 5);
        g.m_bCursorMode = TRUE;
        g.InitRangeCursor();
        g.MoveRangeCursor(80);
        Shot s(g.m_hWnd);
        EXPECT_EQ(s.CountRow(49, kYellow, 1, 199), 0) << "the cursor's frame replaced the line";
    });
}

TEST(GraphControls, LabelsAndTheRangeCursorFollowTheirDataUnits)
{
    RunGraph(400, 100, [](CDrawGraph& g, CDialog&, SxhTestDriver&) {
        // A total of 40 over 400 pixels makes 10 pixels per data unit: a width of 8 becomes 80
        // pixels and a centre of 20 becomes 200.
        g.m_nDivision = 2;
        g.m_nTotal = 40;
        g.m_nCursorWidth = 8;
        g.m_nCursorCenter = 20;
        g.DrawFrame(5); // label lines every 50 pixels either side of the centre line at 200
        Shot labels(g.m_hWnd);
        for (int x : {50, 100, 150, 250, 300, 350})
        {
            int white = 0;
            // The line is dash-dot, so a column is only expected to hold more than 10 white
            // pixels, not all of rows 30 to 98.
            for (int y = 30; y < 99; ++y)
                white += labels.At(x, y) == kWhite;
            EXPECT_GT(white, 10) << "a dash-dot line at " << x;
        }

        g.InitRangeCursor();
        EXPECT_EQ(g.m_nCursorWidthPx, 80);
        EXPECT_EQ(g.m_nCursorCenterPx, 200);
        // A centre of 1000 is held so that the cursor stays inside: 400 - 40 = 360 pixels, which
        // is 36 units. A centre of 0 is held at 40 pixels, with the cursor's red edges at columns
        // 0 and 79.
        g.MoveRangeCursor(1000);
        EXPECT_EQ(g.m_nCursorCenterPx, 360);
        EXPECT_EQ(g.m_nCursorCenter, 36);
        g.MoveRangeCursor(0);
        EXPECT_EQ(g.m_nCursorCenterPx, 40);
        Shot cursor(g.m_hWnd);
        EXPECT_EQ(cursor.At(0, 50), kRed);
        EXPECT_EQ(cursor.At(79, 50), kRed);
    });
}

TEST(GraphControls, WorkersDrawWhileTheWindowRepaints)
{
    RunGraph(200, 100, [](CDrawGraph& g, CDialog&, SxhTestDriver& d) {
        g.m_nRange = 100;
        std::atomic<int> drawn{0};
        std::pair<CDrawGraph*, std::atomic<int>*> args(&g, &drawn);
        // The lambda captures nothing, so it converts to a thread procedure. args lives on this
        // frame until the loop below sees the thread end.
        HANDLE worker = CreateThread(
            NULL, 0,
            [](LPVOID p) -> DWORD {
                auto* a = static_cast<std::pair<CDrawGraph*, std::atomic<int>*>*>(p);
                for (int i = 0; i < 60; ++i)
                {
                    // Odd passes draw 20 and even passes draw 80; the last pass, i = 59, draws 20,
                    // which lands on row 79.
                    a->first->DrawData(Series({UINT(i % 2 ? 20 : 80)}, 50), CSumBuf::RESIZE_MEAN, 0);
                    ++*a->second;
                }
                return 0;
            },
            &args, 0, NULL);
        ASSERT_NE(worker, HANDLE(NULL));
        // Each pass takes a shot and pumps messages for 5 ms, so repaints run while the worker
        // draws.
        while (WaitForSingleObject(worker, 0) == WAIT_TIMEOUT)
        {
            Shot during(g.m_hWnd);
            d.PumpUntil([] { return false; }, 5);
        }
        CloseHandle(worker);
        EXPECT_EQ(drawn.load(), 60);
        Shot s(g.m_hWnd);
        EXPECT_EQ(s.CountRow(79, kYellow, 1, 199), 198) << "the last line drawn (20) shows";
    });
}

TEST(GraphControls, EnlargedViewFollowsItsSourceUntilEscCloses)
{
    RunGraph(200, 100, [](CDrawGraph& g, CDialog&, SxhTestDriver& d) {
        g.m_nRange = 100;
        g.m_nDivision = 1;
        g.DrawData(Series({80}, 50), CSumBuf::RESIZE_MEAN, 0);
        g.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
        // Only the control sample was opened, so the double-click started no view.
        EXPECT_EQ(d.OpenedDialogs().size(), 1u) << "enlarging is off unless an owner allows it";

        g.m_bEnlargeAllowed = TRUE;
        bool viewRan = false;
        d.OnModal(IDD_GRAPH_VIEW_EASY, [&](CDialog& dlg) {
            viewRan = true;
            auto& view = static_cast<CGraphViewEasy&>(dlg);
            EXPECT_EQ(g.m_pView, &view);
            EXPECT_EQ(view.m_Graph.m_nRange, 100);
            EXPECT_EQ(view.m_Graph.m_nDivision, 1);
            CRect rc;
            view.m_Graph.GetClientRect(&rc);
            // Same mapping as the source, scaled to the view's height: a value v sits at height -
            // 1 - v * height / 100.
            const int top = rc.Height() - 1 - 80 * rc.Height() / 100;
            EXPECT_TRUE(d.PumpUntil([&] { Shot s(view.m_Graph.m_hWnd); return s.At(rc.Width() / 2, top) == kYellow; },
                                    3000));
            // A new line on the source reaches the view through the two timers.
            g.DrawData(Series({30}, 50), CSumBuf::RESIZE_MEAN, 0);
            const int low = rc.Height() - 1 - 30 * rc.Height() / 100;
            EXPECT_TRUE(d.PumpUntil([&] { Shot s(view.m_Graph.m_hWnd); return s.At(rc.Width() / 2, low) == kYellow; },
                                    3000));
            d.PressKey(dlg.m_hWnd, VK_ESCAPE);
        });
        g.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
        EXPECT_TRUE(viewRan);
        EXPECT_EQ(g.m_pView, nullptr);
        // Nothing is fed any more: the source's timer is gone with the view.
        g.DrawData(Series({50}, 50), CSumBuf::RESIZE_MEAN, 0);
        // KillTimer returns false when the source has no feed timer left to remove.
        EXPECT_FALSE(::KillTimer(g.m_hWnd, CDrawGraph::kFeedTimer));
    });
}
