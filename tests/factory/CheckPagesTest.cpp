// The check wizard's pages against the simulated unit: the judges of the sensor and ultrasonic
// checks, the whole series on a passing unit, and each page failing on its own fault.
#include <string>
#include <vector>

#include "CCheckWizard.h"
#include "CPspCmosCheckDlg.h"
#include "CPspFinalPageDlg.h"
#include "CPspFirmwareVersionCheckDlg.h"
#include "CPspMotorCheckDlg.h"
#include "CPspSensorCheckDlg.h"
#include "CPspUssCheckDlg.h"
#include "CSensorChataMonitor.h"
#include "CUssJudge.h"
#include "FactoryFixture.h"
#include "ProgramUtil.h"
#include "SimFaults.h"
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
protected:
    void SetUp() override
    {
        OpenScanner();
        driver.SetModalTimeout(20000);
        // The motor questions are answered as the test says; anything else is acknowledged.
        driver.ClearMessageBoxRules();
        driver.AnswerMessageBox([this](const SxhMessageBoxInfo& i) { return i.text.find("motor moving?") != std::string::npos; },
                                motorAnswer);
        driver.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDOK);
        for (const char* check : {"Sensor Check", "USS Check", "Motor Check", "CMOS Check", "Firmware Version Check"})
            SetIni(check, "WaitTime", "0");
        for (const SimVersionEntry& e : SimDeviceVersions(*device))
            SetIni("Firmware Version Check", e.name.c_str(), e.version.c_str());
    }
    // The worker presses every tested key and sensor once the check asks for them.
    void OperateSensorsWhenAsked(CPspSensorCheckDlg& page)
    {
        driver.PumpUntil([&] { return driver.GetText(page, IDC_CHECK_STATUS).find("Sensor Check II") != std::string::npos; },
                         5000);
        SimFaultsOf(*device).stuckBits = kH480Sensors;
    }
    int motorAnswer = IDYES;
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
}
