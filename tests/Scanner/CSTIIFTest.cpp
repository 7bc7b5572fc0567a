/*
 * Drives the STI transport through the fixture's simulated `device`, whose `Records()` logs each
 * command block, its data and its status. Each test builds a `TestSti` from a list of configured
 * names, opens it, sends commands and checks both what the caller gets back and what reached the
 * device. The `Sxh...ForTest` hooks change process-wide behaviour: the WOW64 form, the time scale
 * and which module exports can be found. `Message` takes over a thrown `CCmdError` and returns its
 * text. `Asleep` reads a thread's state from `/proc`, so one test can tell that a closing thread
 * is blocked.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "CCmdError.h"
#include "CStiAccess.h"
#include "CString.h"
#include "StiCdb.h"
#include "SimCommandHold.h"
#include "SimScanState.h"
#include "StiDevicePort.h"
#include "TransportFixture.h"
#include "Windows.h"

namespace
{
// The configured form carries the `STI\` prefix; the local device name it must match is the same
// text without it.
const std::string kName = "STI\\MORVA SX-H480 USB";

// Errors are thrown as raw pointers; this helper owns and deletes the error, so a caller that
// passes one here must not delete it again.
std::string Message(CCmdError* e)
{
    std::unique_ptr<CCmdError> owned(e);
    CString text;
    return owned->GetErrorMessage(text).Str();
}

class StiTest : public TransportTest
{
};

// Whether the thread sleeps in a wait (its state in /proc).
bool Asleep(pid_t tid)
{
    // A thread whose stat file can't be read gives empty text, and the function then answers
    // false.
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter sits two characters after the last `)`; `rfind` is used because the command
    // name inside the parentheses may itself hold a `)`.
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}
} // namespace

TEST_F(StiTest, OpensByNameAndReadsInquiry)
{
    TestSti sti({kName});
    ASSERT_TRUE(sti.OpenDevice());
    EXPECT_STREQ(sti.GetOpenedDeviceName(), kName.c_str());
    EXPECT_TRUE(sti.IsLocked());
    EXPECT_TRUE(sti.IsOnline());
    // A standard INQUIRY answer is 36 bytes, with the vendor at offset 8 and the product at offset
    // 16.
    BYTE data[36] = {};
    CCDB inquiry = Inquiry();
    EXPECT_GE(sti.Read(inquiry, data, sizeof data), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 8), 5), "MORVA");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 16), 7), "SX-H480");
    sti.CloseDevice();
    EXPECT_FALSE(sti.IsLocked());
}

TEST_F(StiTest, NameMatching)
{
    struct Case
    {
        const char* configured;
        const char* local;
        BOOL match;
    } cases[] = {
        {"STI\\MORVA SX-H480 USB", "MORVA SX-H480 USB #1", TRUE},
        {"STI\\MORVA SX-H480 USB", "MORVA SX-H480 USB", TRUE},
        {"MORVA SX-H480 USB", "MORVA SX-H480 USB", FALSE},
        {"ASPI\\MORVA SX-H480 USB", "MORVA SX-H480 USB", FALSE},
        {"STI\\morva sx-h480 usb", "MORVA SX-H480 USB", FALSE},
        {"STI\\MORVA SX-H480 USB #12", "MORVA SX-H480 USB #1", FALSE},
    };
    // Matching needs the exact `STI\` prefix and the same case, and allows a ` #n` suffix only on
    // the local side. `#12` against `#1` fails, so the suffix is not matched as a prefix.
    for (const Case& c : cases)
        EXPECT_EQ(CSTIIF::MatchName(c.configured, c.local), c.match) << c.configured << " / " << c.local;

    // The first device matching any name is opened with the name that matched.
    TestSti sti({"STI\\OTHER", "", kName});
    // The list stops at the empty entry, so `kName` after it is never tried.
    EXPECT_FALSE(sti.OpenDevice()) << "an empty name ends the list";
    TestSti second({"STI\\OTHER", kName});
    ASSERT_TRUE(second.OpenDevice());
    EXPECT_STREQ(second.GetOpenedDeviceName(), kName.c_str());
    EXPECT_TRUE(second.IsDevicePresent());
    // Without the `STI\` prefix the name matches nothing, so both presence and open fail.
    TestSti none({"MORVA SX-H480 USB"});
    EXPECT_FALSE(none.IsDevicePresent());
    EXPECT_FALSE(none.OpenDevice());
}

TEST_F(StiTest, DataPhasesAndFailures)
{
    TestSti sti({kName});
    ASSERT_TRUE(sti.OpenDevice());
    CByteArray out;
    for (BYTE b : {0x11, 0x22, 0x33, 0x44, 0x55})
        out.Add(b);
    CCDB echo5 = Echo(5);
    EXPECT_GE(sti.WriteArray(echo5, out), 0);
    // The last record is the command just sent, and its data-out holds the five bytes written.
    ASSERT_FALSE(device->Records().empty());
    EXPECT_EQ(device->Records().back().dataOut, out.Vector());
    CByteArray in;
    in.SetSize(5);
    EXPECT_GE(sti.ReadArray(echo5, in), 0);
    EXPECT_EQ(in.Vector(), out.Vector());
    CByteArray empty;
    EXPECT_GE(sti.ReadArray(echo5, empty), 0);
    ASSERT_FALSE(device->Records().empty());
    EXPECT_EQ(device->Records().back().length, 0u) << "an empty array reads nothing";
    // Six zero bytes make TEST UNIT READY, a command with no data phase.
    CCDB tur = Cdb({0, 0, 0, 0, 0, 0});
    EXPECT_GE(sti.ExecuteNoData(tur), 0);

    struct Case
    {
        std::vector<BYTE> cdb;
        SimSense injected;
        BYTE key;
        const char* text;
    } cases[] = {
        {{0xC0, 0, 0, 0, 0, 0}, {}, 5, "Invalid operation code"},
        {{0x12, 0, 0, 0, 36, 0}, SimSense::Of(3, 0x3A00), 3, "No page was found in the feeder."},
        {{0x12, 0, 0, 0, 36, 0}, SimSense::Of(4, 0x8004), 4, "Scanner hardware problem."},
    };
    for (const Case& c : cases)
    {
        // A zero key means no injection, and the device's own answer is used: an unknown opcode
        // gives key 5. Otherwise `FailNext` makes the next INQUIRY fail with the given sense.
        if (c.injected.key)
            device->FailNext(c.cdb[0], 1, c.injected);
        CCDB cdb = Cdb(c.cdb);
        BYTE data[36];
        try
        {
            sti.Read(cdb, data, sizeof data);
            ADD_FAILURE() << "no error for " << c.text;
        }
        catch (CCmdError* e)
        {
            EXPECT_EQ(e->GetSenseKey(), c.key);
            EXPECT_EQ(Message(e), c.text);
        }
        // The failed command must be the second-to-last record and REQUEST SENSE the last, so the
        // sense is read at once with no other command between them.
        std::vector<SimRecord> rec = device->Records();
        EXPECT_EQ(rec.back().cdb[0], 0x03) << "REQUEST SENSE follows the failure at once";
        EXPECT_EQ(rec[rec.size() - 2].cdb, c.cdb);
    }
}

TEST_F(StiTest, BufferedAndDirectFormsCarryTheSameBytes)
{
    struct Result
    {
        std::vector<BYTE> read;
        std::vector<BYTE> written;
        BYTE senseKey = 0;
        DWORD value = 0;
        StiEscapeTrace trace;
    };
    // The same steps run once with WOW64 set, which must use the buffered escape (`trace.direct`
    // false), and once without it, which must use the direct one. The results are compared field
    // by field.
    auto run = [&](BOOL wow64)
    {
        SxhSetWow64ForTest(wow64);
        Result r;
        TestSti sti({kName});
        EXPECT_TRUE(sti.OpenDevice());
        std::vector<BYTE> pattern(700);
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = BYTE(i * 7);
        // The echo block's length is 255 while 700 bytes are sent; with this option set, the
        // device records all 700, which the size check below needs.
        device->Options().lenientDataOut = true;
        CCDB echo = Echo(0xFF);
        sti.Write(echo, pattern.data(), int(pattern.size()));
        if (!device->Records().empty())
            r.written = device->Records().back().dataOut;
        r.read.assign(700, 0);
        sti.Read(echo, r.read.data(), 700);
        r.trace = StiLastCdbEscape();
        try
        {
            CCDB bad = Cdb({0xC0, 0, 0, 0, 0, 0});
            sti.ExecuteNoData(bad);
        }
        catch (CCmdError* e)
        {
            r.senseKey = e->GetSenseKey();
            delete e;
        }
        r.value = sti.GetDeviceValue();
        return r;
    };
    Result buffered = run(TRUE);
    Result direct = run(FALSE);
    EXPECT_FALSE(buffered.trace.direct);
    EXPECT_TRUE(direct.trace.direct);
    EXPECT_EQ(buffered.written.size(), 700u);
    EXPECT_EQ(buffered.written, direct.written);
    // The device moves the 255 bytes of the block's length; the rest is what each form leaves there.
    EXPECT_EQ(std::vector<BYTE>(buffered.read.begin(), buffered.read.begin() + 255),
              std::vector<BYTE>(buffered.written.begin(), buffered.written.begin() + 255));
    EXPECT_EQ(std::vector<BYTE>(direct.read.begin(), direct.read.begin() + 255),
              std::vector<BYTE>(buffered.read.begin(), buffered.read.begin() + 255));
    EXPECT_EQ(buffered.senseKey, 5);
    EXPECT_EQ(direct.senseKey, 5);
    EXPECT_EQ(buffered.value, direct.value);
}

TEST_F(StiTest, BufferedBlockSizes)
{
    TestSti sti({kName});
    ASSERT_TRUE(sti.OpenDevice());
    device->Options().lenientDataOut = true;
    struct Case
    {
        bool write;
        int length;
        DWORD in, out;
    } cases[] = {
        {false, 8, 28, 76}, {true, 4, 28, 72}, {true, 128, 152, 72}, {false, 0, 28, 72}, {false, 2, 28, 72}};
    // For writes the input block grows with the data, 4 → 28 and 128 → 152, and the output stays
    // 72. For reads the input stays 28 and the output is 72 for lengths 0, 2 and 4, but 76 for 8.
    for (const Case& c : cases)
    {
        // The extra byte keeps `data()` valid for a zero-length write.
        std::vector<BYTE> data(size_t(c.length) + 1, 0x5A);
        CCDB echo = Echo(BYTE(c.length));
        if (c.write)
            sti.Write(echo, data.data(), c.length);
        else
            sti.Read(echo, c.length ? data.data() : nullptr, c.length);
        StiEscapeTrace t = StiLastCdbEscape();
        EXPECT_EQ(t.inSize, c.in) << c.write << " " << c.length;
        EXPECT_EQ(t.outSize, c.out) << c.write << " " << c.length;
    }
}

TEST_F(StiTest, ReadAreaMarksReachTheCallerWhereTheDeviceMovedNothing)
{
    TestSti sti({kName});
    ASSERT_TRUE(sti.OpenDevice());
    // These are the offsets where the caller should find 0x62: none below 512 bytes; otherwise
    // offset 0, every 512 bytes from 256 while below `length - 256`, and the last byte. For
    // example, 512 gives {0, 511} and 1024 gives {0, 256, 1023}.
    auto marks = [](int length)
    {
        std::vector<int> at;
        if (length >= 512)
        {
            at.push_back(0);
            for (int k = 256; k < length - 256; k += 512)
                at.push_back(k);
            at.push_back(length - 1);
        }
        return at;
    };
    for (int length : {511, 512, 1024, 1048576})
    {
        std::vector<BYTE> data(size_t(length), 0xAA);
        // An unknown data type: CHECK CONDITION with nothing moved, so the caller gets the marked area.
        CCDB read = Cdb({0x28, 0, 0x77, 0, 0, 0, BYTE(length >> 16), BYTE(length >> 8), BYTE(length), 0});
        try
        {
            sti.Read(read, data.data(), length);
            ADD_FAILURE();
        }
        catch (CCmdError* e)
        {
            delete e;
        }
        std::vector<int> found;
        for (int i = 0; i < length; ++i)
        {
            // Any byte other than a mark must be zero, so none of the 0xAA fill may survive.
            if (data[size_t(i)] == 0x62)
                found.push_back(i);
            else if (data[size_t(i)] != 0)
            {
                ADD_FAILURE() << "byte " << i << " of " << length;
                break;
            }
        }
        EXPECT_EQ(found, marks(length)) << length;
    }
    std::vector<int> mib = marks(1048576);
    EXPECT_EQ(mib[1], 256);
    EXPECT_EQ(mib[2], 768);
    // For 1 MiB the last inner mark is 1047808, because the next one, 1048320, is not below
    // `length - 256`.
    EXPECT_EQ(mib[mib.size() - 2], 1047808);
}

TEST_F(StiTest, DeviceThatLeftAndNoDevice)
{
    TestSti closed({kName});
    CCDB inquiry = Inquiry();
    BYTE data[36];
    try
    {
        closed.Read(inquiry, data, 36);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        EXPECT_EQ(Message(e), "Scanner is not open.");
    }

    TestSti sti({kName});
    ASSERT_TRUE(sti.OpenDevice());
    device->LeaveBus();
    try
    {
        sti.Read(inquiry, data, 36);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        // Once the device has left the bus, REQUEST SENSE can't be read either, so the error
        // carries no sense text.
        EXPECT_EQ(Message(e), "Unknown error.") << "no sense could be read";
    }
    EXPECT_TRUE(sti.IsDevicePresent()) << "an open device counts as present";
    TestSti other({kName});
    EXPECT_FALSE(other.IsDevicePresent());
    device->ReturnToBus();
    // After the device returns, `Reconnect` makes the same object usable again without another
    // open.
    sti.Reconnect();
    EXPECT_GE(sti.Read(inquiry, data, 36), 0);
}

TEST_F(StiTest, SecondOpenWaitsForTheLockAndGivesUp)
{
    // With the time scale shortened, the second open gives up quickly while the first holds the
    // lock, then succeeds once the lock is freed.
    SxhSetTimeScaleForTest(0.001);
    TestSti first({kName});
    ASSERT_TRUE(first.OpenDevice());
    TestSti second({kName});
    EXPECT_FALSE(second.OpenDevice());
    first.CloseDevice();
    EXPECT_TRUE(second.OpenDevice());
}

TEST_F(StiTest, MissingLibraryOrExport)
{
    SxhRemoveModuleExportForTest("sti.dll", "StiCreateInstanceW");
    TestSti noExport({kName});
    EXPECT_FALSE(noExport.OpenDevice());
    CStiAccess* access = nullptr;
    // A missing export fails open and makes `GetStiAccess` report `TYPE_E_DLLFUNCTIONNOTFOUND`; a
    // missing module fails both open and presence.
    EXPECT_EQ(GetStiAccess(NULL, &access), TYPE_E_DLLFUNCTIONNOTFOUND);
    SxhRestoreModulesForTest();
    SxhRemoveModuleForTest("sti.dll");
    TestSti noModule({kName});
    EXPECT_FALSE(noModule.OpenDevice());
    EXPECT_FALSE(noModule.IsDevicePresent());
    SxhRestoreModulesForTest();
    // After the modules are restored, the same object that failed can open.
    EXPECT_TRUE(noModule.OpenDevice());
}

TEST_F(StiTest, ThreeThreadsNeverInterleaveInsideOneCommand)
{
    TestSti sti({kName});
    ASSERT_TRUE(sti.OpenDevice());
    std::atomic<int> wrong{0};
    auto worker = [&](std::vector<BYTE> cdb, BYTE key, WORD asc)
    {
        for (int i = 0; i < 60; ++i)
        {
            CCDB c = Cdb(cdb);
            BYTE data[36];
            try
            {
                sti.Read(c, data, 36);
                if (key)
                    ++wrong;
            }
            catch (CCmdError* e)
            {
                std::unique_ptr<CCmdError> owned(e);
                if (e->GetSenseKey() != key || e->GetASCAndASCQ() != asc)
                    ++wrong;
            }
        }
    };
    // Thread a expects sense 5/0x2000 for an unknown opcode, thread b expects 5/0x2400 for INQUIRY
    // with 0x80 in byte 2, and thread c expects no error. A sense given to the wrong thread shows
    // up in `wrong`.
    std::thread a(worker, std::vector<BYTE>{0xC0, 0, 0, 0, 0, 0}, 5, 0x2000);
    std::thread b(worker, std::vector<BYTE>{0x12, 0, 0x80, 0, 36, 0}, 5, 0x2400);
    std::thread c(worker, std::vector<BYTE>{0x12, 0, 0, 0, 36, 0}, 0, 0);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong, 0) << "each thread gets its own command's sense";
    std::vector<SimRecord> rec = device->Records();
    // Every CHECK record must be followed straight away by REQUEST SENSE, so no other thread's
    // command got in between.
    for (size_t i = 0; i + 1 < rec.size(); ++i)
    {
        if (rec[i].status == SimStatus::Check)
        {
            EXPECT_EQ(rec[i + 1].cdb[0], 0x03) << "record " << i;
        }
    }
}

TEST_F(StiTest, AReusedEscapeBlockShowsNothingOfTheCommandBefore)
{
    TestSti sti({kName});
    ASSERT_TRUE(sti.OpenDevice());
    // The page is 1 MiB plus 1024 bytes, so the first 1 MiB read is full and the second gets only
    // 1024 bytes.
    SimScanOf(*device).pageBytesOverride = 1048576 + 1024;
    CCDB scan = Cdb({0x1B, 0, 0, 0, 1, 0});
    const BYTE id = 0;
    // A one-byte SCAN (0x1B) carrying window id 0 starts the page.
    ASSERT_GE(sti.Write(scan, &id, 1), 0);

    const int length = 1048576;
    CCDB read = Cdb({0x28, 0, 0, 0, 0, 0, BYTE(length >> 16), BYTE(length >> 8), BYTE(length), 0});
    std::vector<BYTE> data(size_t(length), 0xAA);
    ASSERT_GE(sti.Read(read, data.data(), length), 0);
    EXPECT_EQ(data[size_t(length) - 2], 0x80);

    // The page's last 1024 bytes: the rest of the caller's buffer must read as a fresh block.
    std::fill(data.begin(), data.end(), 0xAA);
    try
    {
        sti.Read(read, data.data(), length);
        ADD_FAILURE() << "a short transfer ends the page";
    }
    catch (CCmdError* e)
    {
        delete e;
    }
    EXPECT_EQ(data[1023], 0x80);
    int stale = 0;
    for (int i = 1024; i < length; ++i)
    {
        // The same marks as in the read-area test. Past the 1024 moved bytes, every byte must be
        // zero or a mark, never bytes left from the first read.
        const bool mark = i == length - 1 || (i >= 256 && (i - 256) % 512 == 0 && i < length - 256);
        stale += data[size_t(i)] != (mark ? 0x62 : 0);
    }
    EXPECT_EQ(stale, 0);
}

// A close or a reconnect from another thread while a command is in the unit waits for the command,
// its REQUEST SENSE and its sense; only then is the device let go.
TEST_F(StiTest, ACloseFromAnotherThreadWaitsForTheRunningCommand)
{
    for (const bool reconnect : {false, true})
    {
        SCOPED_TRACE(reconnect ? "reconnect" : "close");
        TestSti sti({kName});
        ASSERT_TRUE(sti.OpenDevice());
        // The hold keeps the 0xC0 command inside the device until `Release`, so the close or
        // reconnect is issued while the command is still running.
        SimCommandHold hold(*device, 0xC0);
        BYTE key = 0xFF;
        WORD asc = 0;
        std::thread command(
            [&]
            {
                CCDB unknown = Cdb({0xC0, 0, 0, 0, 0, 0});
                try
                {
                    sti.ExecuteNoData(unknown);
                }
                catch (CCmdError* e)
                {
                    std::unique_ptr<CCmdError> owned(e);
                    key = e->GetSenseKey();
                    asc = e->GetASCAndASCQ();
                }
            });
        const bool held = hold.WaitUntilHeld(5000);
        std::atomic<pid_t> closerId{0};
        std::thread closer(
            [&]
            {
                // The kernel thread id is needed to find this thread's `/proc` entry.
                closerId = pid_t(syscall(SYS_gettid));
                if (reconnect)
                    sti.Reconnect();
                else
                    sti.CloseDevice();
            });
        // The close has come as far as it may while the command runs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The loop polls until the closer thread is asleep, blocked behind the command, or until 5
        // s pass; after that the test goes on either way.
        while (!(closerId && Asleep(closerId)) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hold.Release();
        command.join();
        closer.join();
        // `held` is checked only after both joins, so a failure still leaves no thread running.
        EXPECT_TRUE(held);
        EXPECT_EQ(key, 5) << "the command's own sense, read before the device went";
        EXPECT_EQ(asc, 0x2000);
        // A close frees the lock, while a reconnect keeps the device locked and usable, as the
        // INQUIRY below checks.
        EXPECT_EQ(sti.IsLocked(), reconnect);
        if (reconnect)
        {
            CCDB inquiry = Inquiry();
            BYTE data[36];
            EXPECT_GE(sti.Read(inquiry, data, 36), 0);
        }
    }
}
