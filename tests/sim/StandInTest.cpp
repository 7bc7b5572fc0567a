#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AspiTargetPort.h"
#include "DeviceNotify.h"
#include "SimBus.h"
#include "Sti.h"
#include "StiCdb.h"
#include "Windows.h"
#include "Wnaspi32.h"

namespace
{
// Converts an export's address to F through a plain function pointer type. A name that is not
// exported gives null, and every caller here checks for it.
template <class F> F Proc(HMODULE m, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

struct StillImage
{
    IStillImageW* sti = nullptr;
    StillImage()
    {
        HMODULE m = LoadLibraryA("sti.dll");
        auto create = Proc<PFN_StiCreateInstanceW>(m, "StiCreateInstanceW");
        // The failure is recorded with EXPECT because this is a constructor; a failed creation
        // leaves sti null for the test to check.
        EXPECT_NE(create, nullptr);
        if (create)
        {
            EXPECT_EQ(create(nullptr, STI_VERSION, &sti, nullptr), S_OK);
        }
        FreeLibrary(m);
    }
    ~StillImage()
    {
        if (sti)
            sti->Release();
    }
    std::vector<std::string> LocalNames()
    {
        DWORD n = 0;
        STI_DEVICE_INFORMATIONW* list = nullptr;
        // The service allocates the list, and it is freed with LocalFree. Each local name is
        // converted to UTF-8 in a 256-byte buffer.
        EXPECT_EQ(sti->GetDeviceList(0, 0, &n, reinterpret_cast<LPVOID*>(&list)), S_OK);
        std::vector<std::string> names;
        for (DWORD i = 0; i < n; ++i)
        {
            char text[256];
            WideCharToMultiByte(CP_UTF8, 0, list[i].pszLocalName, -1, text, sizeof text, nullptr, nullptr);
            names.push_back(text);
        }
        LocalFree(list);
        return names;
    }
    IStiDevice* Create()
    {
        SimInstallOptions o;
        // The internal name is widened one character at a time into UTF-16 and used as the device
        // name.
        std::u16string name(o.internalName.begin(), o.internalName.end());
        IStiDevice* dev = nullptr;
        EXPECT_EQ(sti->CreateDevice(name.data(), STI_DEVICE_CREATE_BOTH, &dev, nullptr), S_OK);
        return dev;
    }
};

// Sends a 36-byte INQUIRY through the CDB escape. The header fills the first 24 bytes of a 28-byte
// input, and the output reserves 68 status bytes ahead of the data. The first 68 output bytes are
// copied back even on failure, so a caller that zeroes them can tell whether anything was written.
HRESULT BufferedInquiry(IStiDevice* dev, BYTE* status)
{
    std::vector<BYTE> in(28, 0), out(68 + 36, 0);
    tagSTICDB head = {};
    head.dwDirection = STICDB_DIR_IN;
    const BYTE inquiry[6] = {0x12, 0, 0, 0, 36, 0};
    std::memcpy(head.bCdb, inquiry, 6);
    head.wCdbLength = 6;
    head.dwDataLength = 36;
    std::memcpy(in.data(), &head, 24);
    DWORD actual = 0;
    HRESULT hr = dev->Escape(STI_ESCAPE_CDB, in.data(), 28, out.data(), DWORD(out.size()), &actual);
    std::memcpy(status, out.data(), 68);
    return hr;
}
} // namespace

TEST(StiStandIn, ListsOnlyPresentDevicesAndLocksWithTimeOut)
{
    SimInstallGuard sim(std::make_shared<SimDevice>());
    StillImage si;
    ASSERT_TRUE(si.sti);
    EXPECT_EQ(si.LocalNames(), std::vector<std::string>{"MORVA SX-H480 USB #1"});

    // Waits are scaled down by 1000, so the second handle's 60-second lock attempt times out
    // quickly. The scale is restored to 1 afterwards.
    SxhSetTimeScaleForTest(0.001);
    IStiDevice* a = si.Create();
    IStiDevice* b = si.Create();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->LockDevice(60000), S_OK);
    // A second handle to the same device cannot lock while the first holds the lock, and it cannot
    // unlock a lock it does not hold.
    EXPECT_EQ(b->LockDevice(60000), STIERR_LOCK_TIMEOUT);
    EXPECT_EQ(b->UnLockDevice(), STIERR_NOT_LOCKED);
    a->Release(); // releasing a locked device frees its lock
    EXPECT_EQ(b->LockDevice(60000), S_OK);
    b->Release();
    SxhSetTimeScaleForTest(1);

    sim.Device().LeaveBus();
    EXPECT_TRUE(si.LocalNames().empty());
}

TEST(StiStandIn, AnUnlockedOrGoneDeviceFailsTheEscapeAndLeavesTheStatusAlone)
{
    SimInstallGuard sim(std::make_shared<SimDevice>());
    StillImage si;
    IStiDevice* dev = si.Create();
    ASSERT_TRUE(dev);
    BYTE status[68] = {};
    // Without a lock, the escape fails before any command reaches the unit, and the first 4 status
    // bytes stay zero.
    EXPECT_EQ(BufferedInquiry(dev, status), STIERR_NEEDS_LOCK);
    DWORD untouched = 1;
    std::memcpy(&untouched, status, 4);
    EXPECT_EQ(untouched, 0u);
    EXPECT_TRUE(sim.Device().Records().empty()) << "nothing reached the unit";

    ASSERT_EQ(dev->LockDevice(0), S_OK);
    ASSERT_EQ(BufferedInquiry(dev, status), S_OK);
    DWORD good = 0;
    std::memcpy(&good, status, 4);
    EXPECT_EQ(good, STICDB_STATUS_GOOD);

    // After the unit leaves the bus, the same locked handle reports offline and again writes no
    // status.
    sim.Device().LeaveBus();
    std::memset(status, 0, sizeof status);
    EXPECT_EQ(BufferedInquiry(dev, status), STIERR_OFFLINE);
    std::memcpy(&untouched, status, 4);
    EXPECT_EQ(untouched, 0u);
    dev->Release();
}

// GET_STATE answers through the output buffer, or through the input pointer when there is no
// output buffer. SET_STATE takes its value either as the pointer itself with length 0 or from a
// 4-byte buffer.
TEST(StiStandIn, StateEscapesInBothForms)
{
    SimInstallGuard sim(std::make_shared<SimDevice>());
    StillImage si;
    IStiDevice* dev = si.Create();
    ASSERT_TRUE(dev);
    ASSERT_EQ(dev->LockDevice(0), S_OK);
    DWORD state = 0, actual = 0;
    EXPECT_EQ(dev->Escape(STI_ESCAPE_GET_STATE, nullptr, 0, &state, 4, &actual), S_OK);
    EXPECT_EQ(state, 1u) << "online";
    EXPECT_EQ(
        dev->Escape(STI_ESCAPE_SET_STATE, reinterpret_cast<LPVOID>(uintptr_t(7)), 0, nullptr, 0, &actual),
        S_OK);
    DWORD direct = 0;
    EXPECT_EQ(dev->Escape(STI_ESCAPE_GET_STATE, &direct, 0, nullptr, 0, &actual), S_OK);
    EXPECT_EQ(direct, 7u);
    DWORD nine = 9;
    EXPECT_EQ(dev->Escape(STI_ESCAPE_SET_STATE, &nine, 4, nullptr, 0, &actual), S_OK);
    EXPECT_EQ(dev->Escape(STI_ESCAPE_GET_STATE, nullptr, 0, &state, 4, &actual), S_OK);
    EXPECT_EQ(state, 9u);
    // An unknown escape code returns E_NOTIMPL.
    EXPECT_EQ(dev->Escape(0x1234, nullptr, 0, nullptr, 0, &actual), E_NOTIMPL);
    dev->Release();
}

namespace
{
// Holds each broadcast the sink receives, in order: the interface path for one sent to a
// recipient, "*" for one sent with no recipient.
std::vector<std::pair<WPARAM, std::string>> g_sunk;
void Sink(HANDLE recipient, WPARAM event, const DEV_BROADCAST_HDR* data)
{
    std::string path;
    // Only device-interface broadcasts carry a path; any other kind leaves it empty.
    if (data && data->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
        path = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(data)->dbcc_name;
    g_sunk.push_back({event, recipient ? path : "*"});
}
} // namespace

TEST(DeviceNotify, RegisteredRecipientsHearArrivalAndRemoval)
{
    SimInstallGuard sim(std::make_shared<SimDevice>());
    HMODULE user32 = LoadLibraryA("user32.dll");
    auto reg = Proc<PFN_RegisterDeviceNotificationA>(user32, "RegisterDeviceNotificationA");
    auto unreg = Proc<PFN_UnregisterDeviceNotification>(user32, "UnregisterDeviceNotification");
    ASSERT_TRUE(reg && unreg);
    DEV_BROADCAST_DEVICEINTERFACE_A filter = {};
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_IMAGE;
    HDEVNOTIFY h = reg(reinterpret_cast<HANDLE>(uintptr_t(0x1234)), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(h, nullptr);
    // Registering with a null filter fails.
    EXPECT_EQ(reg(reinterpret_cast<HANDLE>(uintptr_t(0x1234)), nullptr, 0), nullptr);

    g_sunk.clear();
    std::vector<WPARAM> heard;
    int id = SxhAddDeviceChangeListener([&](WPARAM e, const std::string&) { heard.push_back(e); });
    SxhSetDeviceChangeSink(&Sink);
    sim.Device().LeaveBus();
    sim.Device().ReturnToBus();
    const std::string path = SimInstallOptions().devicePath;
    // Leaving and returning produce four broadcasts, and the first three are checked: a removal to
    // the recipient, one to every window, then an arrival. The listener hears all four.
    ASSERT_EQ(g_sunk.size(), 4u);
    EXPECT_EQ(g_sunk[0], (std::pair<WPARAM, std::string>{DBT_DEVICEREMOVECOMPLETE, path}));
    EXPECT_EQ(g_sunk[1], (std::pair<WPARAM, std::string>{DBT_DEVNODES_CHANGED, "*"}));
    EXPECT_EQ(g_sunk[2], (std::pair<WPARAM, std::string>{DBT_DEVICEARRIVAL, path}));
    EXPECT_NE(path.find("VID_2E7B"), std::string::npos);
    EXPECT_EQ(heard.size(), 4u);

    EXPECT_TRUE(unreg(h));
    // The second unregister fails because the handle is already gone.
    EXPECT_FALSE(unreg(h));
    g_sunk.clear();
    sim.Device().LeaveBus();
    EXPECT_EQ(g_sunk.size(), 1u) << "only the broadcast to every window is left";
    // The sink and listener are removed before the test returns, since the listener captures the
    // local heard by reference.
    SxhSetDeviceChangeSink(nullptr);
    SxhRemoveDeviceChangeListener(id);
    FreeLibrary(user32);
}

TEST(AspiStandIn, RequestBlocksReportStatusAndAutoSense)
{
    SimInstallGuard sim(std::make_shared<SimDevice>());
    HMODULE aspi = LoadLibraryA("WNASPI32");
    auto info = Proc<PFN_GetASPI32SupportInfo>(aspi, "GetASPI32SupportInfo");
    auto send = Proc<PFN_SendASPI32Command>(aspi, "SendASPI32Command");
    ASSERT_TRUE(info && send);
    // The answer packs SS_COMP in bits 8-15 and the adapter count, 1, in the low byte.
    EXPECT_EQ(info(), DWORD(SS_COMP) << 8 | 1u);

    // Builds a 6-byte CDB with only the opcode set. With an event, SRB_PostProc carries its handle
    // and the call returns SS_PENDING; without one, it returns the block's final status.
    auto exec = [&](int ha, int target, BYTE opcode, HANDLE event)
    {
        SRB_ExecSCSICmd srb = {};
        srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb.SRB_HaId = BYTE(ha);
        srb.SRB_Target = BYTE(target);
        srb.SRB_Flags = SRB_DIR_IN | (event ? SRB_EVENT_NOTIFY : 0);
        srb.SRB_SenseLen = ASPI_SENSE_LEN;
        srb.SRB_CDBLen = 6;
        srb.CDBByte[0] = opcode;
        srb.SRB_PostProc = DWORD(uintptr_t(event));
        DWORD r = send(&srb);
        EXPECT_EQ(r, event ? SS_PENDING : srb.SRB_Status);
        return srb;
    };
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SRB_ExecSCSICmd good = exec(0, 2, 0x00, ev);
    EXPECT_EQ(good.SRB_Status, SS_COMP);
    // A zero wait succeeds only if the event is already signalled.
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    CloseHandle(ev);

    // Opcode 0xC0 is refused with an error status and CHECK CONDITION. The auto-sense is
    // fixed-format (0x70), with key 5 in byte 2 and ASC 0x20 in byte 12.
    SRB_ExecSCSICmd check = exec(0, 2, 0xC0, nullptr);
    EXPECT_EQ(check.SRB_Status, SS_ERR);
    EXPECT_EQ(check.SRB_TargStat, STATUS_CHKCOND);
    EXPECT_EQ(check.SenseArea[0], 0x70);
    EXPECT_EQ(check.SenseArea[2], 5);
    EXPECT_EQ(check.SenseArea[12], 0x20);

    // Target 3 holds no unit, so the adapter reports a selection time-out. Adapter 1 does not
    // exist.
    SRB_ExecSCSICmd absent = exec(0, 3, 0x00, nullptr);
    EXPECT_EQ(absent.SRB_Status, SS_ERR);
    EXPECT_EQ(absent.SRB_HaStat, HASTAT_SEL_TO);
    EXPECT_EQ(exec(1, 2, 0x00, nullptr).SRB_Status, SS_INVALID_HA);
    FreeLibrary(aspi);
}
