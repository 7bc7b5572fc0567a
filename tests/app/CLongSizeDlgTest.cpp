// The long document length dialog on an open simulated scanner.
#include "AppFixture.h"
#include "CLongSizeDlg.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "resource.h"

namespace
{
// Tests the long document length dialog against a simulator that keeps the length as a big-endian
// DWORD at bytes 16 to 19 of the 128-byte service.user page. SetStored plants a value there, and
// Stored reads it back, giving 0 when the page does not exist. Run opens the dialog modally, lets
// the step registered through the SetUp hook drive it and returns the modal result. The tests
// check what the dialog shows for a stored value, what OK writes for typed lengths, and how read
// and write faults on that page change the outcome.
class LongSizeTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        driver.OnModal(IDD_LONG_SIZE, [this](CDialog& dlg) { m_step(dlg); });
    }
    INT_PTR Run(std::function<void(CDialog&)> step)
    {
        m_step = std::move(step);
        CLongSizeDlg dlg;
        const INT_PTR result = LocDoModal(dlg, IDD_LONG_SIZE);
        EXPECT_TRUE(driver.Failures().empty());
        return result;
    }
    void SetStored(DWORD value)
    {
        std::vector<BYTE>& page = device->Store().EditBlob("service.user", 128);
        // Most significant byte first: 600000, which is 0x000927C0, goes in as 00 09 27 C0.
        for (int i = 0; i < 4; i++)
            page[16 + i] = BYTE(value >> (24 - 8 * i));
    }
    DWORD Stored()
    {
        const std::vector<BYTE>* p = device->Store().FindBlob("service.user");
        if (!p)
            return 0;
        return DWORD((*p)[16]) << 24 | DWORD((*p)[17]) << 16 | DWORD((*p)[18]) << 8 | (*p)[19];
    }
    std::function<void(CDialog&)> m_step;
};

TEST_F(LongSizeTest, ShowsTheStoredLengthInWholeMillimetresAndTheRange)
{
    struct
    {
        DWORD stored;
        const char* shown;
    } const cases[] = {{1000000, "1000.0"}, {355600, "355.0"}, {500999, "500.0"}};
    for (const auto& c : cases)
    {
        SetStored(c.stored);
        Run(
            [&](CDialog& dlg)
            {
                EXPECT_EQ(driver.GetText(dlg, IDC_LS_LENGTH), c.shown) << c.stored;
                EXPECT_EQ(driver.GetText(dlg, IDC_LS_RANGE), " mm ( 355 - 1000)");
                driver.Click(dlg, IDCANCEL);
            });
        EXPECT_EQ(Stored(), c.stored) << "Cancel writes nothing";
    }
}

TEST_F(LongSizeTest, OkWritesALengthInsideTheLimitsAndRefusesOneOutside)
{
    struct
    {
        const char* typed;
        DWORD stored; // 0: refused
    } const cases[] = {
        {"355.6", 355600}, {"1000", 1000000}, {"420.1234", 420123}, {"355.5", 0},
        {"1000.001", 0},   {"abc", 0},        {"1e30", 0},          {"-5", 0},
    };
    // Typed millimetres are stored times 1000 with the rest dropped, so 420.1234 stores 420123.
    // 355.5 is refused although the range text starts at 355, while 355.6 is accepted. Plain text,
    // the overflowing 1e30 and a negative length are refused too.
    for (const auto& c : cases)
    {
        // Reset before each case, so a refused case can be seen leaving 777000 in place.
        SetStored(777000);
        const size_t boxes = driver.MessageBoxes().size();
        const INT_PTR result = Run(
            [&](CDialog& dlg)
            {
                driver.SetText(dlg, IDC_LS_LENGTH, c.typed);
                driver.Click(dlg, IDOK);
            });
        // OK closes with IDOK even when the length is refused.
        EXPECT_EQ(result, IDOK) << c.typed;
        EXPECT_EQ(Stored(), c.stored ? c.stored : 777000u) << c.typed;
        if (c.stored)
            EXPECT_EQ(driver.MessageBoxes().size(), boxes) << c.typed;
        else
        {
            // A refusal adds exactly one box.
            ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1) << c.typed;
            EXPECT_EQ(driver.MessageBoxes().back().text, "Invalid Parameter Error");
            EXPECT_TRUE(driver.MessageBoxes().back().fromWorker) << "told from the wait dialog's worker";
        }
    }
}

TEST_F(LongSizeTest, AnUnreadablePageRefusesEveryLengthAndAFailedWriteIsSilent)
{
    SetStored(600000);
    // Fails the next 0x28 command with 0x8C in byte 2 once. The first dialog's read of the page
    // fails, and later reads succeed.
    SimFaultRule read;
    read.opcode = 0x28;
    read.byte2 = 0x8C;
    read.times = 1;
    SimAddFault(*device, read);
    Run(
        [&](CDialog& dlg)
        {
            // With nothing read, the length and both limits are 0, so 600 falls outside them and
            // is refused.
            EXPECT_EQ(driver.GetText(dlg, IDC_LS_LENGTH), "0.0");
            EXPECT_EQ(driver.GetText(dlg, IDC_LS_RANGE), " mm ( 0 - 0)");
            driver.SetText(dlg, IDC_LS_LENGTH, "600");
            driver.Click(dlg, IDOK);
        });
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver.MessageBoxes()[0].text, "Invalid Parameter Error");

    // From here every matching write fails. The read is no longer faulted, so 700 lies inside the
    // limits and only the write fails.
    SimFaultRule write;
    write.opcode = 0x2A;
    write.byte2 = 0x8C;
    write.times = kSimFaultForever;
    SimAddFault(*device, write);
    EXPECT_EQ(Run(
                  [&](CDialog& dlg)
                  {
                      driver.SetText(dlg, IDC_LS_LENGTH, "700");
                      driver.Click(dlg, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(driver.MessageBoxes().size(), 1u) << "a command error is dropped";
    // The failed write left the page as SetStored made it.
    EXPECT_EQ(Stored(), 600000u);
}
} // namespace
