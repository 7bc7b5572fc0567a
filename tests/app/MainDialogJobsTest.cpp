// The main dialog's buttons run their jobs against the simulated unit.
#include <algorithm>
#include <functional>

#include "MainDialogFixture.h"
#include "CZeltoToolDlg.h"
#include "LocDialog.h"
#include "resource.h"

namespace
{
// Adds nothing to the fixture; it only gives these tests their own suite name.
class MainDialogJobsTest : public MainDialogTest {};

// One button check: the user level and product the unit opens with, the main dialog button to
// click, and the dialog template that click should open.
struct OpenRow
{
    int level;
    const char* product;
    int button;
    UINT dialog;
};
} // namespace

TEST_F(MainDialogJobsTest, EachDialogButtonOpensItsDialog)
{
    const OpenRow rows[] = {
        {6, "SX-H480", IDC_ADCON, IDD_ADCON_MONITOR},
        {6, "SX-H480", IDC_NW, IDD_NETWORK_PARAM},
        {6, "SX-H480", IDC_INFRARED_LIGHT, IDD_SCANNER_CFG},
        {6, "SX-H480", IDC_HARDWARE, IDD_HARDWARE},
        {1, "SX-H480", IDC_COUNTER, IDD_COUNTERS},
        {1, "SX-H480", IDC_DOCUMENT_SENSOR_ADJUSTMENT, IDD_ADJUSTMENT},
        {6, "SX-H480", IDC_CMOS_MONITOR, IDD_CMOS_MONITOR},
        {1, "SX-H480", IDC_DCON_CHECK, IDD_DCON_CHECK},
        {1, "SX-H480", IDC_CHECK_DEVICE, IDD_CHECK_DEVICE},
    };
    // current points at the row being run, so each rule can tell whether the dialog it caught is
    // the one this row expects.
    const OpenRow* current = nullptr;
    UINT opened = 0;
    // One rule per template, set once before the loop, because the driver keeps every rule for the
    // whole test; each rule closes its dialog so the click returns and the main dialog's step can
    // go on.
    for (const OpenRow& r : rows)
        driver.OnModal(r.dialog, [&, id = r.dialog](CDialog& dlg) {
            // A button that opens another listed dialog still gets that dialog closed, but opened
            // stays 0 and the check after Run fails.
            if (current && current->dialog == id)
                opened = id;
            driver.Close(dlg.m_hWnd);
        });
    for (const OpenRow& r : rows)
    {
        SCOPED_TRACE("button " + std::to_string(r.button));
        // Each row starts on a fresh unit at its own level, so the counter, adjustment and check
        // rows are tried at level 1 and the rest at level 6.
        Reopen(r.level, r.product);
        current = &r;
        opened = 0;
        Run([&](CDialog& dlg) { EXPECT_TRUE(driver.Click(dlg, r.button)); });
        EXPECT_EQ(opened, r.dialog);
    }
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(MainDialogJobsTest, InitializeAndClearResetTheCountersAndShowTheNewCount)
{
    for (int button : {IDC_INITIALIZE, IDC_CLEAR})
    {
        SCOPED_TRACE("button " + std::to_string(button));
        Reopen(5, "SX-H480");
        // Offset 4 of the service page is the total count that TotalCountOnUnit reads back,
        // big-endian in four bytes.
        SetServiceField(4, 1000);
        std::string before, after;
        Run([&](CDialog& dlg) {
            before = driver.GetText(dlg, IDC_TOTAL_COUNT);
            // Drops the commands sent while the dialog opened, so Opcodes afterwards holds only
            // what the click sent.
            device->ClearRecords();
            EXPECT_TRUE(driver.Click(dlg, button));
            after = driver.GetText(dlg, IDC_TOTAL_COUNT);
        });
        EXPECT_EQ(before, "1000");
        EXPECT_EQ(after, "0");
        EXPECT_EQ(TotalCountOnUnit(), 0u);
        const std::vector<std::string> ops = Opcodes();
        const bool initialized = std::any_of(ops.begin(), ops.end(),
                                             [](const std::string& op) { return op == "FF 00 FC"; });
        // Only Initialize sends "FF 00 FC"; Clear must reset the count without it.
        EXPECT_EQ(initialized, button == IDC_INITIALIZE);
    }
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(MainDialogJobsTest, ScaleRateShowsTheModelsInstructionAndAFailedRunnerLeavesTheDialogOpen)
{
    const char kUTurn[] = "Set U turn pass and separate mode on scanner, before you start adjustment.";
    const char kSeparation[] = "Set separation-mode on, before you start adjustment.";
    const struct
    {
        const char* product;
        const char* instruction;
    } cases[] = {
        {"SX-780", kUTurn},       {"SX-H365", kUTurn},     {"SX-H480", kUTurn},
        {"SX-H390", kSeparation}, {"SX-H380", kSeparation},
    };
    bool runner = false;
    // Set once for all products; it records that the adjustment runner opened and closes it at
    // once.
    driver.OnModal(IDD_ADJUSTMENT, [&](CDialog& dlg) {
        runner = true;
        driver.Close(dlg.m_hWnd);
    });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.product);
        // Closes and reopens on the same simulated device with a new product, unlike Reopen, which
        // builds a fresh one.
        app->m_Scanner.CloseDevice();
        Open(6, c.product);
        runner = false;
        bool after = false;
        // Message boxes pile up across products, so this product's first box is found at the count
        // taken before its run.
        const size_t boxesBefore = driver.MessageBoxes().size();
        Run([&](CDialog& dlg) {
            EXPECT_TRUE(driver.Click(dlg, IDC_SCALE_RATE_ADJUSTMENT));
            // The stop ends the handler only; the main dialog still answers.
            after = driver.IsVisible(dlg, IDC_CLOSE);
        });
        EXPECT_TRUE(runner);
        EXPECT_TRUE(after);
        const auto& boxes = driver.MessageBoxes();
        // The instruction first; the runner's own failure follows it.
        ASSERT_GT(boxes.size(), boxesBefore);
        const auto& box = boxes[boxesBefore];
        EXPECT_EQ(box.text, c.instruction);
        EXPECT_EQ(box.caption, "Scale adjustment");
        // Only the low four bits, the button set, are compared, so icon or default-button flags do
        // not matter.
        EXPECT_EQ(box.type & 0xF, UINT(MB_OKCANCEL));
        // m_hMain is the handle the fixture's rule recorded for the main dialog.
        EXPECT_EQ(box.owner, m_hMain);
    }
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}
