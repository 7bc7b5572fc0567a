// The README's worked example of the factory line, followed as a worker follows it: the program INI
// of the demonstration, the factory level, the hand on the unit's control channel, each request sent
// only once the line has asked for it, and what the README says the tool shows checked on the way.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "ControlHand.h"
#include "CScanner.h"
#include "ProgramUtil.h"
#include "SimControl.h"
#include "SimControlChannel.h"
#include "SimFaults.h"
#include "SimFlash.h"
#include "Windows.h"
#include "resource.h"

namespace
{
const char kScalePrompt[] = "縮率調整用原稿をセットしてください。";
const char kLightPrompt[] = "光量調整用原稿をセットしてください。";

// One field of a status answer ("tray=1:white"), empty when it has none.
std::string Field(const std::string& status, const std::string& name)
{
    return SimControlStatusFields(status)[name];
}

class FactoryLineExampleTest : public AppTest
{
protected:
    FactoryLineExampleTest()
    {
        std::filesystem::copy_file(SXH_SOURCE_DIR "/res/demo/SXH480Tool.ini", m_ini,
                                   std::filesystem::copy_options::overwrite_existing);
        // The line writes its logs into the current folder.
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(Scratch(""));
        WriteKeyFile("testfact");
        InstallSimulator();
        m_channel = std::make_unique<SimControlServer>(Scratch("unit.sock"));
        driver.SetModalTimeout(60000);
        // No application chosen with "7. Select App": the one box of the walk. Any other box is a
        // fault of the walk and ends it.
        driver.ClearMessageBoxRules();
        driver.AnswerMessageBoxContaining("Cannot start", IDOK);
        driver.RefuseUnansweredMessageBoxes();
    }
    ~FactoryLineExampleTest() override
    {
        m_channel.reset();
        std::remove(m_ini.c_str());
        std::error_code ignored;
        std::filesystem::current_path(m_oldCwd, ignored);
    }

    std::string Hand(const std::string& request) { return HandRequest(*m_channel, request); }

    std::vector<BYTE> TempFile(const char* name) const
    {
        std::ifstream in(Scratch("sxh480-" + std::to_string(getuid()) + "/" + name), std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_ini = (LPCSTR)GetProgramIniPath();
    std::filesystem::path m_oldCwd;
    std::unique_ptr<SimControlServer> m_channel;
};
} // namespace

TEST_F(FactoryLineExampleTest, TheReadmesWalkRunsThroughStepFourAsItSays)
{
    ASSERT_TRUE(m_channel->Serving()) << m_channel->Problem();
    CDialog* qa = nullptr;
    std::string caption, serialShown, identity;
    bool serialDone = false;
    std::vector<std::string> prompts, logAtLightPrompt;
    std::string scaleAnswer, unloadAnswer, statusAtRestart, restartText, waitPrompt, statusAtWait;
    std::vector<std::string> lightAnswers;

    driver.OnModal(IDD_FACTORY_QA, [&](CDialog& dlg) {
        qa = &dlg;
        caption = driver.GetText(dlg.m_hWnd);
        driver.Click(dlg, IDC_QA_SERIAL_INPUT);
    });
    // "type the code of the unit's label, QKR48001, and Enter (as a barcode reader sends it)"
    driver.OnModal(IDD_SERIAL_INPUT, [&](CDialog& dlg) {
        driver.SetText(dlg, IDC_CODE_INPUT, "QKR48001");
        driver.PressKey(SxhTestDriver::Item(dlg, IDC_CODE_INPUT), VK_RETURN);
    });
    driver.OnModal(IDD_START_SIGNAL, [&](CDialog& dlg) {
        const std::string asked = driver.GetText(dlg, IDC_START_SIGNAL_MESSAGE);
        prompts.push_back(asked);
        if (asked == kScalePrompt)
        {
            serialShown = driver.GetText(*qa, IDC_QA_SERIAL);
            identity = driver.GetText(*qa, IDC_QA_IDENTITY);
            serialDone = driver.IsVisible(*qa, IDC_QA_DONE_SERIAL);
            scaleAnswer = Hand("load scale");
        }
        else if (asked == kLightPrompt)
        {
            logAtLightPrompt.push_back(ReadAll(Scratch("UlvarAdjustLog.log")));
            // Both sheets in one motion.
            lightAnswers.push_back(Hand("load regist white"));
        }
    });
    // The unit restarts after the light adjustment: the white sheet is taken off the tray then.
    driver.OnModal(IDD_WAIT_DEVICE_ARRIVAL, [&](CDialog& dlg) {
        restartText = driver.GetText(dlg, IDC_WAIT_TEXT);
        statusAtRestart = Hand("status");
        unloadAnswer = Hand("unload");
    });
    driver.OnModal(IDD_FACTORY_WAIT_DEVICE, [&](CDialog& dlg) {
        waitPrompt = driver.GetText(dlg, IDC_WAIT_PROMPT);
        statusAtWait = Hand("status");
        driver.Click(dlg, IDCANCEL); // "End"
    });

    EXPECT_FALSE(app->InitInstance());

    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(app->m_nUserLevel, 5);
    EXPECT_EQ(caption, "Factory QA Mode");
    // Step 1: the code's last 8 characters are the serial number, with the done mark.
    EXPECT_EQ(serialShown, "QKR48001");
    EXPECT_NE(identity.find("\tQKR48001"), std::string::npos) << identity;
    EXPECT_TRUE(serialDone);
    const std::vector<BYTE> page = ServicePage();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.data() + 108)), "QKR48001");
    // Step 2 asked for the scale chart, took it, and logged the unit's scale before asking for more.
    EXPECT_EQ(prompts, (std::vector<std::string>{kScalePrompt, kLightPrompt}));
    EXPECT_EQ(scaleAnswer, "ok tray=1");
    EXPECT_EQ(logAtLightPrompt, std::vector<std::string>{"QKR48001\t0.228882\n"});
    // Step 3: both sheets in one motion, the registration words stored, the white sheet back on the
    // tray when the unit restarts, and taken off then.
    EXPECT_EQ(lightAnswers, std::vector<std::string>{"ok tray=2"});
    EXPECT_EQ(restartText, "Wait!\nA little more.");
    EXPECT_EQ(Field(statusAtRestart, "tray"), "1:white") << statusAtRestart;
    EXPECT_EQ(Field(statusAtRestart, "regist-on"), "80") << statusAtRestart;
    EXPECT_EQ(Field(statusAtRestart, "regist-off"), "-78") << statusAtRestart;
    EXPECT_EQ(unloadAnswer, "ok tray=0");
    // The light adjustment's table went into the flash, and the unit restarted once to take it up.
    const std::vector<BYTE> table = TempFile("Dokotai.dat");
    ASSERT_FALSE(table.empty());
    std::vector<BYTE> flash(table.size());
    EXPECT_TRUE(SimFlashRead(*device, CScanner::ADJUST_DATA_ADDRESS, flash.data(), DWORD(flash.size())));
    EXPECT_EQ(flash, table);
    EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), 1u);
    // Step 4: the counters cleared, no application to start, and the line waits for the next unit.
    std::vector<std::string> boxes;
    for (const auto& b : driver.MessageBoxes())
        boxes.push_back(b.text);
    EXPECT_EQ(boxes, std::vector<std::string>{"Cannot start \"\"."});
    for (const char* counter : {"total", "roller", "jam-p01", "jam-p02", "jam-p03"})
        EXPECT_EQ(Field(statusAtWait, counter), "0") << counter << ": " << statusAtWait;
    EXPECT_EQ(waitPrompt, "Please attach a scanner to PC.");
}
