// The factory line at level 5: login by key file, the QA steps on each unit, the scanning application
// started and waited for, the logs, and the next unit waited for and served.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "AppFixture.h"
#include "ControlHand.h"
#include "CFactoryQAMode.h"
#include "ProgramUtil.h"
#include "SimControl.h"
#include "SimControlChannel.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimSensors.h"
#include "Windows.h"
#include "resource.h"

namespace
{
std::shared_ptr<SimDevice> MakeUnit(const char* serial)
{
    auto unit = std::make_shared<SimDevice>();
    std::vector<BYTE>& page = unit->Store().EditBlob("service.data", 128);
    std::memset(page.data() + 108, 0, 16);
    std::memcpy(page.data() + 108, serial, std::strlen(serial));
    return unit;
}

std::string SerialOf(SimDevice& unit)
{
    const std::vector<BYTE>* page = unit.Store().FindBlob("service.data");
    if (!page)
        return "";
    return std::string(reinterpret_cast<const char*>(page->data() + 108), strnlen(reinterpret_cast<const char*>(page->data() + 108), 16));
}

class FactoryLineTest : public AppTest
{
protected:
    FactoryLineTest()
    {
        m_ini = (LPCSTR)GetProgramIniPath();
        WriteIni("");
        char cwd[4096] = {};
        if (getcwd(cwd, sizeof cwd))
            m_oldCwd = cwd;
        if (chdir(Scratch("").c_str()) != 0)
            ADD_FAILURE() << "chdir";
        m_launched = Scratch("launched.txt");
        WriteApplication(Scratch("Pexil3"));
        SetProfileString("FactoryQAMode", "Selected Application", Scratch("Pexil3").c_str());
        WriteKeyFile("TESTFACT");
        driver.SetModalTimeout(60000);
        // A healthy line shows no message: the first one is the fault, and ends the run at once.
        driver.ClearMessageBoxRules();
        driver.RefuseUnansweredMessageBoxes();
    }
    ~FactoryLineTest() override
    {
        std::remove(m_ini.c_str());
        if (!m_oldCwd.empty() && chdir(m_oldCwd.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
    }

    void WriteIni(const std::string& more)
    {
        std::ofstream(m_ini, std::ios::trunc | std::ios::binary)
            << "[Serial Number]\r\nSERIAL_NUMBER=QKR#####\r\n[Wireless]\r\nREGION=JP\r\n" << more;
    }

    // The scanning application: records its arguments, takes a while, then records its end.
    void WriteApplication(const std::string& path)
    {
        std::ofstream(path, std::ios::trunc) << "#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\" >> '" << m_launched
                                             << "'; done\nsleep 0.3\necho end >> '" << m_launched << "'\n";
        chmod(path.c_str(), 0755);
    }

    // Step 1 by the barcode reader's code, then the chain runs by itself to the hand-over.
    // The worker sets the sheet that the paper wait asks for: the scale chart before step 2, the
    // registration chart and the white sheet of the light correction before step 3.
    void SetSheetsWhenAsked()
    {
        driver.OnModal(IDD_START_SIGNAL, [this](CDialog& d) {
            const std::string text = driver.GetText(d, IDC_START_SIGNAL_MESSAGE);
            prompts.push_back(text);
            if (text == "縮率調整用原稿をセットしてください。")
                Load({"scale"});
            else if (text == "光量調整用原稿をセットしてください。")
                Load({"regist", "white"});
        });
        // While the unit restarts after the light correction the worker takes the sheets off the
        // tray, which the feed sensor adjustment and check need empty.
        driver.OnModal(IDD_WAIT_DEVICE_ARRIVAL, [this](CDialog&) {
            if (m_channel)
            {
                EXPECT_EQ(Hand("unload"), "ok tray=0");
                return;
            }
            std::lock_guard<std::recursive_mutex> lock(Unit().Mutex());
            SimPaperOf(Unit()).tray.clear();
        });
    }
    // All at once, so the paper wait finds every sheet or none whenever it looks: by one request
    // of the unit's control channel when the test has one, else onto the tray under one lock.
    void Load(const std::vector<std::string>& kinds)
    {
        if (m_channel)
        {
            std::string request = "load";
            for (const std::string& kind : kinds)
                request += " " + kind;
            EXPECT_EQ(Hand(request), "ok tray=" + std::to_string(kinds.size()));
            return;
        }
        std::lock_guard<std::recursive_mutex> lock(Unit().Mutex());
        for (const std::string& kind : kinds)
            SimPaperOf(Unit()).AddSheets(kind == "scale"    ? SimSheet::ScaleChart()
                                         : kind == "regist" ? SimSheet::RegistChart()
                                                            : SimSheet::White());
    }
    std::string Hand(const std::string& request) { return HandRequest(*m_channel, request); }
    std::unique_ptr<SimControlServer> m_channel;
    SimDevice& Unit() { return current ? *current : *device; }

    void ServeByChain(CDialog& dlg, const std::string& code)
    {
        if (!m_bCodeRule)
        {
            m_bCodeRule = true;
            driver.OnModal(IDD_SERIAL_INPUT, [this](CDialog& d) {
                driver.SetText(d, IDC_CODE_INPUT, m_code);
                driver.PressKey(SxhTestDriver::Item(d, IDC_CODE_INPUT), VK_RETURN);
            });
        }
        m_code = code;
        EXPECT_TRUE(driver.Click(dlg, IDC_QA_SERIAL_INPUT));
    }
    std::shared_ptr<SimDevice> current;
    std::vector<std::string> prompts;
    bool m_bCodeRule = false;
    std::string m_code;

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const auto& b : driver.MessageBoxes())
            out.push_back(b.text);
        return out;
    }

    std::string m_ini;
    std::string m_oldCwd;
    std::string m_launched;
};
} // namespace

TEST_F(FactoryLineTest, EachUnitGoesThroughEveryStepToTheApplicationAndTheNextUnitIsServed)
{
    device = MakeUnit("OLD00001");
    InstallSimulator();
    auto second = MakeUnit("OLD00002");
    SetSheetsWhenAsked();

    int units = 0, waits = 0;
    std::string launchedAtHandOver;
    std::vector<std::string> identities;
    driver.OnModal(IDD_FACTORY_QA, [&](CDialog& dlg) {
        ++units;
        identities.push_back(driver.GetText(dlg, IDC_QA_IDENTITY));
        ServeByChain(dlg, units == 1 ? "QKR00101" : "XYZQKR00102");
    });
    driver.OnModal(IDD_FACTORY_WAIT_DEVICE, [&](CDialog& dlg) {
        // Read before anything else runs: the application must have ended by now.
        launchedAtHandOver = ReadAll(m_launched);
        std::remove(m_launched.c_str());
        if (++waits == 1)
            driver.After(100, [&] {
                current = second;
                SimPlugInNextUnit(second);
            });
        else
            driver.Click(dlg, IDCANCEL);
    });

    EXPECT_FALSE(app->InitInstance());

    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(app->m_nUserLevel, 5);
    EXPECT_EQ(units, 2);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    // Each unit holds the serial it was given (the last 8 characters of a longer code).
    EXPECT_EQ(SerialOf(*device), "QKR00101");
    EXPECT_EQ(SerialOf(*second), "QKR00102");
    // The feed sensor of each unit was adjusted to its empty-tray level: after the light correction
    // had taken its sheets off the tray, not with them lying over the sensor.
    for (SimDevice* unit : {device.get(), second.get()})
        EXPECT_EQ(unit->Store().GetInt("feed.reference", 0), DWORD(SimAdChannels(*unit)[2]));
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_NE(identities[0].find("\tOLD00001"), std::string::npos) << identities[0];
    EXPECT_NE(identities[1].find("\tOLD00002"), std::string::npos) << identities[1];
    // The application ran with its driver argument, and the unit left only once it had ended.
    EXPECT_EQ(launchedAtHandOver, "arg:/ISISDriverName:SXH480.pxn\nend\n");
    // One scale line per unit, with its new serial.
    const std::string scale = ReadAll(Scratch("UlvarAdjustLog.log"));
    EXPECT_EQ(scale.rfind("QKR00101\t", 0), 0u) << scale;
    EXPECT_NE(scale.find("\nQKR00102\t"), std::string::npos) << scale;
}

TEST_F(FactoryLineTest, TheLineRunsTwoUnitsWithTheChartsAndTheNextUnitGivenByHand)
{
    device = MakeUnit("OLD00001");
    InstallSimulator();
    m_channel = std::make_unique<SimControlServer>(Scratch("unit.sock"));
    ASSERT_TRUE(m_channel->Serving()) << m_channel->Problem();
    SetSheetsWhenAsked();

    int units = 0, waits = 0;
    std::string attached;
    driver.OnModal(IDD_FACTORY_QA, [&](CDialog& dlg) {
        ++units;
        ServeByChain(dlg, units == 1 ? "QKR00101" : "QKR00102");
    });
    driver.OnModal(IDD_FACTORY_WAIT_DEVICE, [&](CDialog& dlg) {
        if (++waits == 1)
            driver.After(100, [&] {
                attached = Hand("next-unit");
                current = SimInstalledDevice();
            });
        else
            driver.Click(dlg, IDCANCEL);
    });

    EXPECT_FALSE(app->InitInstance());

    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(units, 2);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(attached.rfind("ok unit=", 0), 0u) << attached;
    // The second pass served the unit the command attached, a new one in place of the first.
    ASSERT_TRUE(current);
    EXPECT_NE(current, device);
    EXPECT_EQ(SerialOf(*device), "QKR00101");
    EXPECT_EQ(SerialOf(*current), "QKR00102");
    const std::string scale = ReadAll(Scratch("UlvarAdjustLog.log"));
    EXPECT_EQ(scale.rfind("QKR00101\t", 0), 0u) << scale;
    EXPECT_NE(scale.find("\nQKR00102\t"), std::string::npos) << scale;
}
