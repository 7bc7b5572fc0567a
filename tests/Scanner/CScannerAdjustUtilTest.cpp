// The engine's small services: adjustment modes and LED switches in the settings, the adjustment
// values as one block and their log, status texts and message lists, program INI integers, the
// scoped restorers, the event holder and the imprinter text count.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "CEventHolder.h"
#include "CMessageLong.h"
#include "CMessageString.h"
#include "CScopedValue.h"
#include "DebugLog.h"
#include "ProgramUtil.h"
#include "ScannerFixture.h"
#include "SimPaperPath.h"
#include "WinTime.h"
#include "Windows.h"

namespace fs = std::filesystem;

namespace
{
// The fixture supplies `scanner` and the simulated `device`; `OpenScanner` is called only by the
// tests that talk to the device.
class AdjustUtilTest : public ScannerTest
{
};

// Composition must follow the channel count alone: one channel gives 2, three give 5 whatever the
// depth or dpi, and two give 7. Both resolutions take the given dpi, and the scan format becomes
// 16.
TEST_F(AdjustUtilTest, AdjustModeSetsChannelsDepthCompositionAndResolution)
{
    const struct
    {
        int channels, bits, dpi, composition;
    } cases[] = {{1, 12, 300, 2}, {3, 12, 600, 5}, {3, 8, 200, 5}, {2, 12, 300, 7}};
    for (const auto& c : cases)
    {
        // Each case first sets these fields to other values, so the checks show that the call
        // overwrote them.
        scanner->nComposition = 7;
        scanner->byScanFormat = 32;
        scanner->SelectAdjustMode(c.channels, c.bits, c.dpi);
        EXPECT_EQ(c.channels, scanner->wChannels);
        EXPECT_EQ(c.bits, scanner->wBitsPerSample);
        EXPECT_EQ(16, scanner->byScanFormat);
        EXPECT_EQ(c.composition, scanner->nComposition) << c.channels;
        EXPECT_EQ(c.dpi, scanner->wXResolution);
        EXPECT_EQ(c.dpi, scanner->wYResolution);
    }
}

TEST_F(AdjustUtilTest, AllLedsOffClearsEveryLightWordAndBothColourSwitches)
{
    for (int side = 0; side < SIDES; side++)
    {
        for (int w = 0; w < LED_WORDS; w++)
            scanner->wLedInUse[side][w] = WORD(1000 + w);
        scanner->byLampColour[side] = 2;
        scanner->byDropoutColour[side] = 3;
        scanner->byEmphasis[side] = 1;
    }
    // Only the words from `LED_RED` to `LED_OPP_BLUE` are cleared, along with both colour
    // switches; `LED_EXTRA` and emphasis keep their values.
    scanner->SetAllLEDsOff();
    for (int side = 0; side < SIDES; side++)
    {
        for (int w = LED_RED; w <= LED_OPP_BLUE; w++)
            EXPECT_EQ(0, scanner->wLedInUse[side][w]) << side << "/" << w;
        EXPECT_EQ(1000 + LED_EXTRA, scanner->wLedInUse[side][LED_EXTRA]);
        EXPECT_EQ(0, scanner->byLampColour[side]);
        EXPECT_EQ(0, scanner->byDropoutColour[side]);
        EXPECT_EQ(1, scanner->byEmphasis[side]);
    }
}

// Every stored value is distinct: an LED word is base + side·100 + word, front gain is base + 10 +
// i, front offset is base + 40 + i, and back gain is base + 70 + i. With base 1, the back side's
// word 0 is 101.
void FillAdjustValues(CScanner& s, int base)
{
    for (int side = 0; side < SIDES; side++)
        for (int w = 0; w < LED_WORDS; w++)
            s.wLedInUse[side][w] = WORD(base + side * 100 + w);
    for (int i = 0; i < AFE_GROUP_BYTES; i++)
    {
        s.byGain[0][i] = BYTE(base + 10 + i);
        s.byOffset[0][i] = BYTE(base + 40 + i);
        s.byGain[1][i] = BYTE(base + 70 + i);
    }
}

TEST_F(AdjustUtilTest, AdjustValuesTravelAsOneBlock)
{
    FillAdjustValues(*scanner, 1);
    tagADJUSTPARAMETERS block;
    scanner->GetAdjustParameters(block);
    BYTE raw[46];
    scanner->SnapshotAdjustParameters(raw);
    // The 46-byte snapshot must equal the start of the parameter block.
    EXPECT_EQ(0, std::memcmp(raw, &block, sizeof raw));
    // The fields lie where stored records expect them: LED words, then the gain and offset groups.
    WORD firstBackWord;
    // The offsets follow from the values: back LED words start at byte 14, so each side has seven
    // two-byte words. Front gain starts at byte 28 (value 11), front offset at byte 37 (value 41),
    // and each group is nine bytes long, for 46 bytes in all.
    std::memcpy(&firstBackWord, raw + 14, 2);
    EXPECT_EQ(101, firstBackWord);
    EXPECT_EQ(11, raw[28]);
    EXPECT_EQ(41, raw[37]);

    FillAdjustValues(*scanner, 2);
    // After refilling with base 2, this call restores only the LED words (1 and 107); gain stays
    // at the base-2 value 12.
    scanner->SetAdjustLEDParameters(block);
    EXPECT_EQ(1, scanner->wLedInUse[0][0]);
    EXPECT_EQ(107, scanner->wLedInUse[1][6]);
    EXPECT_EQ(12, scanner->byGain[0][0]);
    scanner->SetAdjustParameters(block);
    EXPECT_EQ(11, scanner->byGain[0][0]);
    // The offset value 49 is 1 + 40 + 8, from the first fill. Back gain keeps the base-2 value 2 +
    // 70.
    EXPECT_EQ(49, scanner->byOffset[0][8]);
    EXPECT_EQ(72, scanner->byGain[1][0]); // the adjusted group is not part of the block
}

TEST_F(AdjustUtilTest, AdjustValuesAreLoggedWithTheStepName)
{
    FillAdjustValues(*scanner, 1);
    const std::string log = ::testing::TempDir() + "adjust-params.log";
    SetLogFile(log.c_str());
    scanner->LogAdjustParameters("Offset");
    scanner->LogAdjustParameters(NULL);
    SetLogFile("");
    std::stringstream logged;
    logged << std::ifstream(log).rdbuf();
    std::remove(log.c_str());
    const std::string text = logged.str();
    // The logged front and back gain and offset are bytes 0 and 1 of group 0 (11, 12 and 41, 42).
    // The LED values are the first three words of each side, and every line ends in CRLF.
    for (const char* line : {"\tOffset result------------------->\r\n", "\t\tGain Front : 11, Back 12\r\n",
                             "\t\tOffset Front : 41, Back 42\r\n",
                             "\t\tLED Front : (1, 2, 3), Back : (101, 102, 103)\r\n",
                             "\tOffset result <-------------------\r\n", "\t??? result------------------->\r\n"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

// A lamp colour of 1 to 3 leaves only that LED lit, and a dropout colour of 1 to 3 darkens only
// that one; lamp 1 with dropout 1 darkens all three. Values out of range (4 and 7) leave all three
// lit. The other side and `LED_OPP_RED` are never touched.
TEST_F(AdjustUtilTest, ColourSwitchesDarkenTheirLedsPerSide)
{
    const struct
    {
        BYTE lamp, dropout;
        bool lit[3];
    } cases[] = {
        {0, 0, {true, true, true}},   {1, 0, {true, false, false}}, {2, 0, {false, true, false}},
        {3, 0, {false, false, true}}, {0, 1, {false, true, true}},  {0, 2, {true, false, true}},
        {0, 3, {true, true, false}},  {1, 1, {false, false, false}}, {4, 7, {true, true, true}},
    };
    for (const auto& c : cases)
        for (int side = 0; side < SIDES; side++)
        {
            SCOPED_TRACE(testing::Message() << int(c.lamp) << "/" << int(c.dropout) << " side " << side);
            for (int s = 0; s < SIDES; s++)
            {
                for (int w = 0; w < LED_WORDS; w++)
                    scanner->wLedInUse[s][w] = 500;
                scanner->byLampColour[s] = s == side ? c.lamp : 0;
                scanner->byDropoutColour[s] = s == side ? c.dropout : 0;
            }
            scanner->ApplyColourSwitches();
            for (int colour = 0; colour < 3; colour++)
            {
                EXPECT_EQ(c.lit[colour] ? 500 : 0, scanner->wLedInUse[side][colour]) << colour;
                EXPECT_EQ(500, scanner->wLedInUse[1 - side][colour]);
            }
            EXPECT_EQ(500, scanner->wLedInUse[side][LED_OPP_RED]);
        }
}

TEST(AdjustUtil, MinimumLeavesOutTheDroppedColour)
{
    const struct
    {
        int r, g, b, dropout, expected;
    } cases[] = {{10, 20, 30, 0, 10}, {10, 20, 30, 1, 20}, {30, 10, 20, 2, 20}, {20, 30, 10, 3, 20},
                 {30, 20, 10, 4, 10}, {5, 5, 5, 1, 5}};
    // Dropout 1, 2 or 3 leaves out r, g or b. Dropout 0 or 4 takes the minimum of all three, so
    // (30, 20, 10) with dropout 4 gives 10.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CScanner::MinWithoutDropout(c.r, c.g, c.b, c.dropout)) << c.dropout;
}

TEST_F(AdjustUtilTest, StatusTextsArePoppedInOrderAndAnEmptyListAnswersAtOnce)
{
    const std::string log = ::testing::TempDir() + "status-texts.log";
    SetLogFile(log.c_str());
    // Both the plain text call and a posted string message are written to the log and queued.
    scanner->SetStatusText("Offset Adjustment...");
    scanner->PostStatusMessage(new CMessageString(MSGCODE_STATUS_TEXT, "Gain Adjustment..."));
    scanner->PostStatusMessage(new CMessageLong(2, 5));
    SetLogFile("");
    std::stringstream logged;
    logged << std::ifstream(log).rdbuf();
    std::remove(log.c_str());
    EXPECT_NE(std::string::npos, logged.str().find("Offset Adjustment...\r\n"));
    EXPECT_NE(std::string::npos, logged.str().find("Gain Adjustment...\r\n"));

    // Messages come out first in, first out: the two texts, then the long value.
    for (const char* expected : {"Offset Adjustment...", "Gain Adjustment..."})
    {
        std::unique_ptr<CMessage> msg(scanner->PopStatusMessage());
        ASSERT_NE(nullptr, msg);
        const CMessageString* text = dynamic_cast<CMessageString*>(msg.get());
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(MSGCODE_STATUS_TEXT, text->GetCode());
        EXPECT_STREQ(expected, text->GetText());
    }
    std::unique_ptr<CMessage> value(scanner->PopStatusMessage());
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(MSGTYPE_LONG, value->GetType());

    // An empty list must return null at once, not wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr, scanner->PopStatusMessage());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(AdjustUtilTest, ResetEmptiesEveryMessageList)
{
    // Each of the four queues gets two messages of different types before the reset.
    for (CMessageQueue* list : {&scanner->m_Images, &scanner->m_RawData, &scanner->m_CommandList, &scanner->m_StatusList})
    {
        list->Put(new CMessageLong(2, 1));
        list->Put(new CMessageString(MSGCODE_STATUS_TEXT, "x"));
    }
    scanner->ResetMessageLists();
    for (CMessageQueue* list : {&scanner->m_Images, &scanner->m_RawData, &scanner->m_CommandList, &scanner->m_StatusList})
        EXPECT_EQ(nullptr, list->Get(FALSE));
}

TEST(AdjustUtil, ProgramIniIntegersComeFromTheValueOrTheDefaultText)
{
    const fs::path ini = GetProgramIniPath().Str();
    std::ofstream(ini) << "[ScaleAdjust]\r\nLength=2775\r\nBad=x1\r\n";
    // A value that isn't a number (`x1`) gives 0, not the default. A missing key parses the
    // default text, so `-12` gives -12. With the file removed, the default is used again.
    EXPECT_EQ(2775, CScanner::ReadProgramIniInt("ScaleAdjust", "Length", "0"));
    EXPECT_EQ(0, CScanner::ReadProgramIniInt("ScaleAdjust", "Bad", "9"));
    EXPECT_EQ(-12, CScanner::ReadProgramIniInt("ScaleAdjust", "Missing", "-12"));
    char buffer[16] = "unset";
    EXPECT_EQ(1, CScanner::ReadIniString("Other", "Key", "dflt", buffer, sizeof buffer));
    EXPECT_STREQ("dflt", buffer);
    fs::remove(ini);
    EXPECT_EQ(31, CScanner::ReadProgramIniInt("ScaleAdjust", "Length", "31"));
}

TEST(AdjustUtil, RestorersPutTheOldValueBackOnEveryWayOut)
{
    BYTE b = 7;
    int l = -5;
    {
        // The restorer sets the new value at once and keeps the old one, which `GetSaved` returns.
        CScopedByte keepB(b, 1);
        CScopedLong keepL(l, 100000);
        EXPECT_EQ(1, b);
        EXPECT_EQ(100000, l);
        EXPECT_EQ(7, keepB.GetSaved());
    }
    EXPECT_EQ(7, b);
    EXPECT_EQ(-5, l);
    // The old values must come back when the scope ends through an exception too.
    try
    {
        CScopedByte keepB(b, 2);
        CScopedLong keepL(l, 3);
        throw std::runtime_error("step failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(7, b);
    EXPECT_EQ(-5, l);
}

TEST(AdjustUtil, EventHolderWaitsWithATimeOutAndResetsItself)
{
    CEventHolder ev;
    ASSERT_NE(HANDLE(NULL), ev.GetHandle());
    // Each `Set` releases exactly one wait; the next wait times out again, so the event resets
    // itself.
    EXPECT_EQ(WAIT_TIMEOUT, ev.Wait(10));
    EXPECT_TRUE(ev.Set());
    EXPECT_EQ(WAIT_OBJECT_0, ev.Wait(1000));
    EXPECT_EQ(WAIT_TIMEOUT, ev.Wait(10));
    // After `Close` the handle is null and a wait fails instead of blocking.
    ev.Close();
    EXPECT_EQ(HANDLE(NULL), ev.GetHandle());
    EXPECT_EQ(WAIT_FAILED, ev.Wait(10));
}

TEST(AdjustUtil, ImprinterTextCountsPrintedCharacters)
{
    const struct
    {
        const char* text;
        int count;
    } cases[] = {
        {"AB\\d[C\\x", 4}, {"", 0}, {"H-H", 3}, {"[[[", 0}, {"\\u\\l\\r\\d", 4},
        {"\\\\", 0}, {"A\\", 1}, {"\\[", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.count, CScanner::CountImprinterChars(c.text)) << c.text;
    EXPECT_EQ(0, CScanner::CountImprinterChars(NULL));
}

TEST_F(AdjustUtilTest, WirelessLinkIsBitFourOfTheCapabilityByte)
{
    for (BYTE cap : {BYTE(0x00), BYTE(0x10), BYTE(0xEF), BYTE(0xFF)})
    {
        scanner->byCapability2 = cap;
        // Only bit 4 (0x10) decides; 0xEF, which has every other bit set, must read as not
        // connected.
        EXPECT_EQ((cap & 0x10) != 0, scanner->IsWirelessConnected() != FALSE) << int(cap);
    }
}

TEST_F(AdjustUtilTest, SensorSubTypeTakesOnlyKnownValues)
{
    for (int t : {2, 7, -1, 0, 3, 4})
    {
        const int before = scanner->m_nSensorSubType;
        scanner->SetSensorSubType(t);
        // Only 0 to 3 are taken; 7 and -1 leave the previous value in place.
        EXPECT_EQ(t >= 0 && t <= 3 ? t : before, scanner->m_nSensorSubType) << t;
    }
}

TEST_F(AdjustUtilTest, SettingsCopyTakesTheWholeBlockOrZeroes)
{
    CSetting other;
    other.wXResolution = 300;
    other.byGain[3][4] = 9;
    other.nLines = 77;
    scanner->wXResolution = 600;
    scanner->CopySettingsFrom(&other);
    // The whole settings block is copied byte for byte, including a nested gain entry. A null
    // source zeroes the settings, checked here on two fields.
    EXPECT_EQ(0, std::memcmp(static_cast<tagSETTING*>(scanner.get()), static_cast<tagSETTING*>(&other),
                             sizeof(tagSETTING)));
    scanner->CopySettingsFrom(NULL);
    EXPECT_EQ(0, scanner->wXResolution);
    EXPECT_EQ(0, scanner->nLines);
}
} // namespace

namespace
{
// This sets the time scale for the object's lifetime and puts 1.0 back in the destructor, even
// when an assertion leaves the test early.
struct ScaledTime
{
    explicit ScaledTime(double scale) { SxhSetTimeScaleForTest(scale); }
    ~ScaledTime() { SxhSetTimeScaleForTest(1.0); }
};

TEST_F(AdjustUtilTest, InternalShadingIsWaitedForBetweenFeedAndReturn)
{
    // Slow enough that the unit's half second of shading outlasts a busy machine's delay in
    // reaching the first status read.
    ScaledTime fast(0.2);
    OpenScanner();
    SimPaperOf(*device).AddSheets(SimSheet::White());
    const std::string log = ::testing::TempDir() + "wait-shading.log";
    SetLogFile(log.c_str());
    scanner->WaitShading();
    SetLogFile("");
    std::stringstream logged;
    logged << std::ifstream(log).rdbuf();
    std::remove(log.c_str());
    EXPECT_NE(std::string::npos, logged.str().find("Shading ...\r\n"));

    std::vector<BYTE> opcodes;
    int statusReads = 0;
    for (const SimRecord& r : device->Records())
    {
        if (r.cdb[0] == 0xC5)
            statusReads++;
        else
            opcodes.push_back(r.cdb[0] == 0x31 ? BYTE(0x30 + r.cdb[1]) : r.cdb[0]);
    }
    // Read and redefine the scan mode, feed (5), shading, return (4).
    EXPECT_EQ((std::vector<BYTE>{0xD5, 0xD6, 0x35, 0xC2, 0x34}), opcodes);
    // At least two status reads show that the shading was polled, not checked once.
    EXPECT_GE(statusReads, 2);
}
} // namespace

namespace
{
TEST_F(AdjustUtilTest, MeasureWindowIsFullWidthAndCentredInTheLength)
{
    OpenScanner();
    scanner->SetResolution(300);
    // The measure window ignores the 300 dpi set before it and uses 600 dpi both ways, 5104 pixels
    // across and 100 lines. It is centred in the length, so the offset is half of the lines left
    // over.
    scanner->SelectMeasureWindow();
    EXPECT_EQ(600, scanner->wXResolution);
    EXPECT_EQ(600, scanner->wYResolution);
    EXPECT_EQ(5104, scanner->nPixelsPerLine);
    EXPECT_EQ(100, scanner->nLines);
    ASSERT_GT(scanner->GetMaxLines(), 100);
    EXPECT_EQ((scanner->GetMaxLines() - 100) / 2, scanner->nYOffset);
}
} // namespace
