// The main dialog's jobs on a unit operated by hand through its control channel, as a user of the
// simulated unit runs them: the chart put on the tray, a jam cleared, the stored words read back.
#include <string>
#include <vector>

#include "ControlHand.h"
#include "MainDialogFixture.h"
#include "SimControl.h"
#include "SimControlChannel.h"
#include "resource.h"

namespace
{
class MainDialogByHandTest : public MainDialogTest
{
protected:
    std::string Hand(const std::string& request) { return HandRequest(channel, request); }
    std::string Shown(const std::string& name) { return SimControlStatusFields(Hand("status"))[name]; }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : driver.MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    SimControlServer channel{Scratch("unit.sock")};
};
} // namespace

TEST_F(MainDialogByHandTest, RegistrationAdjustmentRunsOnTheChartPutOnTheTrayAndAJamIsClearedByHand)
{
    ASSERT_TRUE(channel.Serving()) << channel.Problem();
    Open(1, "SX-H480");
    // The adjustment's limits are the registry values, as in the program's run.
    app->m_Scanner.LoadSettings();
    // Nothing on the tray yet.
    Run([&](CDialog& dlg) { EXPECT_TRUE(driver.Click(dlg, IDC_REGISTRATION_ADJUSTMENT)); });
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No page was found in the feeder."});
    // A jam in the middle of the scan: the tool tells it, keeps the old words; the sheet stays in.
    EXPECT_EQ(Hand("load regist"), "ok tray=1");
    EXPECT_EQ(Hand("fault jam-at-read on 1"), "ok");
    Run([&](CDialog& dlg) { EXPECT_TRUE(driver.Click(dlg, IDC_REGISTRATION_ADJUSTMENT)); });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"No page was found in the feeder.",
                                                 "Paper jammed in scanner; clear paper and continue."}));
    EXPECT_EQ(Shown("path"), "regist:jammed");
    EXPECT_EQ(Shown("jam-p01"), "1");
    EXPECT_EQ(Shown("regist-off"), "0");
    EXPECT_EQ(Shown("regist-on"), "0");

    // The fault off and the jam cleared, the next chart adjusts the words.
    EXPECT_EQ(Hand("fault jam-at-read off"), "ok");
    EXPECT_EQ(Hand("clear-jam"), "ok");
    EXPECT_EQ(Hand("load regist"), "ok tray=1");
    Run([&](CDialog& dlg) { EXPECT_TRUE(driver.Click(dlg, IDC_REGISTRATION_ADJUSTMENT)); });
    EXPECT_EQ(Boxes().size(), 2u) << testing::PrintToString(Boxes());
    // 300 dpi, widest setting 100 dots, both mechanical offsets 80 dots: the margins come out 90
    // and 89 lines (the bottom search counts one less), so On = -(100 - 180) and Off = 100 - 178.
    EXPECT_EQ(Shown("regist-on"), "80");
    EXPECT_EQ(Shown("regist-off"), "-78");
    EXPECT_EQ(Shown("tray"), "0");
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}
