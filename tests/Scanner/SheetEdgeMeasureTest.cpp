#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "SheetEdgeMeasure.h"

namespace
{
// A column of bands: each pair is (lines, level).
CMemoryBlock* Column(CMemoryBlock& block, const std::vector<std::pair<int, BYTE>>& bands)
{
    std::vector<BYTE> v;
    for (const auto& [lines, level] : bands)
        v.insert(v.end(), size_t(lines), level);
    EXPECT_TRUE(block.Assign(v.data(), v.size()));
    return &block;
}

// The registration chart as the scan line sees it: backing, a dark leading band, the white
// body, then black after the trailing edge.
void RegistColumn(CMemoryBlock& block, int lead, int trail)
{
    Column(block, {{lead, 230}, {60, 40}, {1500, 205}, {trail, 5}});
}

std::string ErrorText(CCmdError* e)
{
    CCmdErrorPtr own(e);
    CString text;
    return (LPCSTR)e->GetErrorMessage(text);
}

const char kOnText[] = "Over limitation regist on value.";
const char kOffText[] = "Over limitation  regist off value.";
} // namespace

void ExpectRegistFailure(const tagREGISTMEASURE& m, const char* failure, const std::string& name)
{
    try
    {
        CheckRegistLimits(m, 100);
        EXPECT_EQ(failure, nullptr) << name;
    }
    catch (CCmdError* e)
    {
        const std::string text = ErrorText(e);
        ASSERT_NE(failure, nullptr) << name << ": " << text;
        EXPECT_EQ(text.find("Regist adjustment failed!\n"), 0u) << name;
        EXPECT_NE(text.find(failure), std::string::npos) << name << ": " << text;
    }
}

TEST(MeasureRegist, CorrectionsFromTheMarginsAndTheirLimits)
{
    // At 300 dpi a line is two 600-dpi dots; max is 100.
    struct Case
    {
        int leadL, leadR, trailL, trailR;
        int top, bottom, on, off;
        const char* failure; // nullptr: within the limits
    } cases[] = {
        // The widest setting's margins of the healthy unit: 90 lines before and after the sheet.
        {90, 90, 90, 90, 90, 89, -80, -78, nullptr},
        {90, 94, 90, 92, 92, 90, -84, -80, nullptr},
        // The trailing search answers the margin less one line: 101 lines give exactly -max.
        {100, 100, 101, 101, 100, 100, -100, -100, nullptr},
        {10, 10, 10, 10, 10, 9, 80, 82, nullptr},
        {101, 101, 90, 90, 101, 89, -102, -78, kOnText},
        {90, 90, 102, 102, 90, 101, -80, -102, kOffText},
        // Both fail: the leading value is told.
        {101, 101, 102, 102, 101, 101, -102, -102, kOnText},
    };
    for (const Case& c : cases)
    {
        CMemoryBlock left, right;
        RegistColumn(left, c.leadL, c.trailL);
        RegistColumn(right, c.leadR, c.trailR);
        const tagREGISTMEASURE m = MeasureRegist(left, right, 300, 100);
        const std::string name = "margins " + std::to_string(c.leadL) + "/" + std::to_string(c.leadR) + ", " +
                                 std::to_string(c.trailL) + "/" + std::to_string(c.trailR);
        EXPECT_EQ(m.top, c.top) << name;
        EXPECT_EQ(m.bottom, c.bottom) << name;
        EXPECT_EQ(m.on, c.on) << name;
        EXPECT_EQ(m.off, c.off) << name;
        ExpectRegistFailure(m, c.failure, name);
    }
}

TEST(MeasureRegist, AColumnWithoutItsEdgeFails)
{
    CMemoryBlock chart, flat, noTrail;
    RegistColumn(chart, 90, 90);
    Column(flat, {{1800, 128}});
    // The body runs to the end: the bottom search finds the leading edge instead.
    Column(noTrail, {{90, 230}, {60, 40}, {1500, 205}});
    struct Case
    {
        const char* name;
        const CMemoryBlock* left;
        const CMemoryBlock* right;
        const char* failure;
    } cases[] = {
        // Half of one found margin would otherwise pass as a correction of 10 dots.
        {"right column flat", &chart, &flat, kOnText},
        {"left column flat", &flat, &chart, kOnText},
        // No sheet: both corrections would be the widest setting, within the limits.
        {"no sheet", &flat, &flat, kOnText},
        {"no trailing edge", &chart, &noTrail, kOffText},
    };
    for (const Case& c : cases)
        ExpectRegistFailure(MeasureRegist(*c.left, *c.right, 300, 100), c.failure, c.name);
    const tagREGISTMEASURE half = MeasureRegist(chart, flat, 300, 100);
    EXPECT_EQ(half.top, 45);
    EXPECT_EQ(half.on, 10);
}

TEST(MeasureScale, LengthOfTheShorterColumn)
{
    const tagSCALESEARCH s = {1, 50, 30, 2, 277.5};
    const double mmPerLine = 25.4 / 300;
    CMemoryBlock flat;
    Column(flat, {{3400, 230}});
    // A dark sheet of 3269 lines between 60 and 71 lines of white backing.
    CMemoryBlock sheet;
    Column(sheet, {{60, 230}, {3269, 20}, {71, 230}});
    // The same sheet seen 5 lines shorter.
    CMemoryBlock shorter;
    Column(shorter, {{62, 230}, {3264, 20}, {74, 230}});

    struct Case
    {
        const char* name;
        const CMemoryBlock* right;
        const CMemoryBlock* left;
        DWORD length;
    } cases[] = {
        // The bottom search answers the margin less one, so a sheet measures one line long.
        {"both columns", &sheet, &sheet, 3270},
        {"right shorter", &shorter, &sheet, 3265},
        {"left shorter", &sheet, &shorter, 3265},
        // No edge in a column: its size is its whole length and the other wins.
        {"right without edges", &flat, &sheet, 3270},
    };
    for (const Case& c : cases)
    {
        const tagSCALEMEASURE m = MeasureScale(*c.right, *c.left, s, 300, FALSE);
        EXPECT_EQ(m.length, c.length) << c.name;
        EXPECT_DOUBLE_EQ(m.currentMm, c.length * mmPerLine) << c.name;
        EXPECT_DOUBLE_EQ(m.ratio, 277.5 / (c.length * mmPerLine)) << c.name;
    }
    const tagSCALEMEASURE m = MeasureScale(sheet, sheet, s, 300, FALSE);
    EXPECT_EQ(m.topR, 60);
    EXPECT_EQ(m.bottomR, 70);
    EXPECT_EQ(m.linesL, 3400);

    // Edges that add up to more than the column: a huge unsigned size that loses.
    CMemoryBlock wrapped;
    // (Its first fall from the top lies below its last rise from the bottom.)
    Column(wrapped, {{30, 20}, {10, 230}, {30, 20}});
    const tagSCALESEARCH wide = {1, 50, 2, 2, 277.5};
    const tagSCALEMEASURE w = MeasureScale(wrapped, sheet, wide, 300, FALSE);
    EXPECT_GT(w.sizeR, DWORD(3400));
    EXPECT_EQ(w.length, 3270u);
}

TEST(MeasureScale, RepeatedBottomSearchStartsPastTheFirstEdge)
{
    // A white strip inside the trailing end of the sheet: the first bottom edge is the strip's.
    CMemoryBlock column;
    Column(column, {{60, 230}, {3000, 20}, {10, 230}, {100, 20}, {71, 230}});
    const tagSCALESEARCH s = {1, 50, 30, 2, 277.5};
    EXPECT_EQ(MeasureScale(column, column, s, 300, FALSE).bottomR, 70);
    // From 30 + 70 lines on the next rise is the strip's at line 3060.
    EXPECT_EQ(MeasureScale(column, column, s, 300, TRUE).bottomR, 3241 - 3061);
}

TEST(ScaleFromRatio, AcceptsOnePercentEitherWay)
{
    struct Case
    {
        double ratio;
        bool accepted;
        WORD value;
    } cases[] = {
        {0.99, true, 32440},
        {1.01, true, 33095},
        {1.0, true, 0x8000},
        {1.002312, true, 32843},
        {0.9899, false, 0},
        {1.0101, false, 0},
        {0.0, false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
    };
    for (const Case& c : cases)
    {
        WORD v = 0x1234;
        EXPECT_EQ(ScaleFromRatio(c.ratio, &v), c.accepted ? TRUE : FALSE) << c.ratio;
        EXPECT_EQ(v, c.accepted ? c.value : 0x1234) << c.ratio;
    }
}

TEST(ReadScaleSearchSettings, IniValuesAndTheirFallbacks)
{
    const std::string ini = ::testing::TempDir() + "scale_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    auto write = [&](const std::string& body) {
        std::ofstream(ini, std::ios::trunc) << "[ScaleAdjust]\n" << body;
    };
    struct Case
    {
        const char* body;
        int type, threshold, start, span;
        double length;
    } cases[] = {
        {"", 1, 50, 30, 2, 277.5},
        {"EdgeSearchType=0\nEdgeSearchSlice=30\nEdgeSearchStartLine=40\nEdgeSearchSpanLine=3\n"
         "MesurementLength=210.25\n",
         0, 30, 40, 3, 210.25},
        // A span below 1 or a start below the span would read outside the columns.
        {"EdgeSearchStartLine=40\nEdgeSearchSpanLine=0\n", 1, 50, 30, 2, 277.5},
        {"EdgeSearchStartLine=1\nEdgeSearchSpanLine=2\n", 1, 50, 30, 2, 277.5},
        {"EdgeSearchStartLine=-5\n", 1, 50, 30, 2, 277.5},
        // A length that is no number converts to 0.
        {"MesurementLength=abc\n", 1, 50, 30, 2, 0.0},
        {"MesurementLength=\n", 1, 50, 30, 2, 0.0},
    };
    for (const Case& c : cases)
    {
        write(c.body);
        const tagSCALESEARCH s = ReadScaleSearchSettings(ini.c_str());
        EXPECT_EQ(s.type, c.type) << c.body;
        EXPECT_EQ(s.threshold, c.threshold) << c.body;
        EXPECT_EQ(s.start, c.start) << c.body;
        EXPECT_EQ(s.span, c.span) << c.body;
        EXPECT_DOUBLE_EQ(s.lengthMm, c.length) << c.body;
    }
    std::remove(ini.c_str());
    const tagSCALESEARCH none = ReadScaleSearchSettings((ini + ".missing").c_str());
    EXPECT_EQ(none.start, 30);
    EXPECT_DOUBLE_EQ(none.lengthMm, 277.5);
}
