// The provider over a made-up sysfs tree: which nodes reach the stand-ins' lists, under which
// names and places, and how units that come and go are announced.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "../win/ScratchFolder.h"
#include "CSTIIF.h"
#include "DeviceNotify.h"
#include "SgBus.h"
#include "Sti.h"
#include "StiCdb.h"
#include "Windows.h"

namespace fs = std::filesystem;

namespace
{
// A device interface whose one configured name, at index 0, is chosen by the test. This lets
// presence be checked for any name.
class NamedSti : public CSTIIF
{
public:
    explicit NamedSti(std::string name) : m_name(std::move(name)) {}
    // Any other index answers an empty name.
    const char* GetDeviceName(int index) override { return index == 0 ? m_name.c_str() : ""; }

private:
    std::string m_name;
};

// /sys as the kernel lays it out: the SCSI device below its host (and below a USB device for a
// unit on USB), and the class link of its sg node.
class FakeSysfs
{
public:
    FakeSysfs() { fs::create_directories(Dev()); }

    std::string Root() const { return m_dir / "sys"; }
    std::string Dev() const { return m_dir / "dev"; }

    // usbIds "2e7b:4c21" or empty; the device file in /dev too.
    void AddNode(const std::string& node, const std::string& hctl, const std::string& type,
                 const std::string& vendor, const std::string& model, const std::string& usbIds = "",
                 const std::string& serial = "")
    {
        // The host folder comes from the first HCTL field: "3:0:0:0" gives host3.
        std::string host = "host" + hctl.substr(0, hctl.find(':'));
        fs::path parent = fs::path(Root()) / "devices" / "pci0000:00";
        if (!usbIds.empty())
        {
            // A USB unit sits below a USB device folder that holds idVendor, idProduct and an
            // optional serial, and then below its interface folder.
            parent /= "usb1/1-" + node;
            fs::create_directories(parent);
            ScratchFolder::Write(parent / "idVendor", usbIds.substr(0, 4) + "\n");
            ScratchFolder::Write(parent / "idProduct", usbIds.substr(5) + "\n");
            if (!serial.empty())
                ScratchFolder::Write(parent / "serial", serial + "\n");
            parent /= "1-" + node + ":1.0";
        }
        // The target folder is the HCTL without the LUN: "4:0:1:0" gives target4:0:1.
        fs::path device = parent / host / ("target" + hctl.substr(0, hctl.rfind(':'))) / hctl;
        fs::create_directories(device);
        ScratchFolder::Write(device / "type", type + "\n");
        // sysfs pads as INQUIRY does.
        ScratchFolder::Write(device / "vendor", (vendor + "        ").substr(0, 8) + "\n");
        ScratchFolder::Write(device / "model", (model + "                ").substr(0, 16) + "\n");
        ScratchFolder::Write(device / "rev", "1.20\n");
        fs::path cls = fs::path(Root()) / "class" / "scsi_generic" / node;
        fs::create_directories(cls);
        fs::create_symlink(device, cls / "device");
        // An empty file marks the device node. Without it the unit is not present.
        ScratchFolder::Write(fs::path(Dev()) / node, "");
    }

    // Only the class entry and the /dev file go. The device folders stay behind.
    void RemoveNode(const std::string& node)
    {
        fs::remove_all(fs::path(Root()) / "class" / "scsi_generic" / node);
        fs::remove(fs::path(Dev()) / node);
    }

private:
    ScratchFolder m_scratch;
    // Members are initialised in declaration order, so m_scratch must come first for Path() to be
    // set.
    fs::path m_dir = m_scratch.Path();
};

// Only action, subsystem and devname are set; devpath stays empty.
SgUevent Event(const std::string& action, const std::string& subsystem, const std::string& node)
{
    SgUevent e;
    e.action = action;
    e.subsystem = subsystem;
    e.devname = node;
    return e;
}

// Collects arrivals and removals heard by the device-change listener, skipping
// DBT_DEVNODES_CHANGED. The mutex is there because the callback and Take can run on different
// threads. The listener is registered in the member initialiser, so it is heard from construction
// until the destructor removes it.
struct Heard
{
    std::mutex lock;
    std::vector<std::pair<WPARAM, std::string>> events;
    int id = SxhAddDeviceChangeListener(
        [this](WPARAM event, const std::string& path)
        {
            if (event == DBT_DEVNODES_CHANGED)
                return;
            std::lock_guard<std::mutex> l(lock);
            events.emplace_back(event, path);
        });
    ~Heard() { SxhRemoveDeviceChangeListener(id); }
    std::vector<std::pair<WPARAM, std::string>> Take()
    {
        std::lock_guard<std::mutex> l(lock);
        // Hands back what was heard and empties the list, so each Take sees only new events.
        return std::exchange(events, {});
    }
};

class SgBusTest : public ::testing::Test
{
protected:
    // Points the bus at the fake tree rather than at /sys and /dev.
    SgBusOptions Options() const
    {
        SgBusOptions o;
        o.sysRoot = sys.Root();
        o.devRoot = sys.Dev();
        return o;
    }
    FakeSysfs sys;
};

// A Still Image device object of the stand-in, made by internal name as the transport makes it.
class StiDeviceOf
{
public:
    // Loads the still-image library by name and creates a device from an internal name. m_device
    // stays null when any step fails, and Made() reports that.
    explicit StiDeviceOf(const std::string& internalName)
    {
        HMODULE m = LoadLibraryA("sti.dll");
        auto create = reinterpret_cast<PFN_StiCreateInstanceW>(
            reinterpret_cast<void (*)()>(GetProcAddress(m, "StiCreateInstanceW")));
        if (create && create(nullptr, STI_VERSION, &m_sti, nullptr) == S_OK)
        {
            // Widens byte by byte, which holds for the ASCII names used here.
            std::u16string name(internalName.begin(), internalName.end());
            if (m_sti->CreateDevice(name.data(), STI_DEVICE_CREATE_BOTH, &m_device, nullptr) != S_OK)
                m_device = nullptr;
        }
        FreeLibrary(m);
    }
    ~StiDeviceOf()
    {
        if (m_device)
            m_device->Release();
        if (m_sti)
            m_sti->Release();
    }
    StiDeviceOf(const StiDeviceOf&) = delete;
    StiDeviceOf& operator=(const StiDeviceOf&) = delete;

    bool Made() const { return m_device != nullptr; }
    // TEST UNIT READY, locked as the transport sends it: the escape's answer.
    HRESULT TestUnitReady()
    {
        // The in buffer starts with a tagSTICDB header that declares no data and a 6-byte CDB. The
        // CDB bytes stay zero, which is TEST UNIT READY's opcode.
        m_device->LockDevice(0);
        BYTE in[28] = {}, out[72] = {};
        tagSTICDB head = {};
        head.dwDirection = STICDB_DIR_NONE;
        head.wCdbLength = 6;
        std::memcpy(in, &head, STICDB_HEADER_SIZE);
        DWORD actual = 0;
        HRESULT hr = m_device->Escape(STI_ESCAPE_CDB, in, sizeof in, out, sizeof out, &actual);
        m_device->UnLockDevice();
        return hr;
    }

private:
    IStillImageW* m_sti = nullptr;
    IStiDevice* m_device = nullptr;
};

// The path expected for the USB unit with serial A1B2C3: the idVendor and idProduct values in
// upper case, the serial as instance, then a fixed GUID.
const char kUsbPath[] = "\\\\?\\USB#VID_2E7B&PID_4C21#A1B2C3#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
} // namespace

TEST_F(SgBusTest, ListsScannerTypeNodesOnlyWithNamesThatTheConfiguredNameFinds)
{
    // Peripheral type 0 is a disk and is left out. Type 6 is a scanner, and those three are
    // listed.
    sys.AddNode("sg0", "0:0:0:0", "0", "ATA", "DISK");
    sys.AddNode("sg2", "4:0:1:0", "6", "MORVA", "SX-H480", "3a5d:4c21");
    sys.AddNode("sg1", "3:0:0:0", "6", "MORVA", "SX-H480", "2e7b:4c21", "A1B2C3");
    // Not on USB, so its path is built from SCSI#VENDOR_MODEL and the HCTL instead of the USB ids.
    sys.AddNode("sg3", "5:0:9:0", "6", "OTHER", "FLATBED");
    SgBus bus(Options());
    bus.Rescan(false);
    auto units = bus.Units();
    ASSERT_EQ(units.size(), 3u);
    // In H:C:T:L order; one adapter per host, the target id kept while it fits the ASPI buses.
    EXPECT_EQ(units[0].info.node, "sg1");
    // Local names are vendor, model and bus with a count per name. The two alike get #1 and #2 in
    // HCTL order.
    EXPECT_EQ(units[0].localName, "MORVA SX-H480 USB #1");
    EXPECT_EQ(units[0].devicePath, kUsbPath);
    EXPECT_EQ(units[0].adapter, 0);
    EXPECT_EQ(units[0].target, 0);
    EXPECT_EQ(units[0].info.revision, "1.20");
    EXPECT_EQ(units[1].localName, "MORVA SX-H480 USB #2");
    // Without a serial, the HCTL is the instance part of the path.
    EXPECT_EQ(units[1].devicePath,
              "\\\\?\\USB#VID_3A5D&PID_4C21#4:0:1:0#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    // Adapters count the hosts in order (host3 gives 0, host4 gives 1), and the target comes from
    // the HCTL.
    EXPECT_EQ(units[1].adapter, 1);
    EXPECT_EQ(units[1].target, 1);
    EXPECT_EQ(units[2].localName, "OTHER FLATBED USB #1");
    EXPECT_EQ(units[2].devicePath,
              "\\\\?\\SCSI#OTHER_FLATBED#5:0:9:0#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    EXPECT_EQ(units[2].adapter, -1) << "target 9 does not fit the ASPI buses";

    NamedSti sti("STI\\MORVA SX-H480 USB");
    // A name that a listed unit carries, less its #n count, is present. The other model's name at
    // the next check matches none.
    EXPECT_TRUE(sti.IsDevicePresent());
    sti.CloseDevice();
    NamedSti other("STI\\MORVA SX-H390 USB");
    EXPECT_FALSE(other.IsDevicePresent());
    other.CloseDevice();
}

TEST_F(SgBusTest, UnitThatLeavesAndComesBackIsAnnouncedAndKeepsItsNameAndPath)
{
    sys.AddNode("sg1", "3:0:0:0", "6", "MORVA", "SX-H480", "2e7b:4c21", "A1B2C3");
    SgBus bus(Options());
    Heard heard;
    bus.Rescan(false);
    EXPECT_TRUE(heard.Take().empty()) << "what is there at start-up is no arrival";

    // An event of another subsystem does not read sysfs again.
    sys.RemoveNode("sg1");
    // The node is already gone from sysfs, so any rescan would drop the unit. The count staying at
    // 1 shows none ran.
    bus.OnUevent(Event("remove", "block", "sda"));
    EXPECT_EQ(bus.Units().size(), 1u);

    bus.OnUevent(Event("remove", "scsi_generic", "sg1"));
    EXPECT_TRUE(bus.Units().empty());
    auto gone = heard.Take();
    ASSERT_EQ(gone.size(), 1u);
    // The removal is announced under the device path the unit had when listed.
    EXPECT_EQ(gone[0].first, WPARAM(DBT_DEVICEREMOVECOMPLETE));
    EXPECT_EQ(gone[0].second, kUsbPath);
    NamedSti sti("STI\\MORVA SX-H480 USB");
    EXPECT_FALSE(sti.IsDevicePresent());
    sti.CloseDevice();

    // The restarted unit comes back on a new host and node.
    sys.AddNode("sg4", "6:0:0:0", "6", "MORVA", "SX-H480", "2e7b:4c21", "A1B2C3");
    // The same ids and serial give the same path, #1 name and adapter 0, though the host and node
    // are new.
    bus.OnUevent(Event("add", "scsi_generic", "sg4"));
    auto back = heard.Take();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].first, WPARAM(DBT_DEVICEARRIVAL));
    EXPECT_EQ(back[0].second, kUsbPath);
    auto units = bus.Units();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].localName, "MORVA SX-H480 USB #1");
    EXPECT_EQ(units[0].adapter, 0);
    EXPECT_TRUE(sti.IsDevicePresent());
    sti.CloseDevice();
}

TEST_F(SgBusTest, NodeMissingFromDevIsNotListedAsPresent)
{
    sys.AddNode("sg1", "3:0:0:0", "6", "MORVA", "SX-H480", "2e7b:4c21");
    fs::remove(fs::path(sys.Dev()) / "sg1");
    SgBus bus(Options());
    bus.Rescan(false);
    NamedSti sti("STI\\MORVA SX-H480 USB");
    EXPECT_FALSE(sti.IsDevicePresent());
    sti.CloseDevice();
}

TEST_F(SgBusTest, ANodeNumberThatAnotherUnitTakesIsANewUnitThatTheOldOnesDeviceNeverReaches)
{
    sys.AddNode("sg1", "3:0:0:0", "6", "MORVA", "SX-H480", "2e7b:4c21", "A1B2C3");
    SgBus bus(Options());
    Heard heard;
    bus.Rescan(false);
    // The internal name is SG\node\HCTL, which ties the device object to one unit on that node.
    StiDeviceOf old("SG\\sg1\\3:0:0:0");
    ASSERT_TRUE(old.Made());

    // The unit is swapped between two reads of sysfs: the kernel gives the next one the freed number.
    sys.RemoveNode("sg1");
    sys.AddNode("sg1", "7:0:0:0", "6", "MORVA", "SX-H480", "2e7b:4c21", "D4E5F6");
    // One add event for sg1 brings two notices, because the HCTL and serial behind the node
    // changed: first the old unit's removal, then the new arrival.
    bus.OnUevent(Event("add", "scsi_generic", "sg1"));

    const std::string next = "\\\\?\\USB#VID_2E7B&PID_4C21#D4E5F6#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    const std::vector<std::pair<WPARAM, std::string>> leftAndArrived = {{DBT_DEVICEREMOVECOMPLETE, kUsbPath},
                                                                        {DBT_DEVICEARRIVAL, next}};
    EXPECT_EQ(heard.Take(), leftAndArrived);
    auto units = bus.Units();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].devicePath, next);
    EXPECT_EQ(old.TestUnitReady(), STIERR_OFFLINE) << "the device of the unit that left answers as gone";
    // The old internal name no longer makes a device; the new HCTL does.
    EXPECT_FALSE(StiDeviceOf("SG\\sg1\\3:0:0:0").Made());
    EXPECT_TRUE(StiDeviceOf("SG\\sg1\\7:0:0:0").Made());
}
