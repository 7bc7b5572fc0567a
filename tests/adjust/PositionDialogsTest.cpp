// The registration data and imprinter position dialogs on the simulated scanner's stored pairs.
#include <algorithm>
#include <map>
#include <set>

#include "AppFixture.h"
#include "CImprinterResistDlg.h"
#include "CRegistDataDlg.h"
#include "LocDialog.h"
#include "resource.h"

namespace
{
// Sense triple given to FailNext for every failure injected in this file.
const SimSense kNotReady{2, 0x04, 0x00};

// Opens the simulated unit by name for each test. Run drives one dialog of a given template with a
// step kept per template.
class PositionDialogsTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        driver.SetModalTimeout(5000);
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    // Stores the two words as a 4-byte blob, high byte first.
    void SetPair(const char* name, WORD w0, WORD w2)
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        std::vector<BYTE>& b = device->Store().EditBlob(name, 4);
        b = {BYTE(w0 >> 8), BYTE(w0), BYTE(w2 >> 8), BYTE(w2)};
    }
    // Reads a stored pair back high byte first. A blob that is absent or shorter than 4 bytes
    // reads as {0, 0}.
    std::pair<WORD, WORD> Pair(const char* name)
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        const std::vector<BYTE>* b = device->Store().FindBlob(name);
        if (!b || b->size() < 4)
            return {0, 0};
        return {WORD((*b)[0] << 8 | (*b)[1]), WORD((*b)[2] << 8 | (*b)[3])};
    }
    // Counts the entries of the fixture's opcode record that match exactly, such as "FF 00 48".
    size_t Count(const char* opcode)
    {
        const std::vector<std::string> ops = Opcodes();
        return size_t(std::count(ops.begin(), ops.end(), std::string(opcode)));
    }
    // The driver keeps its rules, so each template gets one that runs the current step.
    template <class Dlg> INT_PTR Run(UINT id, std::function<void(CDialog&)> step)
    {
        // insert returns true only the first time an id is seen, so each template gets one rule.
        // The rule looks up m_steps when the dialog appears, which is why the assignment below
        // still takes effect.
        if (m_ruled.insert(id).second)
            driver.OnModal(id, [id, this](CDialog& dlg) {
                m_steps[id](dlg);
                // Closes the dialog after the step so LocDoModal returns.
                driver.Close(dlg);
            });
        m_steps[id] = step;
        Dlg dlg;
        const INT_PTR result = LocDoModal(dlg, id);
        EXPECT_TRUE(driver.Failures().empty());
        return result;
    }

private:
    // Template ids that already have a modal rule.
    std::set<UINT> m_ruled;
    // The step to run for each template's next dialog.
    std::map<UINT, std::function<void(CDialog&)>> m_steps;
};
} // namespace

TEST_F(PositionDialogsTest, RegistrationWordsAreShownSignedAndWrittenWithinSixteenBits)
{
    SetPair("regist.data", 0xFF9C, 0x0032);
    Run<CRegistDataDlg>(IDD_REGIST_DATA, [&](CDialog& dlg) {
        // 0xFF9C is read as a signed 16-bit word, giving -100.
        EXPECT_EQ(driver.GetText(dlg, IDC_REGIST_OFF), "-100");
        EXPECT_EQ(driver.GetText(dlg, IDC_REGIST_ON), "50");
        // -7 goes as 0xFFF9, and 40000 is held at 0x7FFF (32767) instead of wrapping to 0x9C40.
        driver.SetText(dlg, IDC_REGIST_OFF, "-7");
        driver.SetText(dlg, IDC_REGIST_ON, "40000");
        driver.Click(dlg, IDC_REGIST_SET);
        EXPECT_EQ(Pair("regist.data"), std::make_pair(WORD(0xFFF9), WORD(0x7FFF))) << "40000 does not wrap";

        // A failed write is told; the dialog stays with what the user typed.
        device->FailNext(0xFF, 1, kNotReady, 0x48);
        // Only the ON edit changes. After the failure, the stored word is still the earlier
        // 0x7FFF.
        driver.SetText(dlg, IDC_REGIST_ON, "12");
        driver.Click(dlg, IDC_REGIST_SET);
        ASSERT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_EQ(driver.MessageBoxes()[0].caption, "");
        EXPECT_TRUE(driver.MessageBoxes()[0].type & MB_TOPMOST);
        EXPECT_EQ(driver.GetText(dlg, IDC_REGIST_ON), "12");
        EXPECT_EQ(Pair("regist.data").second, 0x7FFF);
    });
}

TEST_F(PositionDialogsTest, ARegistrationReadErrorIsToldAndTheDialogCloses)
{
    // The read at open fails, so the dialog ends with IDCANCEL before it shows.
    device->FailNext(0xFF, 1, kNotReady, 0x47);
    bool ran = false;
    // A direct rule instead of Run, because the dialog must never reach it.
    driver.OnModal(IDD_REGIST_DATA, [&](CDialog& dlg) {
        ran = true;
        driver.Click(dlg, IDCANCEL);
    });
    CRegistDataDlg dlg;
    EXPECT_EQ(LocDoModal(dlg, IDD_REGIST_DATA), IDCANCEL);
    EXPECT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_FALSE(ran) << "no dialog of zeros to write from";
    // No write command was sent.
    EXPECT_EQ(Count("FF 00 48"), 0u);
}

TEST_F(PositionDialogsTest, ImprinterWordsShowAsMillimetresRoundedHalfUp)
{
    // 59 and 60 fall on either side of a rounding boundary and show as 1.2 and 1.3. Negative words
    // round the same way away from zero.
    struct Case
    {
        WORD word;
        const char* shown;
    } cases[] = {{59, "1.2"}, {60, "1.3"}, {0, "0.0"}, {WORD(-59), "-1.2"}, {WORD(-60), "-1.3"}, {2362, "50.0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        // Word 0 gets the case value. Word 2 gets its neighbour, which only has to show something.
        SetPair("regist.imprinter", c.word, WORD(c.word + 1));
        Run<CImprinterResistDlg>(IDD_IMPRINTER_RESIST, [&](CDialog& dlg) {
            EXPECT_EQ(driver.GetText(dlg, IDC_IMPRINTER_TRAIL), c.shown);
            EXPECT_EQ(driver.GetText(dlg, IDC_IMPRINTER_LEADING).empty(), false);
        });
    }
    // Distinct words show which edit each one feeds.
    SetPair("regist.imprinter", 60, 59);
    Run<CImprinterResistDlg>(IDD_IMPRINTER_RESIST, [&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_IMPRINTER_TRAIL), "1.3") << "word 0 is the trailing edge";
        EXPECT_EQ(driver.GetText(dlg, IDC_IMPRINTER_LEADING), "1.2");
    });
}

TEST_F(PositionDialogsTest, ImprinterSetWritesTypedMillimetresAndReadsThemBack)
{
    // 1.25 mm goes as 59 and -0.5 as -24. Plus and minus 1000 are held at the signed 16-bit
    // limits, and text that is not a number goes as 0.
    struct Case
    {
        const char* typed;
        WORD word;
    } cases[] = {{"1.25", 59}, {"-0.5", WORD(-24)}, {"1000", 32767}, {"-1000", WORD(-32768)}, {"x", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Both words start at 100, so the trailing word goes back as 99 after its round trip
        // through the shown 2.1.
        SetPair("regist.imprinter", 100, 100);
        Run<CImprinterResistDlg>(IDD_IMPRINTER_RESIST, [&](CDialog& dlg) {
            driver.SetText(dlg, IDC_IMPRINTER_LEADING, c.typed);
            driver.Click(dlg, IDC_IMPRINTER_SET);
            // Both edits are taken as shown: the trail's 100 shows as 2.1 mm and goes back as 99.
            EXPECT_EQ(Pair("regist.imprinter"), std::make_pair(WORD(99), c.word));
            CString shown;
            // The expected text uses the dialog's own conversion, so the read-back check does not
            // depend on the factor.
            shown.Format("%0.1f", CImprinterResistDlg::WordToMillimetres(c.word));
            EXPECT_EQ(driver.GetText(dlg, IDC_IMPRINTER_LEADING), (LPCSTR)shown) << "read back after the write";
        });
    }
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(PositionDialogsTest, ImprinterSetSendsNothingUnchangedAndTellsAFailedWrite)
{
    SetPair("regist.imprinter", 59, 60);
    Run<CImprinterResistDlg>(IDD_IMPRINTER_RESIST, [&](CDialog& dlg) {
        device->ClearRecords();
        driver.Click(dlg, IDC_IMPRINTER_SET);
        // Unchanged edits send no command.
        EXPECT_TRUE(device->Records().empty()) << "nothing changed, nothing sent";

        device->FailNext(0xFF, 1, kNotReady, 0x48);
        // The failing write leaves the stored pair at 59 and 60 and keeps the typed 3.0.
        driver.SetText(dlg, IDC_IMPRINTER_TRAIL, "3.0");
        driver.Click(dlg, IDC_IMPRINTER_SET);
        ASSERT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_EQ(driver.MessageBoxes()[0].caption, "");
        EXPECT_EQ(driver.GetText(dlg, IDC_IMPRINTER_TRAIL), "3.0") << "the typed value stays";
        EXPECT_EQ(Pair("regist.imprinter"), std::make_pair(WORD(59), WORD(60)));

        // The test job stops at a failed write: no test scan follows.
        EXPECT_FALSE(driver.IsEnabled(dlg, IDC_IMPRINTER_TEST));
        device->FailNext(0xFF, 1, kNotReady, 0x48);
        device->ClearRecords();
        // Sent directly because the button is disabled. The write before the test scan fails
        // again, which adds a second box and sends no scan command.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IMPRINTER_TEST, BN_CLICKED), 0);
        EXPECT_EQ(driver.MessageBoxes().size(), 2u);
        EXPECT_EQ(Count("1B 00 00"), 0u);
    });
}

TEST_F(PositionDialogsTest, AnImprinterReadErrorAtOpenIsToldAndTheDialogStays)
{
    // Unlike the registration dialog, a failed read here leaves the dialog open with empty edits.
    device->FailNext(0xFF, 1, kNotReady, 0x47);
    bool ran = false;
    Run<CImprinterResistDlg>(IDD_IMPRINTER_RESIST, [&](CDialog& dlg) {
        ran = true;
        EXPECT_EQ(driver.GetText(dlg, IDC_IMPRINTER_TRAIL), "");
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(driver.MessageBoxes().size(), 1u);
}
