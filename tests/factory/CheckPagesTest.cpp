// The check wizard's pages against the simulated unit: the judges of the sensor and ultrasonic
// checks, the whole series on a passing unit, and each page failing on its own fault.
#include <functional>
#include <string>
#include <vector>

#include "CCheckWizard.h"
#include "CClientDC.h"
#include "CPspCmosCheckDlg.h"
#include "CPspFinalPageDlg.h"
#include "CPspFirmwareVersionCheckDlg.h"
#include "CPspMotorCheckDlg.h"
#include "CPspSensorCheckDlg.h"
#include "CPspUssCheckDlg.h"
#include "CSensorChataMonitor.h"
#include "CUssJudge.h"
#include "DebugLog.h"
#include "FactoryFixture.h"
#include "SheetEdgeMeasure.h"
#include "ProgramUtil.h"
#include "SimFaults.h"
#include "SimCommandHold.h"
#include "SimControl.h"
#include "SimControlChannel.h"
#include "SimPhysicalFaults.h"
#include "SimVersions.h"
#include "WinTime.h"
#include "resource.h"

namespace
{
class ScaledClock
{
public:
    ScaledClock() { SxhSetTimeScaleForTest(0.01); }
    ~ScaledClock() { SxhSetTimeScaleForTest(1.0); }
};

const DWORD kH480Sensors = 0x87000400;

class CheckPagesTest : public FactoryTest
{
public:
    void SetUp() override
    {
        OpenScanner();
        SetLogFile(GetTempFilePath("HolmiTool.log"));
        driver.SetModalTimeout(20000);
        // The motor questions are answered as the test says; anything else is acknowledged.
        driver.ClearMessageBoxRules();
        driver.AnswerMessageBoxContaining("motor moving?", IDYES);
        driver.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDOK);
        for (const char* check : {"Sensor Check", "USS Check", "Motor Check", "CMOS Check", "Firmware Version Check"})
            SetIni(check, "WaitTime", "0");
        for (const SimVersionEntry& e : SimDeviceVersions(*device))
            SetIni("Firmware Version Check", e.name.c_str(), e.version.c_str());
    }
    void TearDown() override { SetLogFile(""); }
    // The worker presses every tested key and sensor once the check asks for them.
    void OperateSensorsWhenAsked(CPspSensorCheckDlg& page)
    {
        driver.PumpUntil([&] { return driver.GetText(page, IDC_CHECK_STATUS).find("Sensor Check II") != std::string::npos; },
                         5000);
        SimFaultsOf(*device).stuckBits = kH480Sensors;
    }
    SimDevice& Unit() { return *device; }
    SxhTestDriver& Driver() { return driver; }
    bool WaitForPage(CPropertySheet& s, int index)
    {
        return driver.PumpUntil([&] { return s.GetActiveIndex() == index; }, 10000);
    }
};
} // namespace

TEST(CSensorChataMonitor, ABitCountsOnlyAfterAnUnbrokenRunLongerThanTimeAndCount)
{
    ScaledClock clock;
    CSensorChataMonitor monitor(100, 3);
    const DWORD bit = 0x80000000;
    // Enough reads but too soon, then enough time: the bit is reported.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(monitor.Update(bit), 0u) << i;
    Sleep(150);
    EXPECT_EQ(monitor.Update(bit | 1), bit) << "bit 0 has only just been seen";

    // One clear read restarts the bit's time and count.
    monitor.Update(0);
    Sleep(150);
    EXPECT_EQ(monitor.Update(bit), 0u);
    EXPECT_EQ(monitor.Update(bit), 0u) << "time has run but too few reads";

    // Time without reads: the count holds it back until more reads than the limit.
    CSensorChataMonitor counted(50, 3);
    counted.Update(bit);
    Sleep(100);
    std::vector<DWORD> seen;
    for (int i = 0; i < 4; ++i)
        seen.push_back(counted.Update(bit));
    EXPECT_EQ(seen, (std::vector<DWORD>{0, 0, 0, bit}));
    counted.Reset(bit);
    EXPECT_EQ(counted.Update(bit), 0u) << "a reset bit starts again";
}

TEST(CUssJudge, LimitsDependOnTheModelAndAreClamped)
{
    struct Case
    {
        int levelMin, levelMax, noiseMin, noiseMax;
        BOOL maxCounts;
        int sonic, noise;
        BOOL sonicGood, noiseGood;
    } cases[] = {
        {118, 138, 0, 40, FALSE, 200, 40, TRUE, TRUE},  // only the minimum counts on the wide models
        {118, 138, 0, 20, TRUE, 200, 21, FALSE, FALSE}, // other models judge the maximum too
        {118, 138, 0, 20, TRUE, 138, 20, TRUE, TRUE},
        {118, 138, 0, 20, TRUE, 117, 0, FALSE, TRUE},
        {-5, 300, -1, 999, TRUE, 255, 255, TRUE, TRUE},  // clamped to 0..255
        {300, 400, 5, 10, TRUE, 255, 4, TRUE, FALSE},   // a minimum above 255 is 255
    };
    for (const Case& c : cases)
    {
        CUssJudge judge(0, 0, 0, 0, c.levelMin, c.levelMax, c.noiseMin, c.noiseMax, c.maxCounts);
        EXPECT_EQ(judge.IsSonicGood(c.sonic), c.sonicGood) << c.sonic << " " << c.levelMin << "-" << c.levelMax;
        EXPECT_EQ(judge.IsNoiseGood(c.noise), c.noiseGood) << c.noise << " " << c.noiseMin << "-" << c.noiseMax;
    }
}

TEST(CUssJudge, PassesOnASteadyGoodRunAndFailsWhenNoGoodSampleCameInTime)
{
    ScaledClock clock;
    CUssJudge good(100, 3, 500, 5, 118, 138, 0, 20, TRUE);
    int r = 1, samples = 0;
    for (; r == 1 && samples < 1000; ++samples)
    {
        r = good.Update(130, 10);
        Sleep(10);
    }
    EXPECT_EQ(r, 0);
    EXPECT_GT(samples, 4) << "more good samples than the chatter count";

    // Noise too high: the NG time and count both have to pass first.
    CUssJudge noisy(100, 3, 500, 5, 118, 138, 0, 20, TRUE);
    EXPECT_EQ(noisy.Update(130, 60), 1);
    Sleep(600);
    EXPECT_EQ(noisy.Update(130, 60), 1) << "too few samples yet";
    for (int i = 0; i < 4; ++i)
        noisy.Update(130, 60);
    EXPECT_EQ(noisy.Update(130, 60), -1);

    // A good sample just before the NG time holds the failure off while the run lasts.
    CUssJudge late(100, 3, 200, 0, 118, 138, 0, 20, TRUE);
    late.Update(130, 60);
    late.Update(130, 60);
    Sleep(300);
    EXPECT_EQ(late.Update(130, 10), 1);
    EXPECT_EQ(late.Update(130, 60), -1) << "the good run ended";
}

TEST_F(CheckPagesTest, APassingUnitPassesEveryPageOfTheCheckerSeries)
{
    std::string verdict, firmwareText;
    bool reachedFinal = false;
    driver.OnPropertySheet([&](CPropertySheet& s) {
        auto* sensor = static_cast<CPspSensorCheckDlg*>(s.GetPage(0));
        OperateSensorsWhenAsked(*sensor);
        // Sensor, Motor, CMOS, Firmware Version, Final: no ultrasonic page on this unit.
        reachedFinal = WaitForPage(s, 4) && s.GetPageCount() == 5;
        SimFaultsOf(*device).stuckBits = 0;
        auto* final = static_cast<CPspFinalPageDlg*>(s.GetPage(4));
        driver.PumpUntil([&] { return !final->GetVerdict().GetText().IsEmpty(); }, 5000);
        verdict = LPCSTR(final->GetVerdict().GetText());
        firmwareText = driver.GetText(*s.GetPage(3), IDC_CHECK_STATUS);
        driver.PumpUntil([&] { return driver.IsVisible(::GetDlgItem(s.m_hWnd, ID_WIZFINISH)); }, 5000);
        driver.Click(::GetDlgItem(s.m_hWnd, ID_WIZFINISH));
    });

    EXPECT_EQ(CCheckWizard::RunChecks(CCheckWizard::MODE_CHECKER), ID_WIZFINISH);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    ASSERT_TRUE(reachedFinal);
    const std::string revision = LPCSTR(app->m_Scanner.GetRevision());
    EXPECT_EQ(verdict.substr(0, 5 + revision.size()), "Ver. " + revision);
    EXPECT_NE(verdict.find(" OK!"), std::string::npos) << verdict;
    EXPECT_NE(firmwareText.find("MAIN = "), std::string::npos) << firmwareText;
    EXPECT_EQ(firmwareText.find("NG"), std::string::npos) << firmwareText;
    EXPECT_EQ(firmwareText.find("DFD SUB"), std::string::npos) << "no ultrasonic page, no ultrasonic board entry";
    EXPECT_EQ(driver.MessageBoxes().size(), 2u) << "the two motor questions and nothing else";
    // The CMOS page lit one LED at a time; the adjusted words are back in use afterwards.
    const WORD(*led)[LED_WORDS] = app->m_Scanner.wLedInUse;
    EXPECT_NE(led[SIDE_FRONT][LED_RED], 0);
    EXPECT_NE(led[SIDE_FRONT][LED_GREEN], 0);
    EXPECT_NE(led[SIDE_BACK][LED_RED], 0);
}

TEST_F(CheckPagesTest, TheSensorCheckPassesBothPhasesWhenTheUnitIsOperatedByHand)
{
    SimControlServer channel(Scratch("unit.sock"));
    ASSERT_TRUE(channel.Serving()) << channel.Problem();
    auto hand = [&](const std::string& request) {
        std::string answer;
        EXPECT_TRUE(SimControlRequest(channel.Path(), request, &answer)) << answer;
        EXPECT_EQ(answer, "ok") << request;
    };
    SetIni("Sensor Check", "MonitoringTime", "200");
    const struct
    {
        const char* on;
        const char* off;
        DWORD bit;
    } inputs[] = {{"press start", "release start", 0x80000000}, {"cover open", "cover close", 0x04000000},
                  {"press regist", "release regist", 0x02000000}, {"press feed", "release feed", 0x01000000},
                  {"flapper on", "flapper off", 0x00000400}};
    std::string results, firstPhase;
    bool allButStartOff = false, phaseTwo = false, reachedFinal = false;
    std::vector<DWORD> seen;
    // The start key held down as the check begins: "Do not touch keys" keeps it in its first phase.
    hand("press start");
    driver.OnPropertySheet([&](CPropertySheet& s) {
        auto* sensor = static_cast<CPspSensorCheckDlg*>(s.GetPage(0));
        allButStartOff = driver.PumpUntil([&] { return (sensor->GetDetectedWord() & kH480Sensors) == (kH480Sensors & ~0x80000000); },
                                          5000);
        firstPhase = driver.GetText(*sensor, IDC_CHECK_STATUS);
        hand("release start");
        phaseTwo = driver.PumpUntil(
            [&] { return driver.GetText(*sensor, IDC_CHECK_STATUS).find("Sensor Check II") != std::string::npos; }, 5000);
        // Each tested key and sensor operated once, one after another, held until the check has seen it.
        // The detected word is read once per look: the page clears it as soon as the last input
        // completes the check, so a second read may no longer hold what the first one saw. A page
        // that has moved on has seen every input.
        for (const auto& input : inputs)
        {
            hand(input.on);
            DWORD detected = 0;
            driver.PumpUntil(
                [&]
                {
                    detected = s.GetActiveIndex() == 0 ? sensor->GetDetectedWord() : kH480Sensors;
                    return (detected & input.bit) != 0;
                },
                5000);
            seen.push_back(detected & kH480Sensors);
            hand(input.off);
        }
        // Without every input seen the check cannot end: the wizard is left at once.
        reachedFinal = seen.back() == kH480Sensors && WaitForPage(s, 4);
        if (!reachedFinal)
        {
            driver.Click(::GetDlgItem(s.m_hWnd, IDCANCEL));
            return;
        }
        auto* final = static_cast<CPspFinalPageDlg*>(s.GetPage(4));
        driver.PumpUntil([&] { return driver.IsVisible(::GetDlgItem(s.m_hWnd, ID_WIZFINISH)); }, 5000);
        results = driver.GetText(*final, IDC_CHECK_RESULTS);
        driver.Click(::GetDlgItem(s.m_hWnd, ID_WIZFINISH));
    });
    EXPECT_EQ(CCheckWizard::RunChecks(CCheckWizard::MODE_CHECKER), ID_WIZFINISH);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(allButStartOff);
    EXPECT_EQ(firstPhase.find("Sensor Check II"), std::string::npos) << firstPhase;
    EXPECT_TRUE(phaseTwo);
    // The detected bits grow by one input at a time.
    EXPECT_EQ(seen, (std::vector<DWORD>{0x80000000, 0x84000000, 0x86000000, 0x87000000, kH480Sensors}));
    ASSERT_TRUE(reachedFinal);
    EXPECT_NE(results.find("Sensor Check.result=OK"), std::string::npos) << results;
}

namespace
{
struct FaultCase
{
    const char* what;
    std::function<void(CheckPagesTest&)> fault;
    const char* failedCheck;
    const char* shown; // a text of the failing page (its log line for the CMOS page), or NULL
};
const FaultCase kFaultCases[] = {
    {"a cover sensor stuck on", [](CheckPagesTest& t) { SimFaultsOf(t.Unit()).stuckBits = 0x04000000; },
     "Sensor Check", NULL},
    {"a front green LED with dead cells",
     [](CheckPagesTest& t) {
         SimFaultsOf(t.Unit()).badPixelSide = 0;
         SimFaultsOf(t.Unit()).badPixelColour = 1;
         SimFaultsOf(t.Unit()).badPixelRate = 0.2;
     },
     "CMOS Check", "Front Green LED Response test - Front Green data : "},
    {"the main firmware's version differs",
     [](CheckPagesTest& t) { SimInjectFault(t.Unit(), SimNamedFault::DeviceVersionWrong); },
     "Firmware Version Check", NULL},
    {"no device version can be read",
     [](CheckPagesTest& t) { SimInjectFault(t.Unit(), SimNamedFault::DeviceVersionsEmpty); },
     "Firmware Version Check", NULL},
    {"the separation motor does not turn",
     [](CheckPagesTest& t) {
         t.Driver().ClearMessageBoxRules();
         t.Driver().AnswerMessageBoxContaining("Separation motor moving?", IDNO);
         t.Driver().AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDYES);
     },
     "Motor Check", NULL},
};
} // namespace

class CheckPageFaultTest : public CheckPagesTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(CheckPageFaultTest, FailsItsOwnPageAndTheVerdict)
{
    const FaultCase& c = kFaultCases[GetParam()];
    SCOPED_TRACE(c.what);
    c.fault(*this);
    const bool sensorStuck = std::string(c.failedCheck) == "Sensor Check";
    const bool motorFails = std::string(c.failedCheck) == "Motor Check";
    std::string verdict, firmwareText, resultsShown;
    bool reachedFinal = false, motorStayed = false;
    driver.OnPropertySheet([&](CPropertySheet& s) {
        auto* sensor = static_cast<CPspSensorCheckDlg*>(s.GetPage(0));
        if (sensorStuck)
        {
            // The check waits for the stuck sensor for as long as the worker lets it.
            driver.PumpUntil([&] { return SimCommandCount(*device, 0xFF, 0x52) > 50; }, 5000);
            driver.Click(*sensor, IDC_CHECK_SKIP);
        }
        else
            OperateSensorsWhenAsked(*sensor);
        if (motorFails)
        {
            driver.PumpUntil([&] { return driver.MessageBoxes().size() >= 2; }, 10000);
            // A Retry is the worker's choice; the page does not move on by itself.
            driver.PumpUntil([&] { return false; }, 300);
            motorStayed = s.GetActiveIndex() == 1;
            driver.Click(*s.GetPage(1), IDC_CHECK_SKIP);
        }
        reachedFinal = WaitForPage(s, 4);
        SimFaultsOf(*device).stuckBits = 0;
        auto* final = static_cast<CPspFinalPageDlg*>(s.GetPage(4));
        driver.PumpUntil([&] { return !final->GetVerdict().GetText().IsEmpty(); }, 5000);
        verdict = LPCSTR(final->GetVerdict().GetText());
        firmwareText = driver.GetText(*s.GetPage(3), IDC_CHECK_STATUS);
        driver.PumpUntil([&] { return driver.IsVisible(::GetDlgItem(s.m_hWnd, ID_WIZFINISH)); }, 5000);
        resultsShown = driver.GetText(*final, IDC_CHECK_RESULTS);
        driver.Click(::GetDlgItem(s.m_hWnd, ID_WIZFINISH));
    });
    CCheckWizard::RunChecks(CCheckWizard::MODE_CHECKER);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    ASSERT_TRUE(reachedFinal);
    EXPECT_NE(verdict.find(" NG!"), std::string::npos) << verdict;
    EXPECT_NE(resultsShown.find(std::string(c.failedCheck) + ".result=NG"), std::string::npos) << resultsShown;
    if (c.shown)
    {
        EXPECT_NE((firmwareText + LogText()).find(c.shown), std::string::npos) << firmwareText;
    }
    // Only the faulty page fails.
    for (const char* other : {"Sensor Check", "Motor Check", "CMOS Check", "Firmware Version Check"})
    {
        if (std::string(other) != c.failedCheck)
        {
            EXPECT_NE(resultsShown.find(std::string(other) + ".result=OK"), std::string::npos)
                << other << "\n" << resultsShown;
        }
    }
    if (motorFails)
    {
        EXPECT_TRUE(motorStayed);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckPageFaultTest, ::testing::Range(0, int(std::size(kFaultCases))));

// The verdict is drawn in large bold letters of its own face: both its lines fit the field.
TEST_F(CheckPagesTest, TheVerdictFitsItsFieldInTheFaceItIsDrawnIn)
{
    CResultSet results;
    results.AddCheckResult("Motor Check", "NG");
    CPspFinalPageDlg final(&results);
    CPropertySheet sheet("");
    sheet.SetWizardMode();
    sheet.AddPage(&final);
    std::string verdict;
    CRect room, need;
    driver.OnPropertySheet([&](CPropertySheet& s) {
        const CTextStatic& shown = final.GetVerdict();
        driver.PumpUntil([&] { return !shown.GetText().IsEmpty(); }, 5000);
        verdict = LPCSTR(shown.GetText());
        ::DeleteObject(HGDIOBJ(SxhRenderWindowToBitmap(shown.m_hWnd))); // painted once: the face exists
        ::GetClientRect(shown.m_hWnd, &room);
        CClientDC dc(CWnd::FromHandle(shown.m_hWnd));
        HGDIOBJ old = ::SelectObject(dc.m_hDC, HGDIOBJ(HFONT(shown.GetFont())));
        need.SetRect(0, 0, 0, 0);
        dc.DrawText(shown.GetText(), &need, DT_CALCRECT);
        ::SelectObject(dc.m_hDC, old);
        driver.Click(::GetDlgItem(s.m_hWnd, IDCANCEL));
    });
    sheet.DoModal();
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    ASSERT_NE(verdict.find(" NG!"), std::string::npos) << verdict;
    EXPECT_LE(need.Width(), room.Width()) << verdict;
    EXPECT_LE(need.Height(), room.Height()) << verdict;
}

TEST_F(CheckPagesTest, TheUltrasonicPageJudgesByTheModelsLimitsAndEndsByItself)
{
    const struct
    {
        const char* product;
        BYTE sonic, noise;
        const char* result;
    } cases[] = {
        {"SX-H480", 130, 10, "OK"},
        {"SX-H480", 130, 60, "NG"},
        // The SX-H480 and the SX-H365 group allow noise up to 40 and set no level ceiling; other
        // models stop at 20 and at 138. A noise of 30 and a level of 150 lie between the two.
        {"SX-H480", 150, 30, "OK"},
        {"SX-H365", 150, 30, "OK"},
        {"SX-H390", 130, 30, "NG"},
        {"SX-H390", 150, 10, "NG"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.product << " sonic " << int(c.sonic) << " noise " << int(c.noise));
        app->m_Scanner.CloseDevice();
        device->Identity().product = c.product;
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        SimFaultsOf(*device).ussSonic = c.sonic;
        SimFaultsOf(*device).ussNoise = c.noise;
        CResultSet results;
        CPspUssCheckDlg uss(&results);
        CPspFinalPageDlg final(&results);
        CPropertySheet sheet("SX-H480 check");
        sheet.SetWizardMode();
        sheet.AddPage(&uss);
        sheet.AddPage(&final);
        std::string sonicShown, noiseShown;
        bool movedOn = false;
        driver.OnPropertySheet([&](CPropertySheet& s) {
            driver.PumpUntil([&] { return driver.GetText(uss, IDC_USSX_NOISE) != ""; }, 5000);
            sonicShown = driver.GetText(uss, IDC_USSX_SONIC);
            noiseShown = driver.GetText(uss, IDC_USSX_NOISE);
            movedOn = WaitForPage(s, 1);
            driver.Click(::GetDlgItem(s.m_hWnd, IDCANCEL));
        });
        sheet.DoModal();
        EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
        EXPECT_TRUE(movedOn) << "the check ends by itself either way";
        char hex[3];
        snprintf(hex, sizeof hex, "%02X", c.sonic);
        EXPECT_EQ(sonicShown, hex);
        snprintf(hex, sizeof hex, "%02X", c.noise);
        EXPECT_EQ(noiseShown, hex);
        EXPECT_EQ(results.GetCheckResult("USS Check"), CString(c.result));
    }
}

// A plane may hold NGPixelsRateMax per cent of bad cells, rounded down: at 300 dpi 127 of the 2552
// of a side at the default 5 per cent. The front green LED's own plane gets that many dead cells,
// then one more.
TEST_F(CheckPagesTest, TheCmosPageAllowsBadCellsUpToItsRateAndNotOneMore)
{
    for (int dead : {127, 128})
    {
        SCOPED_TRACE(dead);
        SimPhysicalFaults& f = SimFaultsOf(*device);
        f.badPixelSide = SIDE_FRONT;
        f.badPixelColour = 1;
        f.badPixelRate = (dead + 0.5) / 2552;
        CResultSet results;
        CPspCmosCheckDlg cmos(&results);
        CPspFinalPageDlg final(&results);
        CPropertySheet sheet("SX-H480 check");
        sheet.SetWizardMode();
        sheet.AddPage(&cmos);
        sheet.AddPage(&final);
        bool movedOn = false;
        driver.OnPropertySheet([&](CPropertySheet& s) {
            movedOn = WaitForPage(s, 1);
            driver.Click(::GetDlgItem(s.m_hWnd, IDCANCEL));
        });
        sheet.DoModal();
        EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
        EXPECT_TRUE(movedOn);
        const std::string counted =
            "Front Green LED Response test - Front Green data : " + std::to_string(dead) + " / 2552\r\n";
        EXPECT_NE(LogText().find(counted), std::string::npos) << counted;
        EXPECT_EQ(results.GetCheckResult("CMOS Check"), CString(dead == 127 ? "OK" : "NG"));
    }
}
