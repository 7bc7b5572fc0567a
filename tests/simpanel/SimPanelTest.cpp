// The panel of the simulated unit: it finds the unit from the SXH_SIMULATOR value, its switches
// operate the unit, and it shows what the unit reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "SimBus.h"
#include "SimControl.h"
#include "SimControlChannel.h"
#include "SimPaperPath.h"
#include "SimPanel.h"
#include "SimPhysicalFaults.h"

namespace
{
template <class T> T* Find(QWidget& panel, const QString& text)
{
    for (T* w : panel.findChildren<T*>())
        if (w->text() == text)
            return w;
    return nullptr;
}

// A unit installed in this process, its channel served where a panel of its state file looks.
class SimPanelTest : public ::testing::Test
{
protected:
    SimPanelTest()
    {
        if (!mkdtemp(m_folder))
            ADD_FAILURE() << "mkdtemp";
        stateFile = std::string(m_folder) + "/unit.state";
        server = std::make_unique<SimControlServer>(
            SimControlSocketPath(SimControlFolder(), stateFile, long(getpid())));
    }
    ~SimPanelTest() override
    {
        server.reset();
        std::filesystem::remove_all(m_folder);
    }

    int m_argc = 1;
    char m_name[16] = "simpanel_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication app{m_argc, m_argv};
    std::shared_ptr<SimDevice> device = std::make_shared<SimDevice>();
    SimInstallGuard guard{device};
    char m_folder[32] = "/tmp/sxh-simpanel-XXXXXX";
    std::string stateFile;
    std::unique_ptr<SimControlServer> server;
};
} // namespace

TEST_F(SimPanelTest, ItsSwitchesOperateTheUnitAndItShowsWhatTheUnitReports)
{
    ASSERT_TRUE(server->Serving()) << server->Problem();
    SimPanel panel(stateFile, 0);
    panel.Poll();
    ASSERT_EQ(panel.LastStatus().rfind("ok ", 0), 0u) << panel.LastStatus();

    // Two registration charts onto the tray, the cover opened, the back side's LEDs dead.
    panel.findChild<QComboBox*>()->setCurrentText("regist");
    panel.findChild<QSpinBox*>()->setValue(2);
    Find<QPushButton>(panel, "Load")->click();
    QCheckBox* cover = Find<QCheckBox>(panel, "Cover open");
    ASSERT_TRUE(cover);
    cover->click();
    QCheckBox* dead = Find<QCheckBox>(panel, "dead-side");
    ASSERT_TRUE(dead);
    QLineEdit* side = nullptr;
    for (QLineEdit* e : panel.findChildren<QLineEdit*>())
        if (e->placeholderText() == "front|back")
            side = e;
    ASSERT_TRUE(side);
    side->setText("back");
    dead->click();
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        EXPECT_EQ(SimPaperOf(*device).tray.size(), 2u);
        EXPECT_TRUE(SimFaultsOf(*device).deadSide[1]);
    }
    EXPECT_NE(panel.LastStatus().find(" cover=open "), std::string::npos) << panel.LastStatus();
    EXPECT_NE(panel.LastStatus().find(" faults=dead-side:back"), std::string::npos) << panel.LastStatus();
    EXPECT_TRUE(Find<QLabel>(panel, "2:regist*2"));
    EXPECT_TRUE(cover->isChecked());
    EXPECT_TRUE(dead->isChecked());

    // A change made by someone else shows at the next poll; switching back closes the cover.
    ASSERT_EQ(SimControlAnswer("fault dead-side off"), "ok");
    panel.Poll();
    EXPECT_FALSE(dead->isChecked());
    cover->click();
    EXPECT_NE(panel.LastStatus().find(" cover=closed "), std::string::npos) << panel.LastStatus();
    EXPECT_FALSE(cover->isChecked());
}

TEST_F(SimPanelTest, TheHandLaysItsSheetsInOneRequestInTheOrderGathered)
{
    ASSERT_TRUE(server->Serving()) << server->Problem();
    SimPanel panel(stateFile, 0);
    panel.Poll();
    QLabel* hand = panel.findChild<QLabel*>("hand");
    QPushButton* lay = Find<QPushButton>(panel, "Lay the hand");
    ASSERT_TRUE(hand && lay);
    auto add = [&](const char* kind, int count)
    {
        panel.findChild<QComboBox*>()->setCurrentText(kind);
        panel.findChild<QSpinBox*>()->setValue(count);
        Find<QPushButton>(panel, "Add to hand")->click();
    };
    // The tray as the unit's status shows it: "5:scale,regist,white*3".
    auto tray = []
    {
        const std::string status = SimControlAnswer("status");
        const size_t at = status.find(" tray=") + 6;
        return status.substr(at, status.find(' ', at) - at);
    };

    // Room for three more sheets: a hand of four is refused whole, as one request is, and the
    // message line shows that request.
    ASSERT_EQ(SimControlAnswer("load document 97"), "ok tray=97");
    add("regist", 1);
    add("white", 2);
    add("white", 1);
    EXPECT_EQ(hand->text().toStdString(), "regist,white*3");
    lay->click();
    EXPECT_EQ(tray(), "97:document*97");
    EXPECT_TRUE(Find<QLabel>(panel, "load regist white 3: error: the tray holds 100 sheets; it has 97"));
    EXPECT_EQ(hand->text().toStdString(), "empty");

    // On an empty tray the hand goes on in the order it was gathered, and is empty again.
    ASSERT_EQ(SimControlAnswer("unload"), "ok tray=0");
    add("scale", 1);
    add("regist", 1);
    add("white", 3);
    lay->click();
    EXPECT_EQ(tray(), "5:scale,regist,white*3");
    EXPECT_EQ(hand->text().toStdString(), "empty");
    EXPECT_TRUE(Find<QLabel>(panel, "5:scale,regist,white*3"));
    lay->click();
    EXPECT_EQ(tray(), "5:scale,regist,white*3");
    EXPECT_TRUE(Find<QLabel>(panel, "The hand holds no sheets: add some first."));

    // The hand holds no more than the tray does.
    add("white", 100);
    add("regist", 1);
    EXPECT_EQ(hand->text().toStdString(), "white*100");
    EXPECT_TRUE(Find<QLabel>(panel, "The hand holds at most 100 sheets, as the tray does."));
}
