// The counters dialog on an open simulated scanner, run directly by the test driver.
#include "AppFixture.h"
#include "CCountersDlg.h"
#include "LocDialog.h"
#include "resource.h"

namespace
{
class CountersTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    DWORD Field(int offset)
    {
        const std::vector<BYTE> p = ServicePage();
        return DWORD(p[offset]) << 24 | DWORD(p[offset + 1]) << 16 | DWORD(p[offset + 2]) << 8 | p[offset + 3];
    }
    void Run(std::function<void(CDialog&)> step)
    {
        driver.OnModal(IDD_COUNTERS, [step, this](CDialog& dlg) {
            step(dlg);
            driver.Click(dlg, IDCANCEL);
        });
        CCountersDlg dlg;
        LocDoModal(dlg, IDD_COUNTERS);
        EXPECT_TRUE(driver.Failures().empty());
    }
};
} // namespace

TEST_F(CountersTest, ShowsTheCountersAndWritesOnlyFieldsThatConvert)
{
    SetServiceField(4, 500);
    SetServiceField(28, 1000);
    SetServiceField(32, 7);
    SetServiceField(68, 1200);
    std::vector<BYTE> before;
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_TOTAL_EDIT), "500");
        EXPECT_EQ(driver.GetText(dlg, IDC_P01_JAM), "7");
        EXPECT_EQ(driver.GetText(dlg, IDC_ROLLER_VALUE), "4294967096") << "1000 - 1200 in 32 bits";
        EXPECT_FALSE(driver.IsVisible(dlg, IDC_REPLACEMENT1)) << "admin rows stay hidden below level 6";
        before = ServicePage();

        driver.SetText(dlg, IDC_TOTAL_EDIT, "");
        driver.Click(dlg, IDC_SET_TOTAL);
        EXPECT_EQ(ServicePage(), before) << "an empty edit leaves its field";
        driver.SetText(dlg, IDC_P01_JAM, "4294967296");
        driver.Click(dlg, IDC_SET_P01);
        EXPECT_EQ(Field(32), 7u) << "a value beyond 32 bits does not convert";
        driver.SetText(dlg, IDC_P02_JAM, "12");
        driver.SetText(dlg, IDC_P03_JAM, "13");
        driver.Click(dlg, IDC_SET_P03);
        EXPECT_EQ(Field(36), 0u) << "only the button's own field";
        EXPECT_EQ(Field(40), 13u);
        driver.Click(dlg, IDC_SET_ALL);
        EXPECT_EQ(Field(36), 12u);
        EXPECT_EQ(Field(68), 1200u);

        // A write that fails is told, and the unit keeps its page.
        const size_t boxes = driver.MessageBoxes().size();
        device->FailNext(0x2A, 1, SimSense{2, 0x04, 0x00}, 0x8C);
        driver.SetText(dlg, IDC_P02_JAM, "99");
        driver.Click(dlg, IDC_SET_P02);
        EXPECT_EQ(driver.MessageBoxes().size(), boxes + 1) << "the write error is shown";
        EXPECT_EQ(Field(36), 12u);
    });
}

TEST_F(CountersTest, ResetShowsTheNewReplacementsSoSetAllKeepsIt)
{
    app->m_nUserLevel = 6;
    SetServiceField(28, 3000);
    SetServiceField(68, 1000);
    SetServiceField(76, 900);
    Run([&](CDialog& dlg) {
        EXPECT_TRUE(driver.IsVisible(dlg, IDC_REPLACEMENT2));
        EXPECT_TRUE(driver.IsEnabled(dlg, IDC_SET_ROLLER));
        EXPECT_EQ(driver.GetText(dlg, IDC_ROLLER_EDIT), "");
        driver.Click(dlg, IDC_RESET_ROLLER);
        EXPECT_EQ(driver.GetText(dlg, IDC_ROLLER_VALUE), "0");
        EXPECT_EQ(driver.GetText(dlg, IDC_REPLACEMENT2), "3000");
        driver.Click(dlg, IDC_SET_ALL);
    });
    EXPECT_EQ(Field(68), 3000u);
    EXPECT_EQ(Field(76), 3000u);
    EXPECT_EQ(Field(84), 3000u);
    EXPECT_EQ(Field(28), 3000u) << "an empty roller edit keeps the roller count";
}

TEST_F(CountersTest, AFailedReadIsShownAndNothingIsWrittenUntilAReadSucceeds)
{
    SetServiceField(4, 800);
    SetServiceField(28, 50);
    device->FailNext(0x28, 1, SimSense{2, 0x04, 0x00}, 0x8C);
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_FALSE(driver.IsEnabled(dlg, IDC_SET_ALL));
        EXPECT_FALSE(driver.IsEnabled(dlg, IDC_SET_TOTAL));
        // Even a "Set All" that reaches the dialog past its disabled button writes nothing.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SET_ALL, BN_CLICKED), 0);
        EXPECT_EQ(Field(4), 800u) << "the zeros shown are never written";
        EXPECT_EQ(Field(28), 50u);
        driver.Click(dlg, IDC_RESET_ROLLER);
        EXPECT_TRUE(driver.IsEnabled(dlg, IDC_SET_ALL));
        EXPECT_EQ(driver.GetText(dlg, IDC_TOTAL_EDIT), "800");
        driver.Click(dlg, IDC_SET_ALL);
    });
    EXPECT_EQ(Field(4), 800u);
    EXPECT_EQ(Field(68), 50u);
}
