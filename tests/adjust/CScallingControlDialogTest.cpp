// The scaling control dialog on an open simulated scanner, run as the main dialog runs it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "AppFixture.h"
#include "CMemoryBlock.h"
#include "CScallingControlDialog.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimMedia.h"
#include "SimPaperPath.h"
#include "resource.h"

namespace
{
// Sense data handed to FailNext in the failure tests below, so each armed failure reports a
// not-ready condition.
const SimSense kNotReady{2, 0x04, 0x00};

// What ImageMagick says of an image, by its format string.
std::string Identify(const std::string& format, const std::string& path)
{
    // Both format and path are quoted for the shell, and stderr is merged into the pipe so an
    // ImageMagick error comes back as the result text instead of being lost.
    const std::string cmd = "identify -format '" + format + "' '" + path + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return "";
    char out[256] = "";
    // A single read of at most 255 bytes leaves room for the terminator; longer output is cut off,
    // which is enough for the short numeric formats used here.
    const size_t n = fread(out, 1, sizeof out - 1, p);
    out[n] = 0;
    ::pclose(p);
    return out;
}

// Each test gets the simulator installed and the scanner opened before it runs; the helpers read
// and write the simulator's stored blobs directly, bypassing the dialog, so a test can set what
// the unit holds and check what Set or Reset wrote.
class ScalingControlTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        // ASSERT stops the test at once if the simulated device cannot be opened, so no step runs
        // against a closed scanner.
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    void SetRegist(int off, int on)
    {
        // Stored big-endian as off high, off low, on high, on low: for example -118 becomes 0xFF,
        // 0x8A.
        std::vector<BYTE>& r = device->Store().EditBlob("regist.data", 4);
        r = {BYTE(off >> 8), BYTE(off), BYTE(on >> 8), BYTE(on)};
    }
    // Off, On as signed words.
    std::pair<int, int> Regist()
    {
        const std::vector<BYTE>* r = device->Store().FindBlob("regist.data");
        if (!r || r->size() < 4)
            return {0, 0};
        // Casting through short sign-extends each word, so 0xFF8A reads back as -118; a missing or
        // short blob reads as {0, 0}.
        return {short((*r)[0] << 8 | (*r)[1]), short((*r)[2] << 8 | (*r)[3])};
    }
    void SetUserScale(WORD value)
    {
        // The user scale lives at bytes 44 and 45 of the 128-byte page, high byte first.
        std::vector<BYTE>& page = device->Store().EditBlob("service.user", 128);
        page[44] = BYTE(value >> 8);
        page[45] = BYTE(value);
    }
    WORD UserScale()
    {
        const std::vector<BYTE>* p = device->Store().FindBlob("service.user");
        // A missing page reads as 0, which differs from the neutral 0x8000 a Set writes, so a test
        // can tell whether anything was written.
        return p ? WORD((*p)[44] << 8 | (*p)[45]) : 0;
    }
    // Paints the dialog now, as the screen would.
    void Paint(CDialog& dlg) { EXPECT_TRUE(driver.RenderToPng(dlg.m_hWnd, Scratch("scaling.png"))); }
    // How much the front view varies as painted now: near 0 for an empty view.
    double FrontViewSpread(CDialog& dlg)
    {
        // The view is cropped 4 pixels inside each edge so its frame does not count, and
        // ImageMagick's WxH+X+Y crop is appended to the file name.
        CRect view;
        dlg.GetDlgItem(IDC_SCALING_FRONT_VIEW)->GetWindowRect(&view);
        dlg.ScreenToClient(&view);
        char crop[64];
        snprintf(crop, sizeof crop, "[%dx%d+%d+%d]", view.Width() - 8, view.Height() - 8, view.left + 4, view.top + 4);
        Paint(dlg);
        // atof gives 0 for error text, which reads the same as an empty view.
        return std::atof(Identify("%[fx:standard_deviation]", Scratch("scaling.png") + crop).c_str());
    }
    // An unset factory scale reads as the neutral 0x8000.
    DWORD FactoryScale() { return device->Store().GetInt("scale.factory", 0x8000); }
    void Run(std::function<void(CDialog&)> step)
    {
        // The driver keeps every rule: one, acting out the current step.
        m_step = step;
        // The handler is registered once and always calls m_step, so each Run swaps in its own
        // step; after the step the handler clicks Cancel, which is what ends the modal loop.
        if (!m_registered)
            driver.OnModal(IDD_SCALING_CONTROL, [this](CDialog& dlg) {
                m_step(dlg);
                driver.Click(dlg, IDCANCEL);
            });
        m_registered = true;
        CScallingControlDialog dlg;
        LocDoModal(dlg, IDD_SCALING_CONTROL);
        // Any rule the driver could not carry out is a failure of the test.
        EXPECT_TRUE(driver.Failures().empty());
    }

private:
    // Step for the current Run; it is replaced on every call.
    std::function<void(CDialog&)> m_step;
    // Guards against registering a second handler for the same dialog.
    bool m_registered = false;
};

// The static conversions need no device. Scales 32440 and 33096 lie 328 either side of 0x8000 and
// show as minus and plus one percent.
TEST(ScalingConversions, PercentMillimetresAndDots)
{
    const struct
    {
        WORD scale;
        const char* text;
    } scales[] = {{0x8000, "0.00 percent"}, {32440, "-1.00 percent"}, {33096, "1.00 percent"}};
    for (const auto& c : scales)
        EXPECT_EQ(std::string(CScallingControlDialog::ScaleText(c.scale)), c.text) << c.scale;

    const struct
    {
        int dots;
        const char* text;
    } regists[] = {{-118, "-5.0"}, {0, "0.0"}, {-2, "0.0"}, {24, "1.0"}};
    for (const auto& c : regists)
        EXPECT_EQ(std::string(CScallingControlDialog::RegistText(c.dots)), c.text) << c.dots;

    const struct
    {
        double mm;
        short dots;
    } mms[] = {{1.0, 23}, {-1.0, -23}, {-5.0, -118}, {2000.0, 32767}, {-2000.0, -32768}};
    for (const auto& c : mms)
        EXPECT_EQ(CScallingControlDialog::RegistDots(c.mm), c.dots) << c.mm;
}

TEST_F(ScalingControlTest, ShowsTheUnitsValuesAndSetWritesWhatIsShown)
{
    // The unit starts with factory -1 %, user +1 % and regist off -5.0 mm, on 1.0 mm.
    device->Store().SetInt("scale.factory", 32440);
    SetUserScale(33096);
    SetRegist(-118, 24);
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_FACTORY_TEXT), "-1.00 percent");
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_USER_TEXT), "1.00 percent");
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_REGIST_OFF), "-5.0");
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_REGIST_ON), "1.0");
        EXPECT_EQ(driver.GetPos(driver.Item(dlg, IDC_SCALING_FACTORY_SLIDER)), 32440);
        // At the default user level the administrator-only adjust button is hidden.
        EXPECT_FALSE(driver.IsVisible(dlg, IDC_SCALING_SCALE_ADJUST)) << "administrators only";

        driver.Scroll(dlg, IDC_SCALING_USER_SLIDER, SB_LINELEFT);
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_USER_TEXT), "1.00 percent") << "33095 rounds the same";
        // SB_LEFT moves the user slider to its lower end, 31784, which shows as -3.00 percent.
        driver.Scroll(dlg, IDC_SCALING_USER_SLIDER, SB_LEFT);
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_USER_TEXT), "-3.00 percent");
        driver.SetText(dlg, IDC_SCALING_REGIST_ON, "2.0");
        driver.SetText(dlg, IDC_SCALING_REGIST_OFF, "-1.0");
        driver.Click(dlg, IDOK);
        // Only the Cancel clicked by Run's handler ends the modal loop.
        EXPECT_TRUE(::IsWindow(dlg.m_hWnd)) << "Set keeps the dialog open";
    });
    // The user scale stored is the slider's end; the typed -1.0 and 2.0 mm become -23 and 47 dots,
    // and the factory scale stays as read.
    EXPECT_EQ(UserScale(), 31784u);
    EXPECT_EQ(FactoryScale(), 32440u);
    EXPECT_EQ(Regist(), std::make_pair(-23, 47));
}

// "&Set" gives back what the unit held where the user changed nothing since it was read: a scale
// beyond its slider's range, and regist words whose millimetre text would come back a dot less.
// It sends the same commands whatever was changed.
TEST_F(ScalingControlTest, SetWritesBackExactlyWhatWasReadWhereNothingWasChanged)
{
    device->Store().SetInt("scale.factory", 32000); // the slider starts at 32440
    SetUserScale(31000);                            // the slider starts at 31784
    SetRegist(-78, 80);                             // -3.3 mm and 3.4 mm
    // Opcodes recorded on a Set with nothing changed, and on a Set after the On edit, compared at
    // the end.
    std::vector<std::string> untouched, changed;
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_USER_TEXT), "-5.40 percent");
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_REGIST_OFF), "-3.3");
        // Clearing the records makes Opcodes list only what this one Set sent.
        device->ClearRecords();
        driver.Click(dlg, IDOK);
        untouched = Opcodes();
        EXPECT_EQ(UserScale(), 31000u);
        EXPECT_EQ(FactoryScale(), 32000u);
        EXPECT_EQ(Regist(), std::make_pair(-78, 80));

        // A changed value alone is taken from what the dialog shows.
        driver.SetText(dlg, IDC_SCALING_REGIST_ON, "2.0");
        device->ClearRecords();
        driver.Click(dlg, IDOK);
        changed = Opcodes();
        // Off keeps the -78 that was read, not a value converted back from its "-3.3" text.
        EXPECT_EQ(Regist(), std::make_pair(-78, 47));
        driver.Scroll(dlg, IDC_SCALING_USER_SLIDER, SB_LINERIGHT);
        driver.Click(dlg, IDOK);
        EXPECT_EQ(UserScale(), 31785u) << "moved from the slider's end";
        EXPECT_EQ(FactoryScale(), 32000u);
    });
    // Every Set sends these four commands in this order, whatever was edited.
    EXPECT_EQ(untouched, (std::vector<std::string>{"28 00 8C", "2A 00 8C", "FF 00 44", "FF 00 48"}));
    EXPECT_EQ(changed, untouched);
}

// A unit that never had its user scale set holds the neutral 0x8000, as a fresh one does.
TEST_F(ScalingControlTest, AFreshUnitShowsNeutralScales)
{
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_FACTORY_TEXT), "0.00 percent");
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_USER_TEXT), "0.00 percent");
        // Set on a fresh simulator writes the neutral user scale into a page that was never
        // stored.
        driver.Click(dlg, IDOK);
    });
    EXPECT_EQ(UserScale(), 0x8000u);
}

TEST_F(ScalingControlTest, ResetWritesNeutralValuesAndSpinsStayWithinFiveMillimetres)
{
    device->Store().SetInt("scale.factory", 32500);
    SetUserScale(33000);
    // Off +10, on -10 dots; the check after the spins shows they are still the unit's values.
    SetRegist(10, -10);
    Run([&](CDialog& dlg) {
        const struct
        {
            const char* typed;
            int delta;
            const char* shown;
        } spins[] = {{"7.3", -1, "5.0"}, {"7.3", 1, "5.0"}, {"-9", -1, "-5.0"},
                     {"4.98", -1, "5.0"}, {"1.0", -1, "1.1"}, {"1.0", 1, "0.9"}};
        for (const auto& s : spins)
        {
            driver.SetText(dlg, IDC_SCALING_REGIST_ON, s.typed);
            // The delta is negated before it is passed to the spin control.
            driver.Spin(dlg, IDC_SCALING_REGIST_ON_SPIN, -s.delta);
            EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_REGIST_ON), s.shown) << s.typed << " " << s.delta;
        }
        EXPECT_EQ(Regist(), std::make_pair(10, -10)) << "spins send nothing";

        // Reset writes at once; the checks after Run read what it stored.
        driver.Click(dlg, IDC_SCALING_RESET);
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_FACTORY_TEXT), "0.00 percent");
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_REGIST_ON), "0.0");
    });
    EXPECT_EQ(FactoryScale(), 0x8000u);
    EXPECT_EQ(UserScale(), 0x8000u);
    EXPECT_EQ(Regist(), std::make_pair(0, 0));
}

TEST_F(ScalingControlTest, FailedWritesAreToldAndBootModeReadsAndResetsNothing)
{
    device->Store().SetInt("scale.factory", 32500);
    Run([&](CDialog& dlg) {
        // Set and Reset each meet a failing 0xFF command and must each raise exactly one message
        // box.
        for (int button : {int(IDOK), IDC_SCALING_RESET})
        {
            const size_t boxes = driver.MessageBoxes().size();
            // Arms a single failure of an 0xFF command with the not-ready sense.
            device->FailNext(0xFF, 1, kNotReady);
            driver.Click(dlg, button);
            EXPECT_EQ(driver.MessageBoxes().size(), boxes + 1) << button;
        }
    });

    // Values that were never read are not shown: not in boot mode, nor after a failed read.
    device->Store().SetInt("scale.factory", 32600);
    for (const char* unread : {"boot mode", "read error"})
    {
        SCOPED_TRACE(unread);
        // The first pass enters boot mode; the second arms a failure of the first read instead.
        if (unread[0] == 'b')
            app->m_Scanner.SetBootMode(TRUE);
        else
            device->FailNext(0xFF, 1, kNotReady);
        Run([&](CDialog& dlg) {
            for (int id : {IDC_SCALING_FACTORY_TEXT, IDC_SCALING_USER_TEXT, IDC_SCALING_REGIST_ON,
                           IDC_SCALING_REGIST_OFF})
                EXPECT_EQ(driver.GetText(dlg, id), "") << id;
            // Reset is clicked only in boot mode, and the final check proves it wrote nothing.
            if (app->m_Scanner.IsBootMode())
                driver.Click(dlg, IDC_SCALING_RESET);
        });
        // Boot mode is cleared after each pass so the next pass and the rest of the test start
        // normally.
        app->m_Scanner.SetBootMode(FALSE);
    }
    EXPECT_EQ(FactoryScale(), 32600u);
}

TEST_F(ScalingControlTest, PreviewScanWritesBothSidesAndPaintsWithAndWithoutThem)
{
    std::string front, back;
    Run([&](CDialog& dlg) {
        auto viewSpread = [&] { return FrontViewSpread(dlg); };

        // No preview yet: zoom and panning paint nothing and keep the bars in range.
        driver.Scroll(dlg, IDC_SCALING_ZOOM, SB_RIGHT);
        EXPECT_LT(viewSpread(), 0.01) << "an empty view";
        driver.Scroll(dlg, IDC_SCALING_FRONT_HSCROLL, SB_RIGHT);
        // Panning right on an empty view stops the bar at position 10 instead of running past its
        // range.
        EXPECT_EQ(driver.GetPos(driver.Item(dlg, IDC_SCALING_FRONT_HSCROLL)), 10);
        driver.Scroll(dlg, IDC_SCALING_ZOOM, SB_LEFT);

        // First resolution and first size in the lists; the checks below expect 300 dpi A4.
        driver.SelectItem(dlg, IDC_SCALING_RESOLUTION, 0);
        driver.SelectItem(dlg, IDC_SCALING_SIZE, 0);
        SimPaperOf(*device).AddSheets(SimSheet::Document(), 1);
        driver.Click(dlg, IDC_SCALING_SCAN);
        EXPECT_TRUE(driver.MessageBoxes().empty());
        char folder[MAX_PATH] = "";
        ::GetTempPathA(MAX_PATH, folder);
        // The previews are written to the system temporary folder under fixed names.
        front = std::string(folder) + "PreViewFront.bmp";
        back = std::string(folder) + "PreViewBack.bmp";
        for (const std::string& path : {front, back})
        {
            SCOPED_TRACE(path);
            int w = 0, h = 0, paper = 0, text = 0;
            // Width, height, 1 if the mean is above half brightness, and 1 if the darkest pixel is
            // below 0.3.
            const std::string seen = Identify("%w %h %[fx:mean>0.5] %[fx:minima<0.3]", path);
            ASSERT_EQ(sscanf(seen.c_str(), "%d %d %d %d", &w, &h, &paper, &text), 4) << seen;
            EXPECT_EQ(w, 2480) << "A4 at 300 dpi";
            EXPECT_GT(h, 3000);
            // The page may come in shorter than a full A4 length but never longer.
            EXPECT_LE(h, 3507);
            EXPECT_EQ(paper, 1) << "white paper";
            EXPECT_EQ(text, 1) << "dark text lines";
        }
        EXPECT_GT(viewSpread(), 0.1) << "the page is drawn";
        driver.Scroll(dlg, IDC_SCALING_ZOOM, SB_PAGERIGHT);
        EXPECT_GT(viewSpread(), 0.05) << "zoomed in";

        // An empty tray is told and the old preview stays painted.
        driver.Click(dlg, IDC_SCALING_SCAN);
        EXPECT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_GT(viewSpread(), 0.05);
    });
    // Once the dialog has closed, both preview files are gone.
    EXPECT_NE(::access(front.c_str(), F_OK), 0) << "the dialog removes its previews";
    EXPECT_NE(::access(back.c_str(), F_OK), 0);
}

// A refused temporary folder, from the second scan on: nothing is written into the current folder, and
// the views no longer show the first page.
TEST_F(ScalingControlTest, ARefusedTemporaryFolderWritesNoPreviewAndDropsTheOldOne)
{
    Run([&](CDialog& dlg) {
        // Two sheets, so that the second scan has paper to feed.
        SimPaperOf(*device).AddSheets(SimSheet::Document(), 2);
        driver.Click(dlg, IDC_SCALING_SCAN);
        ASSERT_GT(FrontViewSpread(dlg), 0.1) << "the first page is drawn";

        RefusedTempFolder refused(Scratch("current"));
        driver.Click(dlg, IDC_SCALING_SCAN);
        EXPECT_TRUE(driver.MessageBoxes().empty());
        // WrittenHere lists the files written into that folder; it must stay empty.
        EXPECT_EQ(refused.WrittenHere(), std::vector<std::string>{});
        EXPECT_LT(FrontViewSpread(dlg), 0.01) << "the first page is no longer shown";
    });
}

// Memory that runs short after the page came in, while its two sides are cut out: the dialog says
// so and stays, and the next scan with memory enough shows the page.
TEST_F(ScalingControlTest, AMemoryShortageWhileCuttingThePreviewIsToldAndTheDialogStays)
{
    struct Limit
    {
        // Restores the memory limit when the test ends, even if an ASSERT returns early.
        ~Limit() { SxhSetMemoryBlockLimitForTest(SIZE_MAX); }
    } lifted;
    // The eject wait follows the page's collection and comes before the cut.
    SimFaultRule rule;
    rule.opcode = 0x28;
    rule.byte2 = 0xA1;
    // The hook lowers the memory limit to 1 MiB at the eject wait and returns false, so the
    // command itself is never failed.
    rule.when = [](SimDevice&) {
        SxhSetMemoryBlockLimitForTest(1 << 20);
        return false;
    };
    const int shortage = SimAddFault(*device, rule);
    char folder[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, folder);
    const std::string front = std::string(folder) + "PreViewFront.bmp";
    Run([&](CDialog& dlg) {
        SimPaperOf(*device).AddSheets(SimSheet::Document(), 2);
        driver.Click(dlg, IDC_SCALING_SCAN);
        // The limit is lifted right after the scan so that the checks and the next scan run
        // normally.
        SxhSetMemoryBlockLimitForTest(SIZE_MAX);
        // Zero hits confirm the rule failed no command; it served only as the hook.
        EXPECT_EQ(SimFaultHits(*device, shortage), 0);
        ASSERT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_EQ(driver.MessageBoxes()[0].text, "Not enough memory.");
        EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
        // MFC keeps -1 in m_nModalResult until EndDialog is called, so -1 means the dialog was not
        // ended.
        EXPECT_EQ(dlg.m_nModalResult, -1) << "the dialog stays open";
        EXPECT_NE(::access(front.c_str(), F_OK), 0) << "no preview was written";

        // The second sheet is scanned with no memory limit, raises no new box and writes the
        // preview.
        SimRemoveFault(*device, shortage);
        driver.Click(dlg, IDC_SCALING_SCAN);
        EXPECT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_EQ(::access(front.c_str(), F_OK), 0);
    });
}

TEST_F(ScalingControlTest, AFailedAdjustmentRunLeavesTheShownValues)
{
    // A user level of 6 shows and enables the administrator-only scale adjust button.
    app->m_nUserLevel = 6;
    SetRegist(0, 0);
    // An empty handler lets the adjustment dialog run its job and close by itself.
    driver.OnModal(IDD_ADJUSTMENT, [](CDialog&) {});
    Run([&](CDialog& dlg) {
        EXPECT_TRUE(driver.IsVisible(dlg, IDC_SCALING_SCALE_ADJUST));
        EXPECT_TRUE(driver.IsEnabled(dlg, IDC_SCALING_SCALE_ADJUST));
        // The empty tray fails both runs; whatever the unit holds then is not taken.
        SetRegist(12, -12);
        // Values the unit holds after the failed runs, which the dialog must not show.
        device->Store().SetInt("scale.factory", 32440);
        for (int button : {IDC_SCALING_REGIST_ADJUST, IDC_SCALING_SCALE_ADJUST})
            driver.Click(dlg, button);
        // The dialog still shows what it read at opening: regist 0 and the unset factory scale.
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_REGIST_ON), "0.0");
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_FACTORY_TEXT), "0.00 percent");
    });
    const std::vector<UINT>& opened = driver.OpenedDialogs();
    // Both buttons opened the adjustment dialog, once each.
    EXPECT_EQ(std::count(opened.begin(), opened.end(), UINT(IDD_ADJUSTMENT)), 2);
}

TEST_F(ScalingControlTest, RegistrationAdjustmentShowsTheNewWords)
{
    // The limits come from the registry values, as in the program's run.
    app->m_Scanner.LoadSettings();
    SetRegist(12, -12);
    driver.OnModal(IDD_ADJUSTMENT, [](CDialog&) {});
    Run([&](CDialog& dlg) {
        // A registration chart sheet on the tray lets the adjustment run succeed.
        SimPaperOf(*device).AddSheets(SimSheet::RegistChart());
        driver.Click(dlg, IDC_SCALING_REGIST_ADJUST);
        const auto [off, on] = Regist();
        EXPECT_NE(on, -12) << "the adjustment stored new words";
        // The dialog shows the stored words through the same RegistText conversion.
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_REGIST_ON), std::string(CScallingControlDialog::RegistText(on)));
        EXPECT_EQ(driver.GetText(dlg, IDC_SCALING_REGIST_OFF), std::string(CScallingControlDialog::RegistText(off)));
    });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}
} // namespace
