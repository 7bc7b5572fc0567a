// The feed sensor adjustment dialog on an open simulated scanner.
#include "AppFixture.h"
#include "CFeedSensorAdjustmentDlg.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimPhysicalFaults.h"
#include "resource.h"

namespace
{
// Exact text expected in the single message box after a failed write. The caption is expected to
// be empty.
const char kError[] = "Feed sensor adjust is error.\nMay be this scanner can not detect the paper on "
                      "tray.\nPlease check the feed sensor.";

class FeedSensorDlgTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        // Every test starts with a stored reference of 321, which the dialog shows as its current
        // value.
        device->Store().SetInt("feed.reference", 321);
    }
    INT_PTR Run(std::function<void(CDialog&)> step)
    {
        driver.OnModal(IDD_FEED_SENSOR_ADJUSTMENT, step);
        CFeedSensorAdjustmentDlg dlg;
        const INT_PTR result = LocDoModal(dlg, IDD_FEED_SENSOR_ADJUSTMENT);
        EXPECT_TRUE(driver.Failures().empty());
        return result;
    }
    // Reads the reference back from the simulator store. The default 128 applies only if the key
    // is missing, which SetUp rules out.
    DWORD Stored() { return device->Store().GetInt("feed.reference", 128); }
    // Makes every vendor 0xFF command with the given second byte fail until the rule is removed,
    // and returns the rule's id for SimRemoveFault.
    int FailVendor(int sub)
    {
        SimFaultRule rule;
        rule.opcode = 0xFF;
        rule.byte2 = sub;
        rule.times = kSimFaultForever;
        return SimAddFault(*device, rule);
    }
};

TEST_F(FeedSensorDlgTest, ShowsTheStoredValuesAndClosesWithOk)
{
    // The reference data field is filled with 1950 even though it is hidden, while the visible
    // field shows the stored 321.
    SimFaultsOf(*device).feedInitialValue = 1950;
    EXPECT_EQ(Run(
                  [&](CDialog& dlg)
                  {
                      EXPECT_EQ(driver.GetText(dlg, IDC_FS_CURRENT), "321");
                      EXPECT_EQ(driver.GetText(dlg, IDC_FS_REF_DATA), "1950");
                      for (int id : {IDC_FS_REF_DATA, IDC_FS_CHATA, IDC_FS_CHATA_SPIN})
                          EXPECT_FALSE(driver.IsVisible(dlg, id)) << id;
                      EXPECT_TRUE(driver.IsVisible(dlg, IDC_FS_CURRENT));
                      driver.Click(dlg, IDC_FS_CLOSE);
                  }),
              IDOK);
    EXPECT_EQ(Stored(), 321u) << "closing writes nothing";
}

TEST_F(FeedSensorDlgTest, SetWritesTheTypedValueHeldToSixteenBitsAndShowsTheStoredOne)
{
    struct
    {
        const char* typed;
        DWORD stored;
    } const cases[] = {{"1234", 1234}, {"70000", 65535}, {"65535", 65535}, {"-1", 0}, {"0", 0}};
    Run(
        [&](CDialog& dlg)
        {
            for (const auto& c : cases)
            {
                driver.SetText(dlg, IDC_FS_CURRENT, c.typed);
                driver.Click(dlg, IDC_FS_SET);
                EXPECT_EQ(Stored(), c.stored) << c.typed;
                EXPECT_EQ(driver.GetText(dlg, IDC_FS_CURRENT), std::to_string(c.stored)) << c.typed;
            }
            driver.Click(dlg, IDC_FS_CLOSE);
        });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(FeedSensorDlgTest, AFailedWriteIsToldAndTheStoredValueShownAgain)
{
    Run(
        [&](CDialog& dlg)
        {
            // The rule is removed once the click has returned, so commands after it go through.
            // The field shows 321 again, not the typed 500.
            const int id = FailVendor(0x4E);
            driver.SetText(dlg, IDC_FS_CURRENT, "500");
            driver.Click(dlg, IDC_FS_SET);
            SimRemoveFault(*device, id);
            ASSERT_EQ(driver.MessageBoxes().size(), 1u);
            EXPECT_EQ(driver.MessageBoxes()[0].text, kError);
            EXPECT_EQ(driver.MessageBoxes()[0].caption, "");
            EXPECT_EQ(driver.GetText(dlg, IDC_FS_CURRENT), "321");
            driver.Click(dlg, IDC_FS_CLOSE);
        });
    EXPECT_EQ(Stored(), 321u);
}

TEST_F(FeedSensorDlgTest, UnreadableValuesShowZeroWithoutAMessage)
{
    // Both rules stay for the whole dialog: each field that cannot be read shows 0, and no message
    // box appears.
    FailVendor(0x4D);
    FailVendor(0x4F);
    Run(
        [&](CDialog& dlg)
        {
            EXPECT_EQ(driver.GetText(dlg, IDC_FS_CURRENT), "0");
            EXPECT_EQ(driver.GetText(dlg, IDC_FS_REF_DATA), "0");
            driver.Click(dlg, IDC_FS_CLOSE);
        });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}
} // namespace
