// The feed sensor adjustment against the simulated unit's feed sensor.
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "CScanner.h"
#include "DebugLog.h"
#include "ScannerFixture.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimSensors.h"
#include "SimVendorState.h"

namespace
{
std::vector<std::string> g_shown;
void RecordShown(LPCSTR text, LPCSTR caption)
{
    g_shown.push_back(text);
    // Every message the adjustment shows is expected to carry an empty caption.
    EXPECT_STREQ(caption, "");
}

// The exact text the adjustment shows when it fails; the tests compare the recorded messages with
// it in full.
const char kError[] = "Feed sensor adjust is error.\nMay be this scanner can not detect the paper on "
                      "tray.\nPlease check the feed sensor.";

class FeedSensorTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        OpenScanner();
        g_shown.clear();
        SetScanMessageProc(&RecordShown);
    }
    void TearDown() override { SetScanMessageProc(nullptr); }

    // The reference the simulated unit keeps under "feed.reference"; 128 is read back when none
    // has been stored.
    DWORD Stored() { return device->Store().GetInt("feed.reference", 128); }
    void SetChannel2(BYTE v)
    {
        // The vendor state is changed under the device mutex, the same lock the test takes around
        // other changes to the simulated unit.
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        SimVendorOf(*device).adValues[2] = v;
    }
    // The values the FF 4E writes carried, in order.
    std::vector<int> Written()
    {
        std::vector<int> out;
        // Keeps only records with opcode 0xFF and sub-code 0x4E in byte 2 that carry two data
        // bytes, joined big-endian: 0x01 0x41 gives 321.
        for (const SimRecord& r : Records())
            if (r.cdb.size() > 2 && r.cdb[0] == 0xFF && r.cdb[2] == 0x4E && r.dataOut.size() == 2)
                out.push_back(r.dataOut[0] << 8 | r.dataOut[1]);
        return out;
    }
};

TEST_F(FeedSensorTest, StoresTheTruncatedMeanOfTenReadingsAndLogsThem)
{
    // Nine readings of 100 and one of 109: the mean 100.9 is stored as 100.
    SetChannel2(100);
    SimFaultsOf(*device).feedSensorFlicker = 9;
    const std::string log = ::testing::TempDir() + "feed-sensor.log";
    // The log is switched off with an empty name before the file is read back, so that reading
    // does not overlap logging.
    SetLogFile(log.c_str());
    EXPECT_EQ(scanner->FeedSensorAdjustment(), 0);
    SetLogFile("");
    std::stringstream logged;
    logged << std::ifstream(log).rdbuf();
    std::remove(log.c_str());

    EXPECT_EQ(Stored(), 100u);
    // One 0x55 sub-code command for each of the ten readings.
    EXPECT_EQ(SimCommandCount(*device, 0xFF, 0x55), 10u);
    EXPECT_TRUE(g_shown.empty());
    const std::string text = logged.str();
    EXPECT_NE(text.find("Reference AD Data ----->\r\n"), std::string::npos) << text;
    // Each reading is logged as its index and value, tab-separated and ended with CRLF.
    EXPECT_NE(text.find("\t\t\t\t1\t\t100\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t\t\t10\t\t109\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" Set Initial Data----->\t100\r\n"), std::string::npos) << text;
}

TEST_F(FeedSensorTest, FollowsTheSensorLevel)
{
    // The healthy unit's idle level, then a sheet left on the tray, which covers the sensor.
    EXPECT_EQ(scanner->FeedSensorAdjustment(), 0);
    EXPECT_EQ(Stored(), 100u);
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        SimPaperOf(*device).AddSheets(SimSheet::White());
    }
    EXPECT_EQ(scanner->FeedSensorAdjustment(), 0);
    // A covered sensor reads kFeedPaper lower, and the stored reference follows that level.
    EXPECT_EQ(Stored(), DWORD(100 - SimSensors::kFeedPaper));
}

TEST_F(FeedSensorTest, ACommandErrorIsToldOnceAndLeavesTheOldReference)
{
    struct
    {
        const char* what;
        int sub;  // the failing vendor sub-code
        int skip; // its calls that pass first
        std::vector<int> written;
    } const cases[] = {
        {"old reference unreadable", 0x4D, 0, {}},
        {"first reading", 0x55, 0, {}},
        {"seventh reading", 0x55, 6, {}},
        {"the write", 0x4E, 0, {100, 321}}, // then the old value is written back
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a stored 321 with empty records and no shown messages, so an
        // earlier case cannot leak into the checks.
        device->Store().SetInt("feed.reference", 321);
        device->ClearRecords();
        g_shown.clear();
        SimFaultRule rule;
        rule.opcode = 0xFF;
        rule.byte2 = c.sub;
        rule.skip = c.skip;
        // The rule fails 0xFF commands whose byte 2 is the sub-code after letting skip of them
        // pass: skip 6 fails the seventh reading.
        const int id = SimAddFault(*device, rule);

        EXPECT_EQ(scanner->FeedSensorAdjustment(), -1);
        // The rule is removed before the checks so the next case runs without it.
        SimRemoveFault(*device, id);
        EXPECT_EQ(g_shown, std::vector<std::string>{kError});
        EXPECT_EQ(Stored(), 321u);
        // Only a failing write sends anything: first the new mean 100, then the old 321 back.
        EXPECT_EQ(Written(), c.written);
    }
}
} // namespace
