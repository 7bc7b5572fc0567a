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
} // namespace

TEST(SimPanel, ItsSwitchesOperateTheUnitAndItShowsWhatTheUnitReports)
{
    int argc = 1;
    char name[] = "simpanel_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    auto device = std::make_shared<SimDevice>();
    SimInstallGuard guard(device);
    char folder[] = "/tmp/sxh-simpanel-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string stateFile = std::string(folder) + "/unit.state";
    {
        SimControlServer server(SimControlSocketPath(SimControlFolder(), stateFile, long(getpid())));
        ASSERT_TRUE(server.Serving()) << server.Problem();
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
    std::filesystem::remove_all(folder);
}
