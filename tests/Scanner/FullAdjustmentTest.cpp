// The light correction against the simulated unit: the white sheet over the empty path, the two
// table files and the table's way into the flash.
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Afx.h"
#include "CCmdError.h"
#include "CFile.h"
#include "CGaussSmoother.h"
#include "CMessageString.h"
#include "AdjustmentTestUtil.h"
#include "CAdjustDataReader.h"
#include "DokotaiAdjustment.h"
#include "ScannerFixture.h"
#include "SimFaults.h"
#include "SimFlash.h"
#include "SimMedia.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "WinTime.h"

namespace fs = std::filesystem;

namespace
{
std::vector<BYTE> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file opens as a failed stream, so the result is empty.
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian readers. Le32 is two Le16 reads, so the caller must make sure at + 4 is within the
// vector.
DWORD Le16(const std::vector<BYTE>& b, size_t at) { return DWORD(b[at]) | DWORD(b[at + 1]) << 8; }
DWORD Le32(const std::vector<BYTE>& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

// header is the 34 fixed bytes of a record; values are the 16-bit samples that follow it.
struct Record
{
    std::vector<BYTE> header;
    std::vector<WORD> values;
};

// The records of a table file; fails the test when the layout does not hold together.
std::vector<Record> ParseTable(const std::vector<BYTE>& file)
{
    // Parsed layout: a 12-byte file header with the record count in bytes 8-11, then records of a
    // 34-byte header whose bytes 20-23 give the byte size of the values after it. For example, two
    // records with 10 value bytes each make 12 + 2 × (34 + 10) = 100 bytes.
    std::vector<Record> out;
    EXPECT_GE(file.size(), 12u);
    if (file.size() < 12)
        return out;
    const DWORD count = Le32(file, 8);
    size_t at = 12;
    for (DWORD i = 0; i < count; i++)
    {
        if (at + 34 > file.size())
        {
            ADD_FAILURE() << "record " << i << " cut short";
            return out;
        }
        Record r;
        r.header.assign(file.begin() + long(at), file.begin() + long(at + 34));
        const DWORD bytes = Le32(r.header, 20);
        at += 34;
        if (at + bytes > file.size())
        {
            ADD_FAILURE() << "values of record " << i << " cut short";
            return out;
        }
        // With an odd byte count the last byte is not stored as a value, but at still moves past
        // it.
        for (DWORD k = 0; k < bytes / 2; k++)
            r.values.push_back(WORD(Le16(file, at + 2 * k)));
        at += bytes;
        out.push_back(r);
    }
    EXPECT_EQ(file.size(), at) << "bytes after the last record";
    return out;
}

class DokotaiTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        // Each test gets its own folder. The config and temp environment variables point inside
        // it, so settings and output files from one test never reach another, and TearDown removes
        // them all. The time scale of 0.001 shortens the code's waits.
        m_dir = fs::path(testing::TempDir()) / "sxh-dokotai" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "config");
        fs::create_directories(m_dir / "tmp");
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
        SxhRegistryResetForTest();
        SxhSetTimeScaleForTest(0.001);
        app = std::make_unique<CWinApp>("SXH480 Tool");
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        scanner->LoadSettings();
        OpenScanner();
    }
    void TearDown() override
    {
        // Drains leftover status texts, then undoes SetUp: the time scale goes back to 1 and the
        // application object is destroyed before the registry is reset.
        StatusTexts();
        SxhSetTimeScaleForTest(1);
        app.reset();
        SxhRegistryResetForTest();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("TMPDIR");
        fs::remove_all(m_dir);
    }
    std::vector<std::string> StatusTexts() { return TakeStatusTexts(*scanner); }
    template <class F> std::string Failure(F call) { return ErrorOf(call); }
    fs::path TempFile(const char* name)
    {
        // The adjustment's files are looked up in the folder that GetTempPathA reports.
        char folder[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, folder);
        return fs::path(folder) / name;
    }
    std::vector<BYTE> Flash(DWORD address, size_t n)
    {
        // Reads n bytes of the simulated flash, and the test fails if the read fails.
        std::vector<BYTE> out(n);
        EXPECT_TRUE(SimFlashRead(*device, address, out.data(), DWORD(n)));
        return out;
    }
    int Count(BYTE opcode, BYTE type)
    {
        // Counts recorded commands whose first byte is opcode and whose second byte has type in
        // its low three bits.
        int n = 0;
        for (const SimRecord& r : Records())
            if (r.cdb.size() > 1 && r.cdb[0] == opcode && (r.cdb[1] & 7) == type)
                n++;
        return n;
    }

    fs::path m_dir;
    std::unique_ptr<CWinApp> app;
};
} // namespace

TEST_F(DokotaiTest, WhiteSheetGivesBothTablesAndTheFlashHoldsTheSmoothedOne)
{
    // A single white sheet is loaded; the adjustment scans it and the empty path, then hands it
    // back.
    const SimSheet sheet = SimSheet::White();
    SimPaperOf(*device).AddSheets(sheet);
    ASSERT_EQ("", Failure([&] { scanner->DokotaiAdjustment(); }));
    const std::vector<std::string> texts = StatusTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("Dokotai Adjustment ...", texts.front());
    EXPECT_EQ("Dokotai Adjustment Completed", texts.back());

    const std::vector<BYTE> smoothed = ReadAll(TempFile("Dokotai.dat"));
    const std::vector<BYTE> raw = ReadAll(TempFile("DokotaiRaw.dat"));
    const std::vector<Record> smoothRecords = ParseTable(smoothed);
    const std::vector<Record> rawRecords = ParseTable(raw);
    // Six entries times two sides: the record at index 2e + side belongs to entry e on that side.
    ASSERT_EQ(12u, smoothRecords.size());
    ASSERT_EQ(12u, rawRecords.size());
    const DWORD now = DWORD(time(nullptr));
    // The first dword is the creation time in seconds, within a minute of now. The second dword is
    // 0.
    EXPECT_LE(now - Le32(smoothed, 0), 60u);
    EXPECT_EQ(0u, Le32(smoothed, 4));

    // The sheet's body over the backing: the sensor's own unevenness cancels in the ratio.
    const double expected = 4096.0 * sheet.front.body / SimMediaLevels::kBacking;
    const struct
    {
        int dpi;
        int channels;
        BYTE optionB;
    } entries[] = {{300, 1, 0}, {300, 3, 0}, {300, 1, 1}, {600, 1, 0}, {600, 3, 0}, {600, 1, 1}};
    for (int e = 0; e < 6; e++)
    {
        scanner->SetResolution(WORD(entries[e].dpi));
        const DWORD pixels = DWORD(scanner->GetLinePixels());
        for (int side = 0; side < 2; side++)
        {
            for (int file = 0; file < 2; file++)
            {
                const Record& r = (file == 0 ? smoothRecords : rawRecords)[size_t(2 * e + side)];
                SCOPED_TRACE(testing::Message() << "entry " << e << " side " << side << " file " << file);
                EXPECT_EQ(34u, Le16(r.header, 0));
                EXPECT_EQ(DWORD(side), Le16(r.header, 2));
                EXPECT_EQ(DWORD(entries[e].channels), Le16(r.header, 4));
                EXPECT_EQ(16u, Le16(r.header, 6));
                EXPECT_EQ(4096u, Le32(r.header, 8));
                EXPECT_EQ(pixels, Le32(r.header, 12));
                EXPECT_EQ(pixels * 2, Le32(r.header, 16));
                // Bytes 20-23 hold pixels × channels × 2, the value size ParseTable relies on.
                // Bytes 28-31 are 1 in the smoothed file and 0 in the raw one.
                EXPECT_EQ(pixels * DWORD(entries[e].channels) * 2, Le32(r.header, 20));
                EXPECT_EQ(DWORD(entries[e].dpi), Le16(r.header, 24));
                EXPECT_EQ(1u, Le16(r.header, 26));
                EXPECT_EQ(file == 0 ? 1u : 0u, Le32(r.header, 28));
                EXPECT_EQ(0, r.header[32]);
                EXPECT_EQ(entries[e].optionB, r.header[33]);
                // The middle of every colour plane lies on the sheet.
                for (int c = 0; c < entries[e].channels; c++)
                {
                    double sum = 0;
                    // Only the middle quarter of each plane is averaged, from 3/8 to 5/8 of its
                    // pixels, so the sheet's edges and any smoothing near them stay outside. The
                    // average must be within 3 %.
                    const size_t from = size_t(c) * pixels + pixels * 3 / 8, to = size_t(c) * pixels + pixels * 5 / 8;
                    for (size_t k = from; k < to; k++)
                        sum += r.values[k];
                    EXPECT_NEAR(expected, sum / double(to - from), expected * 0.03) << "plane " << c;
                }
            }
        }
    }

    // The flash at the adjustment address holds the smoothed file byte for byte, not the raw one.
    EXPECT_EQ(smoothed, Flash(CScanner::ADJUST_DATA_ADDRESS, smoothed.size()));
    // The sheet given back, the path empty for the second pass.
    EXPECT_EQ(1u, SimPaperOf(*device).tray.size());
    EXPECT_EQ(SimSheetPlace::None, SimPaperOf(*device).place);
}

TEST_F(DokotaiTest, BothSidesAreStoredInPixelOrderAndTheTableIsTheSmoothedRatio)
{
    // A narrow sheet off the middle: a wide margin of empty path at the first cells, a narrow one
    // at the last, on both sides alike. A back curve left reversed shows the margins swapped.
    SimSheet sheet = SimSheet::White();
    sheet.widthMm = 150;
    SimFaultsOf(*device).sheetShiftMm = 25; // the sheet covers 58 mm to 208 mm of the line
    SimPaperOf(*device).AddSheets(sheet);
    ASSERT_EQ("", Failure([&] { scanner->DokotaiAdjustment(); }));
    const std::vector<Record> smoothRecords = ParseTable(ReadAll(TempFile("Dokotai.dat")));
    const std::vector<Record> rawRecords = ParseTable(ReadAll(TempFile("DokotaiRaw.dat")));
    ASSERT_EQ(12u, smoothRecords.size());
    ASSERT_EQ(12u, rawRecords.size());

    // The ratio expected where the sheet covers the line.
    const double onSheet = 4096.0 * sheet.front.body / SimMediaLevels::kBacking;
    CGaussSmoother smoother;
    for (size_t r = 0; r < 12; r++)
    {
        const Record& raw = rawRecords[r];
        const Record& smoothed = smoothRecords[r];
        const int dpi = int(Le16(raw.header, 24));
        const size_t pixels = Le32(raw.header, 12);
        const size_t channels = Le16(raw.header, 4);
        ASSERT_EQ(pixels * channels, raw.values.size());
        ASSERT_EQ(raw.values.size(), smoothed.values.size());
        for (size_t c = 0; c < channels; c++)
        {
            SCOPED_TRACE(testing::Message() << "record " << r << " plane " << c);
            const auto at = [&](const Record& rec, double mm) {
                // Converts a position in millimetres into a cell index at the record's resolution.
                // For example, at 300 dpi, 20 mm gives 20 × 300 / 25.4 = 236.
                return double(rec.values[c * pixels + size_t(mm * dpi / 25.4)]);
            };
            for (const Record* rec : {&raw, &smoothed})
            {
                // Where the path is empty, the white scan equals the empty scan, so the ratio is
                // close to 4096.
                EXPECT_NEAR(4096, at(*rec, 20), 4096 * 0.03) << "the wide margin, at the first cells";
                EXPECT_NEAR(onSheet, at(*rec, 196), onSheet * 0.03) << "its mirror image lies on the sheet";
                EXPECT_NEAR(4096, at(*rec, 212), 4096 * 0.03) << "the narrow margin";
            }
            // The table holds the raw curve smoothed, plane by plane, at the record's resolution.
            CSumBuf in, out;
            for (size_t k = 0; k < pixels; k++)
                in.CUIntArray::Add(raw.values[c * pixels + k]);
            SmoothDokotaiCurve(smoother, out, in, dpi);
            ASSERT_EQ(INT_PTR(pixels), out.GetSize());
            size_t differ = 0;
            for (size_t k = 0; k < pixels; k++)
            {
                // Counts the cells that smoothing changed. Requiring more than a tenth catches a
                // raw curve stored in both files.
                differ += smoothed.values[c * pixels + k] != raw.values[c * pixels + k];
                if (smoothed.values[c * pixels + k] != WORD(out[INT_PTR(k)]))
                {
                    ADD_FAILURE() << "cell " << k << ": " << smoothed.values[c * pixels + k] << " against "
                                  << out[INT_PTR(k)];
                    break;
                }
            }
            EXPECT_GT(differ, pixels / 10) << "smoothing changes the curve";
        }
    }
}

TEST_F(DokotaiTest, AnEmptyFeederStopsAfterThreeAttemptsWithNoFileAndTheFlashUntouched)
{
    // Flash is read before the run to show that a failed run writes nothing to it.
    const std::vector<BYTE> before = Flash(CScanner::ADJUST_DATA_ADDRESS, 256);
    const int feeder = 0;
    EXPECT_EQ("No paper", Failure([&] { RunDokotaiAdjustment(*scanner, &feeder); }));
    // Exactly three commands of this opcode and type, one per attempt, before "No paper".
    EXPECT_EQ(3, Count(0x31, 5));
    EXPECT_FALSE(fs::exists(TempFile("Dokotai.dat")));
    EXPECT_FALSE(fs::exists(TempFile("DokotaiRaw.dat")));
    EXPECT_EQ(before, Flash(CScanner::ADJUST_DATA_ADDRESS, 256));
}

TEST(DokotaiTable, RatioAndStoredValues)
{
    // Stored = white × 4096 / empty, truncated: 1 × 4096 / 3 = 1365.3 gives 1365. An empty value
    // of 0 leaves 3 × 4096 = 12288. 1600 / 100 × 4096 = 65536 is capped at 65535. 15999 × 4096 /
    // 1000 = 65531.9 gives 65531.
    const struct
    {
        const char* name;
        UINT white, empty;
        WORD stored;
    } cases[] = {
        {"equal", 1000, 1000, 4096},
        {"darker sheet", 500, 1000, 2048},
        {"truncated", 1, 3, 1365},
        {"empty path 0 keeps the product", 3, 0, 12288},
        {"sixteen times brighter is capped", 1600, 100, 65535},
        {"just below the cap", 15999, 1000, 65531},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSumBuf white(1), empty(1), ratio;
        white[0] = c.white;
        empty[0] = c.empty;
        DokotaiRatio(ratio, white, empty);

        const fs::path path = fs::path(testing::TempDir()) / "sxh-dokotai-record.dat";
        BYTE fileHeader[12] = {};
        // A minimal record header: 34 at byte 0 and a value byte count of 2 at byte 20, for one
        // value. The file holds just that 34-byte header and one 2-byte value, 36 bytes, so the
        // value sits at offset 34. The record count is raised only in the in-memory file header.
        BYTE header[34] = {34, 0, 0, 0, 1, 0, 16, 0};
        header[20] = 2;
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
            EXPECT_EQ(1, WriteDokotaiRecord(file, fileHeader, header, ratio));
        }
        EXPECT_EQ(1, fileHeader[8]);
        const std::vector<BYTE> bytes = ReadAll(path);
        ASSERT_EQ(36u, bytes.size());
        EXPECT_EQ(c.stored, Le16(bytes, 34));
        fs::remove(path);
    }
}

namespace
{
// The sequence's own texts, in their order, within everything the steps post.
bool InOrder(const std::vector<std::string>& texts, const std::vector<std::string>& wanted)
{
    // A subsequence check: each wanted text must come after the one before it, and other texts may
    // appear between them. {A, X, B} matches {A, B}; {B, A} does not.
    size_t at = 0;
    for (const std::string& t : texts)
        if (at < wanted.size() && t == wanted[at])
            at++;
    return at == wanted.size();
}

bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    for (const std::string& t : texts)
        if (t == text)
            return true;
    return false;
}

// Reads the low 16 bits as signed: 0xFFF9 gives -7.
int Signed(int word) { return int(short(WORD(word))); }

const size_t kTotalCounter = 4; // one of the counters the sequence clears

// The charts the sequence consumes, in the order it feeds them.
void LoadSequenceSheets(SimDevice& device, bool withWhite = true)
{
    // The charts are fed in order: scale, then registration, then the optional white sheet.
    SimPaperOf(device).AddSheets(SimSheet::ScaleChart());
    SimPaperOf(device).AddSheets(SimSheet::RegistChart());
    if (withWhite)
        SimPaperOf(device).AddSheets(SimSheet::White());
}
} // namespace

using AdjustmentSequenceTest = DokotaiTest;

TEST_F(AdjustmentSequenceTest, HealthyUnitRunsEveryStepAndClearsTheCounters)
{
    LoadSequenceSheets(*device);
    // The counter starts non-zero so that clearing it can be seen.
    SimAddCounter(*device, kTotalCounter, 1234);
    LogCapture log("sequence");
    ASSERT_EQ("", Failure([&] { scanner->AdjustmentSequence(); }));

    // Scans empty the status list on their way; the log keeps every text posted.
    const std::vector<std::string> texts = log.Lines();
    EXPECT_TRUE(InOrder(texts, {"Scale Rate Adjustment ...", "Check Sensor Connected...", "Regist Adjustment ...",
                                "Feed Sensor Adjustment ...", "Light Adjustment ...", "Dokotai Adjustment ...",
                                "Dokotai Adjustment Completed"}))
        << testing::PrintToString(texts);
    // Scale pass with the power-on regist words, then registration: margins near zero and the
    // ratio 1 / feed factor (stored x 32768).
    WORD scale = 0;
    scanner->GetFactoryScale(&scale);
    // Allows a difference of 40 from 32768 / feedFactor.
    EXPECT_NEAR(32768.0 / SimPhysicalFaults().feedFactor, scale, 40);
    int off = 0, on = 0;
    scanner->GetResistData(&off, &on);
    EXPECT_NEAR(SimPhysicalFaults().leadingOffset, Signed(on), 2);
    // The off word holds the trailing offset negated.
    EXPECT_NEAR(-SimPhysicalFaults().trailingOffset, Signed(off), 2);

    const std::vector<BYTE> table = ReadAll(TempFile("Dokotai.dat"));
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table, Flash(CScanner::ADJUST_DATA_ADDRESS, table.size()));
    EXPECT_EQ(0u, SimCounter(*device, kTotalCounter));
}

TEST_F(AdjustmentSequenceTest, AFailedStepEndsTheRunWithItsText)
{
    const std::string registOn =
        "Regist adjustment failed!\nOver limitation regist on value.\nIf you already set [DebugRegistAdjust] "
        "registory key in [Scanner] entry, please check DebugAdjust.bmp in temp folder.";
    const struct
    {
        const char* name;
        void (*fault)(SimPhysicalFaults&);
        bool white;
        std::string text;
        const char* notReached;
        bool adReadFails = false;
    } cases[] = {
        {"feed 1.5 % short", [](SimPhysicalFaults& f) { f.feedFactor = 0.985; }, true, "Scale Rate Adjustment Error",
         "Check Sensor Connected..."},
        {"leading edge beyond the limit", [](SimPhysicalFaults& f) { f.leadingOffset = 110; }, true, registOn,
         "Light Adjustment ..."},
        {"no sheet left for the light adjustment", [](SimPhysicalFaults&) {}, false, "No paper", nullptr},
        {"feed sensor not read", [](SimPhysicalFaults&) {}, true,
         "Feed sensor adjust is error.\nMay be this scanner can not detect the paper on tray.\nPlease check the "
         "feed sensor.",
         "Light Adjustment ...", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh faults and an empty paper path, so the previous case's
        // sheets and faults do not carry over.
        SimFaultsOf(*device) = SimPhysicalFaults();
        c.fault(SimFaultsOf(*device));
        SimPaperOf(*device).tray.clear();
        SimPaperOf(*device).sheet.reset();
        SimPaperOf(*device).place = SimSheetPlace::None;
        LoadSequenceSheets(*device, c.white);
        // Known registration words, so a failed regist step can be shown to leave them unchanged.
        scanner->SetResistData(WORD(-7), WORD(5));
        SimAddCounter(*device, kTotalCounter, 1);
        const std::vector<BYTE> flash = Flash(CScanner::ADJUST_DATA_ADDRESS, 64);
        SimClearFaultRules(*device);
        if (c.adReadFails)
        {
            SimFaultRule rule;
            rule.opcode = 0xFF;
            rule.byte2 = 0x55;
            SimAddFault(*device, rule);
        }

        std::vector<std::string> texts;
        {
            // The capture is scoped so that it holds only this case's lines.
            LogCapture log("sequence");
            EXPECT_EQ(c.text, Failure([&] { scanner->AdjustmentSequence(); }));
            texts = log.Lines();
        }
        // A null notReached means the case checks no step as unreached.
        if (c.notReached)
        {
            EXPECT_FALSE(Has(texts, c.notReached));
        }
        EXPECT_FALSE(Has(texts, "Dokotai Adjustment Completed"));
        // On any failing step the counter is not cleared and the first 64 flash bytes stay as they
        // were.
        EXPECT_NE(0u, SimCounter(*device, kTotalCounter));
        EXPECT_EQ(flash, Flash(CScanner::ADJUST_DATA_ADDRESS, 64));
        if (c.text == registOn)
        {
            int off = 0, on = 0;
            scanner->GetResistData(&off, &on);
            EXPECT_EQ(std::make_pair(-7, 5), std::make_pair(Signed(off), Signed(on)));
        }
    }
}

class SensorAdjustmentTest : public DokotaiTest
{
protected:
    // A restart keeps the unit off the bus until the simulator's watcher brings it back, which a
    // busy machine can delay past the reopen: wait for its arrival, bounded, then reopen.
    void ReopenOnceBack()
    {
        // Waits up to 10000 ms for the unit to come back; the test fails if it does not.
        ASSERT_TRUE(device->WaitUntilPresent(10000));
        scanner->CloseDevice();
        ASSERT_TRUE(scanner->OpenByName(kStiName));
    }
};

TEST_F(SensorAdjustmentTest, FiveModesRecordedInOrderAndTheFileFlashed)
{
    LogCapture log("sensor");
    ASSERT_EQ("", Failure([&] { scanner->SensorAdjustment(); }));
    const std::vector<std::string> texts = log.Lines();

    const std::vector<BYTE> file = ReadAll(TempFile("HolmiData.dat"));
    CAdjustDataReader reader;
    ASSERT_TRUE(reader.Parse(file.data(), file.size()));
    std::vector<DWORD> descriptors;
    for (const tagADJUSTRECORD& r : reader.GetRecords())
        descriptors.push_back(r.dwDescriptor);
    // Five records with these descriptors, in this order, and the same file in flash byte for
    // byte.
    EXPECT_EQ((std::vector<DWORD>{0x000C0064, 0x000C00C8, 0x000C012C, 0x00240064, 0x002400C8}), descriptors);
    EXPECT_EQ(file, Flash(CScanner::ADJUST_DATA_ADDRESS, file.size()));

    std::vector<std::string> own = {"Sensor Adjustment Start..."};
    // Each of the five modes posts its four texts in order, between the start and success texts.
    for (int m = 0; m < 5; m++)
        own.insert(own.end(), {"LED Adjustment...", "Anapro Adjustment...", "Bit Adjustment...", "Write..."});
    own.push_back("Sensor Adjustment success");
    EXPECT_TRUE(InOrder(texts, own)) << testing::PrintToString(texts);
}

TEST_F(SensorAdjustmentTest, AFailureLeavesTheFlashUntouched)
{
    const struct
    {
        const char* name;
        bool fileBlocked;
        std::string text;
    } cases[] = {
        // A directory in the file's place: the run stops before it adjusts anything.
        {"data file cannot be created", true, ""},
        {"first mode fails its LED step", false, "Adjustment failed."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path path = TempFile("HolmiData.dat");
        // Removes a file or a directory left by an earlier case.
        fs::remove_all(path);
        SimFaultsOf(*device) = SimPhysicalFaults();
        if (c.fileBlocked)
            fs::create_directories(path);
        else
            SimFaultsOf(*device).darkLevel[0] = SimFaultsOf(*device).darkLevel[1] = 5;
        const std::vector<BYTE> flash = Flash(CScanner::ADJUST_DATA_ADDRESS, 64);
        LogCapture log("sensor");
        const std::string text = Failure([&] { scanner->SensorAdjustment(); });
        if (c.text.empty())
        {
            // A blocked file must give some error, but its text is not fixed.
            EXPECT_NE("", text);
        }
        else
        {
            EXPECT_EQ(c.text, text);
        }
        const std::vector<std::string> texts = log.Lines();
        EXPECT_FALSE(Has(texts, "Sensor Adjustment success"));
        // The LED step is reached only when the data file could be created.
        EXPECT_EQ(!c.fileBlocked, Has(texts, "LED Adjustment..."));
        EXPECT_EQ(flash, Flash(CScanner::ADJUST_DATA_ADDRESS, 64));
        if (!c.fileBlocked)
        {
            // The header stays, without records or the terminator.
            const std::vector<BYTE> file = ReadAll(path);
            CAdjustDataReader reader;
            EXPECT_FALSE(reader.Parse(file.data(), file.size()));
            EXPECT_FALSE(file.empty());
        }
        fs::remove_all(path);
    }
}

namespace
{
// Collects the texts that the message proc receives, in order.
std::vector<std::string> g_boxes;
void RecordBox(LPCSTR text, LPCSTR) { g_boxes.push_back(text); }
} // namespace

TEST_F(SensorAdjustmentTest, ShadingSheetWaitCountsOnlyClearReadingsBeforeTheRestart)
{
    const struct
    {
        const char* name;
        DWORD absentMs; // how long the unit stays off the bus after the reselect
        DWORD stuckBits;
        int failAfter; // status reads that pass before one fails; -1 none
        WORD asc;
        std::string error;
        std::vector<std::string> boxes;
        bool restarted;
    } cases[] = {
        {"path clear", 1, 0, -1, 0, "", {}, true},
        // A sheet left on the registration sensor: its readings never count, so the wait is still
        // running when the 300th reading fails.
        {"sheet left in the path", 1, 0x2000000, 300, 0x4400, "", {"Scanner hardware problem."}, false},
        // Told as such, not as the error of the first command to the absent unit.
        {"unit not back on the bus", INFINITE, 0, -1, 0, CScanner::kNotBackText, {}, false},
    };
    // Box texts are recorded in g_boxes rather than shown.
    SetScanMessageProc(&RecordBox);
    // Room in real time for the simulator to bring the unit back within the procedure's waits.
    SxhSetTimeScaleForTest(0.01);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        SimClearFaultRules(*device);
        SimFaultsOf(*device) = SimPhysicalFaults();
        SimFaultsOf(*device).stuckBits = c.stuckBits;
        if (c.failAfter >= 0)
        {
            SimFaultRule rule;
            rule.opcode = 0xFF;
            rule.byte2 = 0x52;
            rule.skip = c.failAfter;
            rule.sense = SimSense::Of(4, c.asc);
            SimAddFault(*device, rule);
        }
        // How long the unit stays off the bus after the restart. With INFINITE it stays away until
        // ReturnToBus is called.
        SimInjectFault(*device, SimNamedFault::ReenumerationDelay, c.absentMs);
        LogCapture log("shading");
        EXPECT_EQ(c.error, Failure([&] { scanner->ShadingPaperAdjustment(); }));
        const std::vector<std::string> texts = log.Lines();
        EXPECT_TRUE(InOrder(texts, {"Sensor Adjustment success", "Wait..."}));
        EXPECT_EQ(c.error.empty(), Has(texts, "Please Remove a Shading Paper"));
        EXPECT_EQ(c.boxes, g_boxes);
        int restarts = 0;
        // Counts the commands whose first byte is 0xE9.
        for (const SimRecord& r : Records())
            if (!r.cdb.empty() && r.cdb[0] == 0xE9)
                restarts++;
        EXPECT_EQ(c.restarted ? 1 : 0, restarts);
        SimClearFaultRules(*device);
        // In this case the unit never returns by itself, so it is brought back before the reopen.
        if (c.absentMs == INFINITE)
            device->ReturnToBus();
        ASSERT_NO_FATAL_FAILURE(ReopenOnceBack());
    }
    // Restores the default message route for later tests.
    SetScanMessageProc(nullptr);
}

TEST_F(SensorAdjustmentTest, ShadingSheetWaitEndsAtThe129thClearReading)
{
    std::deque<bool> flicker;
    // 128 pairs of set then clear readings, 256 reads in all.
    for (int i = 0; i < 128; i++)
        flicker.insert(flicker.end(), {true, false});
    const struct
    {
        const char* name;
        std::deque<bool> sheetSeen; // per status read
        DWORD reads;                // status reads until the restart
    } cases[] = {
        {"path clear", {}, 129},
        {"sheet taken out after 200 readings", std::deque<bool>(200, true), 200 + 129},
        // 128 clear readings with set ones between do not end it; the next clear one does.
        {"sensor flickering", flicker, 256 + 1},
    };
    SxhSetTimeScaleForTest(0.01);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimFaultsOf(*device) = SimPhysicalFaults();
        SimFaultsOf(*device).registrationReads = c.sheetSeen;
        SimInjectFault(*device, SimNamedFault::ReenumerationDelay, 1);
        SimResetCommandCounts(*device);
        EXPECT_EQ("", Failure([&] { scanner->ShadingPaperAdjustment(); }));
        // Counts the status reads during the wait and checks that exactly one restart followed
        // them.
        EXPECT_EQ(c.reads, SimCommandCount(*device, 0xFF, 0x52));
        EXPECT_EQ(1u, SimCommandCount(*device, 0xE9));
        ASSERT_NO_FATAL_FAILURE(ReopenOnceBack());
    }
}
