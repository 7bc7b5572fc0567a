// The registration, double-feed and scale rate adjustments fed with the simulated unit's charts.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AdjustmentTestUtil.h"
#include "Afx.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CMessageString.h"
#include "ScannerFixture.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimSensors.h"

namespace fs = std::filesystem;

namespace
{
std::vector<std::string> g_shown;
void RecordShown(LPCSTR text, LPCSTR)
{
    g_shown.push_back(text);
}

// The unit's mechanics, as the simulated unit documents them.
const int kLeadingDots = 80;  // sheet start behind the scan line's first line, at regist On 0
const int kTrailingDots = 80; // line after the sheet end, at regist Off 0
const double kFeedFactor = 0.9975;
const int kResistMax = 200; // registry default, 600-dpi dots

int Signed(int word)
{
    return int(short(WORD(word)));
}

class AdjustmentTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / "sxh-regist-scale" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "config");
        fs::create_directories(m_dir / "tmp");
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
        SxhRegistryResetForTest();
        app = std::make_unique<CWinApp>("SXH480 Tool");
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        g_shown.clear();
        SetScanMessageProc(&RecordShown);
        scanner->LoadSettings();
        OpenScanner();
    }
    void TearDown() override
    {
        StatusTexts(); // the status list does not own its texts
        SetScanMessageProc(nullptr);
        app.reset();
        SxhRegistryResetForTest();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("TMPDIR");
        fs::remove_all(m_dir);
    }

    // The regist words as the unit holds them: (Off, On).
    std::pair<int, int> Regist()
    {
        int off = 0, on = 0;
        scanner->GetResistData(&off, &on);
        return {Signed(off), Signed(on)};
    }
    WORD FactoryScale()
    {
        WORD v = 0;
        scanner->GetFactoryScale(&v);
        return v;
    }
    WORD UserScale()
    {
        WORD v = 0;
        scanner->GetUserScale(&v);
        return v;
    }
    std::vector<std::string> StatusTexts() { return TakeStatusTexts(*scanner); }
    // The text of the error the call throws; empty when it returns.
    template <class F> std::string Failure(F call) { return ErrorOf(call); }
    fs::path TempFile(const char* name)
    {
        char folder[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, folder);
        return fs::path(folder) / name;
    }

    fs::path m_dir;
    std::unique_ptr<CWinApp> app;
};

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}
} // namespace

TEST_F(AdjustmentTest, RegistStoresTheWordsThatBringTheMarginsToZero)
{
    SimPaperOf(*device).AddSheets(SimSheet::RegistChart());
    scanner->SetResistData(WORD(-7), WORD(5));

    ASSERT_EQ(Failure([&] { scanner->RegistAdjustment(); }), "");

    // Scanned at 300 dpi with the widest setting: On = -max, Off = +max (max in scan dots).
    const int yRes = 300;
    const int max = yRes * kResistMax / 600;
    const int leadLines = int(std::floor((kLeadingDots + max) * yRes / 600.0));
    const int trailLines = int(std::floor((kTrailingDots + max) * yRes / 600.0));
    // The bottom edge search counts the trailing margin less one line.
    const int on = max - leadLines * 600 / yRes;
    const int off = max - (trailLines - 1) * 600 / yRes;
    const auto [storedOff, storedOn] = Regist();
    EXPECT_EQ(storedOn, -on);
    EXPECT_EQ(storedOff, off);
    // With the stored words the next sheet starts on the first line and ends within a line.
    EXPECT_NEAR(kLeadingDots - storedOn, 0, 2);
    EXPECT_NEAR(kTrailingDots + storedOff, 0, 2);

    // The scan empties the status list; what follows it is still there for the runner.
    EXPECT_TRUE(Contains(StatusTexts(), "Saving Regist Data..."));
    EXPECT_TRUE(g_shown.empty());
    EXPECT_FALSE(fs::exists(TempFile("DebugAdjust.bmp")));
}

TEST_F(AdjustmentTest, RegistFailureTellsWhyAndPutsTheOldWordsBack)
{
    const char onText[] =
        "Regist adjustment failed!\nOver limitation regist on value.\nIf you already set [DebugRegistAdjust] "
        "registory key in [Scanner] entry, please check DebugAdjust.bmp in temp folder.";
    const char offText[] = "Regist adjustment failed!\nOver limitation  regist off value.\n If you already "
                           "set [DebugRegistAdjust] "
                           "registory key in [Scanner] entry, please check DebugAdjust.bmp in temp folder.";
    // The edge bands only on the left half; a body this near the backing shows no edge to the right
    // column until the sheet's end.
    SimSheet oneColumn = SimSheet::RegistChart();
    oneColumn.front.body = oneColumn.front.trailLevel = 0.86;
    struct Case
    {
        const char* name;
        void (*fault)(SimPhysicalFaults&);
        int sheets;
        std::string text;
        const SimSheet* sheet = nullptr;
    } cases[] = {
        // 110 dots before the sheet: 105 lines, a correction of -110 dots beyond -100.
        {"leading offset beyond the limit", [](SimPhysicalFaults& f) { f.leadingOffset = 110; }, 1, onText},
        {"trailing offset beyond the limit", [](SimPhysicalFaults& f) { f.trailingOffset = 104; }, 1,
         offText},
        {"edge in one column only", [](SimPhysicalFaults& f) { f.edgeOneColumn = true; }, 1, onText,
         &oneColumn},
        {"no paper", [](SimPhysicalFaults&) {}, 0, "No page was found in the feeder."},
        {"jam while scanning", [](SimPhysicalFaults& f) { f.jamAtRead = 1; }, 1,
         "Paper jammed in scanner; clear paper and continue."},
    };
    for (const Case& c : cases)
    {
        SimFaultsOf(*device) = SimPhysicalFaults();
        c.fault(SimFaultsOf(*device));
        SimPaperOf(*device).tray.clear();
        SimPaperOf(*device).sheet.reset();
        SimPaperOf(*device).place = SimSheetPlace::None;
        if (c.sheets)
            SimPaperOf(*device).AddSheets(c.sheet ? *c.sheet : SimSheet::RegistChart(), c.sheets);
        scanner->SetResistData(WORD(-7), WORD(5));
        EXPECT_EQ(Failure([&] { scanner->RegistAdjustment(); }), c.text) << c.name;
        EXPECT_EQ(Regist(), std::make_pair(-7, 5)) << c.name;
    }
}

TEST_F(AdjustmentTest, RegistDebugOutputs)
{
    app->WriteProfileInt("Scanner", "DebugRegistAdjust", 1);
    SimPaperOf(*device).AddSheets(SimSheet::RegistChart(), 2);
    ASSERT_EQ(Failure([&] { scanner->RegistAdjustment(); }), "");
    for (const char* name : {"DebugAdjust.bmp", "DebugAdjustL.txt", "DebugAdjustR.txt"})
        EXPECT_TRUE(fs::exists(TempFile(name))) << name;
    ASSERT_EQ(g_shown.size(), 1u);
    // The box tells the leading margin found in lines and the correction stored.
    const int on = Regist().second;
    char head[64];
    std::snprintf(head, sizeof head, "On Regist Dor %d dot\n", (kLeadingDots + 100) * 300 / 600);
    EXPECT_EQ(g_shown[0].rfind(head, 0), 0u) << g_shown[0];
    char setOn[64];
    std::snprintf(setOn, sizeof setOn, "Set On Regist : %d dot\n", -on);
    EXPECT_NE(g_shown[0].find(setOn), std::string::npos) << g_shown[0];

    // The double-feed pass alone writes the files too, and shows nothing.
    for (const char* name : {"DebugAdjust.bmp", "DebugAdjustL.txt", "DebugAdjustR.txt"})
        fs::remove(TempFile(name));
    g_shown.clear();
    ASSERT_EQ(Failure([&] { scanner->DFDAdjustment(); }), "");
    for (const char* name : {"DebugAdjust.bmp", "DebugAdjustL.txt", "DebugAdjustR.txt"})
        EXPECT_TRUE(fs::exists(TempFile(name))) << name;
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(AdjustmentTest, DoubleFeedTargetFromTheMeasuredSheet)
{
    const int receive = 107, paper = 150;
    const struct
    {
        int target;
        int revision; // (target - the parked sheet's level 150) / 2
    } cases[] = {
        {96, -27},
        {97, -26}, // -53 / 2: toward zero, not down to -27
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        SimPaperOf(*device).AddSheets(SimSheet::RegistChart());
        CMsgBuffer block(64);
        for (int i = 0; i < 64; ++i)
            block.SetByte(i, BYTE(0xA0 + i));
        const int pickedTarget = 150;
        block.SetWord(6, WORD(pickedTarget));
        scanner->WriteDfdData(block);
        scanner->SetResistData(WORD(-7), WORD(5));
        scanner->m_Values[REG_DFD_TARGET].SetValue(c.target);

        LogCapture log("dfd-revision");
        ASSERT_EQ(Failure([&] { scanner->DFDAdjustment(); }), "");
        EXPECT_EQ(log.Last("    Revision : ", "%d", 1), std::vector<int>{c.revision});

        // The feed unit reads its paper level with the sheet parked; the detector measures the
        // sheet as it is picked, against the target word the block held then.
        const int value = SimSensors::kDfdTarget + (SimSensors::kDfdCoefficient - pickedTarget) / 2;
        const int coefficient = std::max(0, value + c.revision);
        CMsgBuffer after(64);
        scanner->ReadDfdData(after);
        EXPECT_EQ(after.GetWord(0), 0);
        EXPECT_EQ(after.GetWord(2), receive * paper);
        EXPECT_EQ(after.GetWord(4), 0xA4A5) << "thickness word kept";
        EXPECT_EQ(after.GetWord(6), WORD(DWORD(coefficient) * DWORD(c.target) / receive));
        for (int i = 8; i < 64; ++i)
            EXPECT_EQ(after.GetByte(i), BYTE(0xA0 + i)) << i;
        EXPECT_EQ(Regist(), std::make_pair(-7, 5)) << "regist words untouched";
        EXPECT_TRUE(Contains(StatusTexts(), "Saving DFD Data..."));
    }
}

TEST_F(AdjustmentTest, DoubleFeedFailureLeavesTheBlockAsSetForTheScan)
{
    SimPaperOf(*device).AddSheets(SimSheet::RegistChart());
    SimFaultsOf(*device).jamAtRead = 1;
    CMsgBuffer block(64);
    block.SetWord(4, 0x1111);
    block.SetWord(6, 0x2222);
    scanner->WriteDfdData(block);
    scanner->SetResistData(WORD(-7), WORD(5));
    EXPECT_EQ(Failure([&] { scanner->DFDAdjustment(); }),
              "Paper jammed in scanner; clear paper and continue.");
    CMsgBuffer after(64);
    scanner->ReadDfdData(after);
    EXPECT_EQ(after.GetWord(2), 107 * 150);
    EXPECT_EQ(after.GetWord(4), 0x1111);
    EXPECT_EQ(after.GetWord(6), 96);
    EXPECT_EQ(Regist(), std::make_pair(-7, 5));
}

TEST_F(AdjustmentTest, DoubleFeedRefusesAReceiveLevelOfZero)
{
    SimPaperOf(*device).AddSheets(SimSheet::RegistChart());
    CMsgBuffer block(64);
    block.SetWord(6, 0x1234);
    scanner->WriteDfdData(block);
    scanner->m_Values[REG_DFD_RECEIVE_LIGHT].SetValue(0);
    EXPECT_EQ(Failure([&] { scanner->DFDAdjustment(); }), "DFD Default Receive Light is 0.");
    CMsgBuffer after(64);
    scanner->ReadDfdData(after);
    EXPECT_EQ(after.GetWord(6), 0x1234);
}

TEST_F(AdjustmentTest, ScaleRateStoresTheRatioOfTheChart)
{
    SimPaperOf(*device).AddSheets(SimSheet::ScaleChart());
    scanner->SetFactoryScale(0x8123);
    scanner->SetUserScale(0x7F00);

    ASSERT_EQ(Failure([&] { scanner->ScaleRateAdjustment(); }), "");

    // The chart's lines at 300 dpi with both scales at 1; the bottom search counts one line more.
    const double lengthMm = 277.5;
    const long sheetLines = std::lround(lengthMm * 300 / 25.4 * kFeedFactor);
    const double measuredMm = (sheetLines + 1) * 25.4 / 300;
    const double ratio = lengthMm / measuredMm;
    EXPECT_NEAR(ratio, 1 / kFeedFactor, 0.001);
    EXPECT_EQ(FactoryScale(), WORD(int(ratio * 32768)));
    EXPECT_EQ(UserScale(), 0x8000);
    EXPECT_TRUE(Contains(StatusTexts(), "Saving Scale Rate Data..."));
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(AdjustmentTest, ScaleRateFailureTellsWhyAndPutsTheOldScaleBack)
{
    struct Case
    {
        const char* name;
        void (*fault)(SimPhysicalFaults&);
        int sheets;
        std::string text;
        WORD userAfter; // the user scale is set to 1 before the scan and not restored
    } cases[] = {
        {"feed 1.5 % short", [](SimPhysicalFaults& f) { f.feedFactor = 0.985; }, 1,
         "Scale Rate Adjustment Error", 0x8000},
        {"feed 1.5 % long", [](SimPhysicalFaults& f) { f.feedFactor = 1.015; }, 1,
         "Scale Rate Adjustment Error", 0x8000},
        {"flapper set", [](SimPhysicalFaults& f) { f.flapperSet = true; }, 1,
         "Please set U turn pass, when you adjust scale rate.", 0x7F00},
        {"no paper", [](SimPhysicalFaults&) {}, 0, "No page was found in the feeder.", 0x8000},
    };
    for (const Case& c : cases)
    {
        SimFaultsOf(*device) = SimPhysicalFaults();
        c.fault(SimFaultsOf(*device));
        SimPaperOf(*device).tray.clear();
        SimPaperOf(*device).sheet.reset();
        SimPaperOf(*device).place = SimSheetPlace::None;
        if (c.sheets)
            SimPaperOf(*device).AddSheets(SimSheet::ScaleChart(), c.sheets);
        scanner->SetFactoryScale(0x8123);
        scanner->SetUserScale(0x7F00);
        EXPECT_EQ(Failure([&] { scanner->ScaleRateAdjustment(); }), c.text) << c.name;
        EXPECT_EQ(FactoryScale(), 0x8123) << c.name;
        EXPECT_EQ(UserScale(), c.userAfter) << c.name;
    }
}

TEST_F(AdjustmentTest, ScaleRateDebugOutputs)
{
    app->WriteProfileInt("Scanner", "DebugScaleAdjust", 1);
    SimPaperOf(*device).AddSheets(SimSheet::ScaleChart());
    ASSERT_EQ(Failure([&] { scanner->ScaleRateAdjustment(); }), "");
    for (const char* name : {"DebugScaleAdjustFront.bmp", "DebugScaleAdjustBack.bmp",
                             "DebugScaleAdjustRight.txt", "DebugScaleAdjustLeft.txt"})
        EXPECT_TRUE(fs::exists(TempFile(name))) << name;
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].rfind("Scale Rate Adjustment Log.\nScale Rate: -0.2", 0), 0u) << g_shown[0];
    EXPECT_NE(g_shown[0].find("Target Length: 277.50 mm\n"), std::string::npos) << g_shown[0];
}
