// The factory line from one scanner to the next: the wait between two units, which unit it
// accepts, and the level-5 device loop serving a second simulated unit plugged in while it waits.
#include <cstring>

#include "CFactoryWaitDeviceDlg.h"
#include "DeviceNotify.h"
#include "FactoryFixture.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "WinModule.h"
#include "resource.h"

namespace
{
const char kImagingClass[] = "#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

std::string PathOf(const char* vidPid, const char* serial)
{
    return std::string("\\\\?\\USB#") + vidPid + "#" + serial + kImagingClass;
}

// The second unit of the line: its own serial number, counters and device path.
SimInstallOptions SecondUnitOptions()
{
    SimInstallOptions o;
    o.devicePath = "\\\\?\\usb#vid_2e7b&pid_4c21#sxh480sim0002#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    return o;
}

std::shared_ptr<SimDevice> MakeUnit(const char* serial, DWORD totalCount)
{
    auto unit = std::make_shared<SimDevice>();
    std::vector<BYTE>& page = unit->Store().EditBlob("service.data", 128);
    std::memset(page.data() + 108, 0, 16);
    std::memcpy(page.data() + 108, serial, std::strlen(serial));
    page[4] = BYTE(totalCount >> 24);
    page[5] = BYTE(totalCount >> 16);
    page[6] = BYTE(totalCount >> 8);
    page[7] = BYTE(totalCount);
    return unit;
}

class WaitDeviceTest : public FactoryTest
{
protected:
    ~WaitDeviceTest() override { SxhRestoreModulesForTest(); }

    INT_PTR RunWait(CWordArray* productIds)
    {
        names.AddTail(CString(CZeltoToolApp::kDeviceName));
        CFactoryWaitDeviceDlg dlg(NULL, &names, productIds);
        return LocDoModal(dlg, IDD_FACTORY_WAIT_DEVICE);
    }

    CStringList names;
};
} // namespace

TEST(FactoryWaitDevicePath, AcceptsTheMakersVendorsWithAListedProductInEitherCase)
{
    CWordArray ids;
    ids.Add(0x4C21);
    ids.Add(0x4C30);
    const struct
    {
        const char* path;
        BOOL known;
    } cases[] = {
        {"\\\\?\\USB#VID_2E7B&PID_4C21#X#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}", TRUE},
        {"\\\\?\\usb#vid_2e7b&pid_4c21#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", TRUE},
        {"\\\\?\\USB#VID_3A5D&PID_4C30#X", TRUE},   // the second vendor, the second product
        {"\\\\?\\USB#VID_2E7B&PID_1234#X", FALSE},  // the maker's, another product
        {"\\\\?\\USB#VID_04B8&PID_4C21#X", FALSE},  // another maker's device with the same product id
        {"\\\\?\\USB#PID_4C21#X", FALSE},           // no vendor at all
        {"", FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFactoryWaitDeviceDlg::IsKnownDevicePath(c.path, ids), c.known) << c.path;
}

TEST_F(WaitDeviceTest, AnArrivalThatCannotBeSelectedLeavesItWaitingUntilTheScannerComes)
{
    InstallSimulator();
    device->LeaveBus();
    auto second = MakeUnit("QK000002", 20);
    CWordArray ids;
    ids.Add(0x4C21);
    int registered = -1;
    bool waitedThroughFailedSelection = false;
    driver.SetModalTimeout(10000);
    driver.OnModal(IDD_FACTORY_WAIT_DEVICE, [&](CDialog& dlg) {
        registered = SxhDeviceNotificationCount();
        // A matching path while no such unit is on the bus: the selection fails.
        SxhBroadcastDeviceChange(true, PathOf("VID_2E7B&PID_4C21", "GONE"));
        driver.After(200, [&] {
            waitedThroughFailedSelection = dlg.m_nModalResult == -1 && ::IsWindow(dlg.m_hWnd);
            SimPlugInNextUnit(second, SecondUnitOptions());
        });
    });

    EXPECT_EQ(RunWait(&ids), 1);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(registered, 1);
    EXPECT_TRUE(waitedThroughFailedSelection);
    EXPECT_EQ(SxhDeviceNotificationCount(), 0) << "the registration ends with the dialog";
}

TEST_F(WaitDeviceTest, WithoutAProductListAnyImagingArrivalIsTried)
{
    InstallSimulator();
    driver.SetModalTimeout(10000);
    driver.OnModal(IDD_FACTORY_WAIT_DEVICE, [&](CDialog&) {
        SxhBroadcastDeviceChange(true, PathOf("VID_04B8&PID_0001", "OTHER"));
    });
    EXPECT_EQ(RunWait(NULL), 1);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(WaitDeviceTest, WithoutTheNotificationEntryOnlyEndEndsIt)
{
    InstallSimulator();
    SxhRemoveModuleExportForTest("user32.dll", "RegisterDeviceNotificationA");
    CWordArray ids;
    ids.Add(0x4C21);
    bool stillWaiting = false;
    driver.SetModalTimeout(10000);
    driver.OnModal(IDD_FACTORY_WAIT_DEVICE, [&](CDialog& dlg) {
        SimPlugInNextUnit(MakeUnit("QK000002", 20), SecondUnitOptions());
        driver.After(200, [&] {
            stillWaiting = dlg.m_nModalResult == -1;
            driver.Click(dlg, IDCANCEL);
        });
    });
    EXPECT_EQ(RunWait(&ids), IDCANCEL);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(SxhDeviceNotificationCount(), 0);
}

// Login at the factory level, the first unit served, the wait, a foreign device ignored, the second
// unit plugged in and served, then "&End".
TEST_F(FactoryTest, TheFactoryLoopServesTheNextUnitPluggedInWhileItWaits)
{
    device = MakeUnit("QK000001", 10);
    InstallSimulator();
    auto second = MakeUnit("QK000002", 20);
    WriteKeyFile("TESTFACT");
    SetProfileInt("General", "WRITELOG", 1);
    driver.SetModalTimeout(10000);
    // "Close" writes its daily log into the current folder.
    ScopedCurrentFolder here(Scratch(""));

    int waits = 0;
    size_t firstRecords = 0, firstRecordsAtEnd = 0;
    // Each unit's QA is closed at once: "Close" leaves the closing exchange to the loop.
    driver.OnModal(IDD_FACTORY_QA, [&](CDialog& dlg) { driver.Click(dlg, IDCANCEL); });
    driver.OnModal(IDD_FACTORY_WAIT_DEVICE, [&](CDialog& dlg) {
        if (++waits == 2)
        {
            firstRecordsAtEnd = device->Records().size();
            driver.Click(dlg, IDCANCEL);
            return;
        }
        firstRecords = device->Records().size();
        SimResetCommandCounts(*second);
        driver.After(100, [] { SxhBroadcastDeviceChange(true, PathOf("VID_2E7B&PID_1234", "OTHERMODEL")); });
        driver.After(300, [&] { SimPlugInNextUnit(second, SecondUnitOptions()); });
    });

    EXPECT_FALSE(app->InitInstance());

    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(app->m_nUserLevel, 5);
    // Mode, wait, mode of the second unit, wait.
    EXPECT_EQ(driver.OpenedDialogs(),
              (std::vector<UINT>{IDD_FACTORY_QA, IDD_FACTORY_WAIT_DEVICE, IDD_FACTORY_QA, IDD_FACTORY_WAIT_DEVICE}));
    ASSERT_EQ(waits, 2);
    // The first unit had its closing exchange before the wait and nothing after it.
    EXPECT_GT(firstRecords, 0u);
    EXPECT_EQ(firstRecordsAtEnd, firstRecords);
    EXPECT_GE(SimCommandCount(*device, 0x28, 0x84), 1u);
    // The second one was opened (INQUIRY) and closed with its own exchange.
    EXPECT_GE(SimCommandCount(*second, 0x12), 1u);
    EXPECT_GE(SimCommandCount(*second, 0x28, 0x84), 1u);
    const std::string log = LogText();
    EXPECT_NE(log.find("VID_2E7B&PID_1234#OTHERMODEL"), std::string::npos) << log;
    const size_t known = log.find("A known device may be connected.");
    EXPECT_NE(known, std::string::npos) << log;
    EXPECT_EQ(log.find("A known device may be connected.", known + 1), std::string::npos) << "one known arrival";
    EXPECT_EQ(SxhDeviceNotificationCount(), 0);
}
