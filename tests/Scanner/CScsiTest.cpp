/*
 * Tests the ASPI transport against the simulated unit that the TransportTest fixture installs.
 * TestScsi opens a unit by a list of names and finds it by sending INQUIRY while walking host
 * adapters and targets. Read and Write send command blocks, and on failure they throw a heap
 * CCmdError that carries the request block's bytes and the sense data. The Sxh and Aspi test hooks
 * can fail event creation, remove library exports, raise the adapter count and count rescans and
 * concurrent requests. TearDown puts each hook back, so every test starts from the defaults.
 */
#include <atomic>
#include <set>
#include <thread>

#include "AspiTargetPort.h"
#include "CCmdError.h"
#include "CString.h"
#include "TransportFixture.h"
#include "Windows.h"

namespace
{
// Takes ownership of the thrown pointer so the error is freed on every path, including a failed
// expectation, and returns its message text.
std::string Message(CCmdError* e)
{
    std::unique_ptr<CCmdError> owned(e);
    CString text;
    return owned->GetErrorMessage(text).Str();
}

class ScsiTest : public TransportTest
{
protected:
    // Resets the hooks before the base TearDown, so a test that fails part-way does not pass an
    // armed hook on to the next test.
    void TearDown() override
    {
        SxhFailEventCreationForTest(0);
        AspiResetTestCountersForTest();
        AspiSetMinimumAdapters(0);
        TransportTest::TearDown();
    }
};

class ScsiLastTargetTest : public ScsiTest
{
protected:
    // Adapter 6, target 6 is the final position of the 7 by 7 walk checked in
    // WalkVisitsAll49TargetsInOrder.
    static SimInstallOptions Last()
    {
        SimInstallOptions o;
        o.adapter = 6;
        o.target = 6;
        return o;
    }
    ScsiLastTargetTest() : ScsiTest() {}
};
} // namespace

TEST_F(ScsiTest, OpensByVendorNameAndReadsInquiry)
{
    // The STI name does not take part in the ASPI match; the unit is found through "ASPI\MORVA",
    // and only the part after the prefix is reported as the opened name.
    TestScsi scsi({"STI\\MORVA SX-H480 USB", "ASPI\\MORVA"});
    ASSERT_TRUE(scsi.OpenDevice());
    EXPECT_STREQ(scsi.GetOpenedDeviceName(), "MORVA");
    EXPECT_EQ(scsi.GetHostAdapter(), 0);
    EXPECT_EQ(scsi.GetTarget(), 2);
    BYTE data[36] = {};
    CCDB inquiry = Inquiry();
    EXPECT_EQ(scsi.Read(inquiry, data, 36), 2 * 256 + 1);
    // In standard INQUIRY data the product identification starts at byte 16.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 16), 7), "SX-H480");
    scsi.CloseDevice();
    // Closing resets the adapter to -1, the same value the walk leaves when it runs out of
    // targets.
    EXPECT_EQ(scsi.GetHostAdapter(), -1);
}

// After the "ASPI\" prefix, a name must be a case-sensitive prefix of the INQUIRY data from the
// vendor field on. That field is 28 bytes long (8 vendor, 16 product, 4 revision), so the
// 28-character name fits and the 29-character one does not. Names without the prefix never match.
TEST_F(ScsiTest, NameMatching)
{
    struct Case
    {
        const char* name;
        bool match;
    } cases[] = {
        {"ASPI\\MORVA", true},
        {"ASPI\\MORVA   SX-H480", true},
        {"ASPI\\MORVA   SX-H480         1.20", true},   // 28 characters: the whole rest of the data
        {"ASPI\\MORVA   SX-H480         1.20X", false}, // one past the INQUIRY data
        {"ASPI\\morva", false},
        {"MORVA", false},
        {"STI\\MORVA", false},
    };
    for (const Case& c : cases)
    {
        TestScsi scsi({c.name});
        EXPECT_EQ(bool(scsi.OpenDevice()), c.match) << c.name;
    }
}

TEST_F(ScsiTest, WalkVisitsAll49TargetsInOrder)
{
    TestScsi scsi;
    scsi.ResetTargetScan();
    std::set<std::pair<int, int>> seen{{0, 0}};
    int steps = 0;
    std::pair<int, int> last{0, 0};
    // NextTarget moves from (0,0) in strictly increasing (adapter, target) order. It makes 48
    // steps, covers 49 positions and then reports -1 for both.
    while (scsi.NextTarget())
    {
        std::pair<int, int> at{scsi.GetHostAdapter(), scsi.GetTarget()};
        EXPECT_LT(last, at);
        last = at;
        seen.insert(at);
        ++steps;
    }
    EXPECT_EQ(steps, 48);
    EXPECT_EQ(seen.size(), 49u);
    EXPECT_EQ(scsi.GetHostAdapter(), -1);
    EXPECT_EQ(scsi.GetTarget(), -1);

    EXPECT_FALSE(scsi.OpenDevice()) << "no ASPI name configured";
    EXPECT_EQ(scsi.GetHostAdapter(), -1);
    int inquiries = 0;
    // 0x12 is the INQUIRY opcode; the walk sent it to the simulated unit only once.
    for (const SimRecord& r : device->Records())
        inquiries += r.cdb[0] == 0x12;
    EXPECT_EQ(inquiries, 1) << "the walk passed the unit once";
}

TEST_F(ScsiLastTargetTest, FindsAUnitAtTheLastTargetEvenWhenTestUnitReadyFails)
{
    SimInstallGuard last(std::make_shared<SimDevice>(), Last());
    // TEST UNIT READY (opcode 0x00) fails once with sense key 2, and the open still succeeds, so
    // finding the unit does not depend on that command.
    last.Device().FailNext(0x00, 1, SimSense::Of(2, 0x0400));
    TestScsi scsi({"ASPI\\MORVA"});
    ASSERT_TRUE(scsi.OpenDevice());
    EXPECT_EQ(scsi.GetHostAdapter(), 6);
    EXPECT_EQ(scsi.GetTarget(), 6);
}

TEST_F(ScsiTest, FailuresCarryTheRequestBlock)
{
    TestScsi scsi({"ASPI\\MORVA"});
    ASSERT_TRUE(scsi.OpenDevice());
    std::vector<BYTE> data(128, 0x33);
    // 0xC0 is an opcode the unit rejects; the error exposes the request block: byte 1 the status,
    // byte 3 the direction and event flags, byte 20 the sense length.
    CCDB bad = Cdb({0xC0, 0, 0, 0, 0x80, 0});
    try
    {
        scsi.Write(bad, data.data(), 128);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        EXPECT_TRUE(e->IsScsiError());
        EXPECT_EQ(e->GetByte(1), SS_ERR);
        EXPECT_EQ(e->GetByte(3), 0x50) << "data out with event notification";
        EXPECT_EQ(e->GetByte(20), ASPI_SENSE_LEN);
        EXPECT_EQ(Message(e), "Invalid operation code");
    }
    ASSERT_GE(device->Records().size(), 2u);
    // The rejected write's data still reached the unit; it is in the record before the last one.
    EXPECT_EQ(device->Records()[device->Records().size() - 2].dataOut, data);

    device->FailNext(0x12, 1, SimSense::Of(3, 0x8001));
    CCDB inquiry = Inquiry();
    BYTE in[36];
    try
    {
        scsi.Read(inquiry, in, 36);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        EXPECT_EQ(Message(e), "Scanner cover is open.");
    }

    // With the unit gone, byte 22 holds the selection timeout and the text falls back to the
    // generic message.
    device->LeaveBus();
    try
    {
        scsi.Read(inquiry, in, 36);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        EXPECT_EQ(e->GetByte(22), HASTAT_SEL_TO);
        EXPECT_EQ(Message(e), "Unknown error.");
    }
}

TEST_F(ScsiTest, NoEventForTheRequestIsACommandErrorAndSendsNothing)
{
    TestScsi scsi({"ASPI\\MORVA"});
    ASSERT_TRUE(scsi.OpenDevice());
    device->ClearRecords();
    CCDB inquiry = Inquiry();
    BYTE in[36];
    // When the request event cannot be created, the error is thrown before anything is sent. Byte
    // 1 stays 0, no record appears and the next command succeeds.
    SxhFailEventCreationForTest(1);
    try
    {
        scsi.Read(inquiry, in, 36);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        EXPECT_TRUE(e->IsScsiError());
        EXPECT_EQ(e->GetByte(1), 0) << "the block was never sent";
        EXPECT_EQ(Message(e), "Unknown error.");
    }
    catch (...)
    {
        ADD_FAILURE() << "not the transport's command error";
    }
    EXPECT_TRUE(device->Records().empty());
    EXPECT_EQ(scsi.Read(inquiry, in, 36), 2 * 256 + 1) << "the next command goes as usual";
}

TEST_F(ScsiTest, RescanSkipsAdaptersThatFailTheirInquiry)
{
    TestScsi scsi({"ASPI\\MORVA"});
    // Adapter 1 is set to fail its adapter inquiry out of three adapters. A Reconnect before ASPI
    // is loaded rescans nothing. After the open, a rescan reaches adapters 0 and 2 only; adapter 3
    // is beyond the count.
    AspiSetMinimumAdapters(3);
    AspiFailAdapterInquiryForTest(1, true);
    scsi.Reconnect();
    EXPECT_EQ(AspiRescanCountForTest(0), 0) << "not loaded: nothing";
    ASSERT_TRUE(scsi.OpenDevice());
    EXPECT_EQ(scsi.GetAdapterCount(), 3);
    scsi.Reconnect();
    EXPECT_EQ(AspiRescanCountForTest(0), 1);
    EXPECT_EQ(AspiRescanCountForTest(1), 0);
    EXPECT_EQ(AspiRescanCountForTest(2), 1);
    EXPECT_EQ(AspiRescanCountForTest(3), 0);
    EXPECT_EQ(scsi.SetTimeout(30), SS_COMP);
    // The timeout lands on adapter 0, target 2, where the unit was opened.
    EXPECT_EQ(AspiTimeoutForTest(0, 2), 30u);
}

TEST_F(ScsiTest, MissingLibraryOrExports)
{
    // Without the library or its support-info export, loading fails. Without only
    // SendASPI32Command it loads, but each send returns 1 and ExecScsiCmd throws before sending.
    SxhRemoveModuleForTest("WNASPI32");
    TestScsi scsi({"ASPI\\MORVA"});
    EXPECT_FALSE(scsi.LoadAspi());
    EXPECT_FALSE(scsi.OpenDevice());
    SxhRestoreModulesForTest();
    SxhRemoveModuleExportForTest("WNASPI32", "GetASPI32SupportInfo");
    EXPECT_FALSE(scsi.LoadAspi());
    SxhRestoreModulesForTest();
    SxhRemoveModuleExportForTest("WNASPI32", "SendASPI32Command");
    ASSERT_TRUE(scsi.LoadAspi());
    EXPECT_EQ(scsi.SendAspiCommand(NULL), 1u);
    CCDB tur = Cdb({0, 0, 0, 0, 0, 0});
    try
    {
        scsi.ExecScsiCmd(0, 2, tur.GetData(), 6, SRB_DIR_IN, NULL, 0);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        EXPECT_EQ(e->GetByte(1), 0) << "the block was never sent";
        EXPECT_EQ(Message(e), "Unknown error.");
    }
}

TEST_F(ScsiTest, ThreeThreadsNeverInterleaveInsideOneCommand)
{
    TestScsi scsi({"ASPI\\MORVA"});
    ASSERT_TRUE(scsi.OpenDevice());
    AspiResetTestCountersForTest();
    std::atomic<int> wrong{0};
    // Each worker sends one kind of command 60 times and counts any outcome other than its own:
    // sense key 5 for the invalid 0xC0, and success for INQUIRY and TEST UNIT READY. A status or
    // sense mixed up between threads shows as a nonzero count.
    auto worker = [&](std::vector<BYTE> cdb, BYTE key)
    {
        for (int i = 0; i < 60; ++i)
        {
            CCDB c = Cdb(cdb);
            BYTE data[36];
            try
            {
                scsi.Read(c, data, 36);
                wrong += key != 0;
            }
            catch (CCmdError* e)
            {
                std::unique_ptr<CCmdError> owned(e);
                wrong += e->GetSenseKey() != key;
            }
        }
    };
    std::thread a(worker, std::vector<BYTE>{0xC0, 0, 0, 0, 0, 0}, 5);
    std::thread b(worker, std::vector<BYTE>{0x12, 0, 0, 0, 36, 0}, 0);
    std::thread c(worker, std::vector<BYTE>{0x00, 0, 0, 0, 0, 0}, 0);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(AspiMaxConcurrentForTest(), 1) << "the busy lock holds one request at a time";
}
