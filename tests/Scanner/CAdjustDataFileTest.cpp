// The adjustment data file: its layout as written, its reader, the records filled from the
// scanner object, and its way into the simulated unit's flash and back.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "CAdjustDataReader.h"
#include "CAdjustDataWriter.h"
#include "CCmdError.h"
#include "ScannerFixture.h"
#include "SimFaults.h"
#include "SimFlash.h"
#include "WinTime.h"

namespace fs = std::filesystem;

namespace
{
// Reads the whole file as raw bytes through a pair of stream buffer iterators, so no text
// translation happens. A file that fails to open gives an empty vector, not an error.
std::vector<BYTE> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Any earlier content is truncated first, so a shorter file written over a longer one leaves no
// stale tail. An empty vector leaves an empty file.
void WriteAll(const fs::path& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds a little-endian 32-bit value from the four bytes at the offset, so 64 00 0C 00 gives
// 0x000C0064. The caller must keep at + 3 inside the vector, because operator[] is unchecked.
DWORD Le32(const std::vector<BYTE>& b, size_t at)
{
    return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

// Copies a byte vector into a CByteArray that is sized up front, which is the form the writer's
// setters take.
CByteArray ByteArray(const std::vector<BYTE>& v)
{
    CByteArray a;
    a.SetSize(INT_PTR(v.size()));
    for (size_t i = 0; i < v.size(); i++)
        a[INT_PTR(i)] = v[i];
    return a;
}

// Builds a sum buffer with one cell per value, in order, for PackSamples12 and for the scanner's
// sum buffers.
CSumBuf Cells(const std::vector<UINT>& v)
{
    CSumBuf s(int(v.size()));
    for (size_t i = 0; i < v.size(); i++)
        s[INT_PTR(i)] = v[i];
    return s;
}

// Takes ownership of the thrown error so that it is deleted once its text has been read, and
// returns the text that GetErrorMessage produces.
CString MessageOf(CCmdError* e)
{
    std::unique_ptr<CCmdError> own(e);
    CString text;
    return own->GetErrorMessage(text);
}

// Gives each test its own directory under the gtest temp dir, named after the test. The directory
// is emptied first so that files from an earlier run cannot decide the outcome.
fs::path TestDir()
{
    const fs::path dir = fs::path(testing::TempDir()) / "sxh-adjust-data" /
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Two cells share three bytes: the first cell's low 8 bits, then its bits 8-11 in the low nibble
// with the second cell's low nibble above them, then the second cell's bits 4-11. So 0x123, 0xABC
// gives 23, C1, AB. An odd last cell takes two bytes, low byte then high.
TEST(AdjustDataPacking, TwelveBitPairsAndTheOddLastCell)
{
    const struct
    {
        std::vector<UINT> cells;
        std::vector<BYTE> packed;
    } cases[] = {
        {{}, {}},
        {{0x123}, {0x23, 0x01}},
        {{0x123, 0xABC}, {0x23, 0xC1, 0xAB}},
        // Five cells: three bytes per pair, two for the last.
        {{0xFFF, 0x000, 0x001, 0x800, 0x7FE}, {0xFF, 0x0F, 0x00, 0x01, 0x00, 0x80, 0xFE, 0x07}},
        // Cells are taken as 16-bit samples: bits above 12 spill as the formula has them.
        {{0x1F123, 0x1}, {0x23, 0xF1, 0x00}},
    };
    for (const auto& c : cases)
    {
        CByteArray out;
        PackSamples12(Cells(c.cells), out);
        EXPECT_EQ(c.packed, out.Vector()) << c.cells.size() << " cells";
        // PackedSize12 is three bytes per pair plus two for an odd cell, so five cells give 3 * 2
        // + 2 = 8.
        EXPECT_EQ(int(c.packed.size()), PackedSize12(int(c.cells.size())));
        // The round trip is checked only where the values can come back unchanged. It is skipped
        // for no cells and for the 0x1F123 case, whose top bits land in the second cell's nibble.
        if (c.cells.size() && c.cells[0] <= 0xFFF)
        {
            std::vector<WORD> back;
            ASSERT_TRUE(UnpackSamples12(out.GetData(), size_t(out.GetSize()), back));
            EXPECT_EQ(std::vector<WORD>(c.cells.begin(), c.cells.end()), back);
        }
    }
    // Packed lengths run 0, 2, 3, 5, 6, 8 and so on, that is 3k or 3k + 2 bytes.
    std::vector<WORD> none;
    const BYTE four[4] = {};
    EXPECT_FALSE(UnpackSamples12(four, 4, none)); // no cell count packs into 4 bytes
}

// Expected layout: a 12-byte header holding an 8-byte creation time in seconds and a 4-byte tag.
// Each record then has a descriptor, the absolute offset of the next record, the 40-byte page and
// four length-prefixed side blocks. A 4-byte zero terminator ends the file.
TEST(AdjustDataWriter, LaysOutHeaderRecordsAndTerminator)
{
    const fs::path path = TestDir() / "HolmiData.dat";
    // Wall-clock seconds taken before and after the writes bracket the header's creation time.
    const LONGLONG before = LONGLONG(std::time(nullptr));
    CAdjustDataWriter writer;
    ASSERT_EQ(0, writer.Open(path.c_str()));
    // The descriptor keeps the third argument in the low 16 bits and the product of the first two
    // above them. So 1 * 12 = 0x0C with 100 = 0x64 gives 0x000C0064, and 3 * 12 = 0x24 with 200 =
    // 0xC8 gives 0x002400C8.
    writer.SetDescriptor(1, 12, 100);
    EXPECT_EQ(0x000C0064u, writer.GetDescriptor());
    std::vector<BYTE> page(40);
    for (size_t i = 0; i < page.size(); i++)
        page[i] = BYTE(i + 1);
    writer.SetMainData(ByteArray(page));
    writer.SetSideDataA(ByteArray({1, 2, 3}), 0);
    writer.SetSideDataB(ByteArray({4, 5}), 0);
    writer.SetSideDataA(ByteArray({6, 7, 8, 9, 10}), 1);
    writer.SetSideDataB(ByteArray({}), 1);
    // Index 2 is outside the two sides, so this block must not reach the file; the layout below
    // has only four side blocks.
    writer.SetSideDataA(ByteArray({0xEE}), 2); // no such side
    ASSERT_EQ(0, writer.WriteRecord());
    // Only the descriptor changes. The page and side data set above stay in the writer, which is
    // why both records have the same length.
    writer.SetDescriptor(3, 12, 200);
    EXPECT_EQ(0x002400C8u, writer.GetDescriptor());
    ASSERT_EQ(0, writer.WriteRecord());
    ASSERT_EQ(0, writer.Close());
    const LONGLONG after = LONGLONG(std::time(nullptr));

    const std::vector<BYTE> file = ReadAll(path);
    // Each record has 4 bytes of descriptor, 4 of next offset and 16 of length prefixes, making
    // 24. Add the 40-byte page and 3 + 2 + 5 + 0 bytes of side data, and each record is 74 bytes.
    const size_t record = 24 + 40 + 3 + 2 + 5 + 0;
    ASSERT_EQ(12 + 2 * record + 4, file.size());
    const LONGLONG created = LONGLONG(ULONGLONG(Le32(file, 0)) | ULONGLONG(Le32(file, 4)) << 32);
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
    EXPECT_EQ(0x0F0C0001u, Le32(file, 8));
    EXPECT_EQ(0x000C0064u, Le32(file, 12));
    // The next-record offset counts from the start of the file. The second record begins at 12 +
    // 74 = 86, and the last record points at the terminator.
    EXPECT_EQ(12 + record, Le32(file, 16));
    EXPECT_EQ(page, std::vector<BYTE>(file.begin() + 20, file.begin() + 60));
    // Each side block is a little-endian 4-byte length followed by its bytes, in the order A0, B0,
    // A1, B1. B1 is empty and has only its zero length.
    const std::vector<BYTE> sides = {3, 0, 0, 0, 1, 2, 3, 2, 0, 0, 0, 4, 5, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0, 0};
    EXPECT_EQ(sides, std::vector<BYTE>(file.begin() + 60, file.begin() + 12 + record));
    EXPECT_EQ(0x002400C8u, Le32(file, 12 + record));
    EXPECT_EQ(12 + 2 * record, Le32(file, 16 + record));
    EXPECT_EQ(0u, Le32(file, file.size() - 4));

    CAdjustDataReader reader;
    ASSERT_TRUE(reader.Parse(file.data(), file.size()));
    EXPECT_EQ(ULONGLONG(created), reader.GetCreationTime());
    ASSERT_EQ(2u, reader.GetRecords().size());
    // Side A blocks unpack into black and side B blocks into white. The bytes 01 02 03 give 0x201
    // and 0x030, and 04 05, a lone last cell, gives 0x504.
    EXPECT_EQ((std::vector<WORD>{0x201, 0x030}), reader.GetRecords()[0].black[0]);
    EXPECT_EQ((std::vector<WORD>{0x504}), reader.GetRecords()[1].white[0]);
}

// Until an Open succeeds, every write call returns -1. A failed Open also leaves error text and
// creates no file.
TEST(AdjustDataWriter, AFileThatIsNotOpenGetsNothing)
{
    const fs::path dir = TestDir();
    CAdjustDataWriter writer;
    EXPECT_EQ(-1, writer.WriteHeader());
    EXPECT_EQ(-1, writer.WriteRecord());
    EXPECT_EQ(-1, writer.Close());

    const fs::path missing = dir / "no-such-folder" / "HolmiData.dat";
    EXPECT_EQ(-1, writer.Open(missing.c_str()));
    EXPECT_FALSE(writer.GetErrorText().IsEmpty());
    EXPECT_EQ(-1, writer.WriteRecord());
    EXPECT_EQ(-1, writer.Close());
    EXPECT_FALSE(fs::exists(missing));
}

// The reader is reused after accepting the good file, so the empty-records check shows that a
// failed Parse keeps nothing from the earlier successful one.
TEST(AdjustDataReader, RefusesWhatIsNoWholeFile)
{
    const fs::path path = TestDir() / "HolmiData.dat";
    {
        CAdjustDataWriter writer;
        ASSERT_EQ(0, writer.Open(path.c_str()));
        writer.SetDescriptor(1, 12, 300);
        writer.SetMainData(ByteArray(std::vector<BYTE>(40)));
        writer.SetSideDataA(ByteArray({1, 2, 3, 4, 5, 6}), 0);
        ASSERT_EQ(0, writer.WriteRecord());
        ASSERT_EQ(0, writer.Close());
    }
    const std::vector<BYTE> good = ReadAll(path);
    CAdjustDataReader reader;
    ASSERT_TRUE(reader.Parse(good.data(), good.size()));

    // Offsets into the good file: 8 is the tag's low byte and 16 is the low byte of the next
    // offset. Bytes 20 to 59 hold the page, and 60 is the low byte of side A0's length. Setting it
    // to 0xFF runs past the end, and 4 matches no 12-bit packed length.
    const struct
    {
        const char* name;
        std::function<void(std::vector<BYTE>&)> spoil;
    } cases[] = {
        {"no terminator", [](std::vector<BYTE>& b) { b.resize(b.size() - 4); }},
        {"bytes after the terminator", [](std::vector<BYTE>& b) { b.push_back(0); }},
        {"wrong tag", [](std::vector<BYTE>& b) { b[8] ^= 1; }},
        {"next offset off by one", [](std::vector<BYTE>& b) { b[16] += 1; }},
        {"block length past the end", [](std::vector<BYTE>& b) { b[60] = 0xFF; }},
        {"block length no packing has", [](std::vector<BYTE>& b) { b[60] = 4; }},
        {"cut inside the page", [](std::vector<BYTE>& b) { b.resize(30); }},
    };
    for (const auto& c : cases)
    {
        std::vector<BYTE> bad = good;
        c.spoil(bad);
        EXPECT_FALSE(reader.Parse(bad.data(), bad.size())) << c.name;
        EXPECT_TRUE(reader.GetRecords().empty()) << c.name;
    }
}

class AdjustDataScannerTest : public ScannerTest
{
protected:
    // The time scale is set before OpenScanner so that opening already runs under it.
    void SetUp() override
    {
        SxhSetTimeScaleForTest(0.001);
        m_dir = TestDir();
        OpenScanner();
    }
    // Restoring the scale to 1 keeps it from leaking into later tests. The status list and the
    // test directory are also cleared.
    void TearDown() override
    {
        SxhSetTimeScaleForTest(1);
        scanner->m_StatusList.RemoveAll();
        fs::remove_all(m_dir);
    }
    // 2C commands the unit received, by address.
    std::vector<DWORD> Erases() const
    {
        std::vector<DWORD> out;
        // The address is the big-endian value in command bytes 2 to 5, so 10 08 00 00 reads
        // 0x10080000. Records with no command bytes are skipped.
        for (const SimRecord& r : Records())
            if (!r.cdb.empty() && r.cdb[0] == 0x2C)
                out.push_back(DWORD(r.cdb[2]) << 24 | DWORD(r.cdb[3]) << 16 | DWORD(r.cdb[4]) << 8 | r.cdb[5]);
        return out;
    }
    std::vector<BYTE> Flash(DWORD address, size_t n)
    {
        // Reads the simulated flash directly, without sending commands. A refused read fails the
        // test and leaves zeros in the vector.
        std::vector<BYTE> out(n);
        EXPECT_TRUE(SimFlashRead(*device, address, out.data(), DWORD(n)));
        return out;
    }
    fs::path m_dir;
};

TEST_F(AdjustDataScannerTest, RecordsCarryTheAdjustedValuesAndTheKeptSums)
{
    scanner->byGain[0][0] = 0x11;
    scanner->byGain[0][1] = 0x22;
    scanner->byGain[0][2] = 0x33;
    scanner->byOffset[0][0] = 0x44;
    scanner->byOffset[0][1] = 0x55;
    scanner->byOffset[0][2] = 0x66;
    for (int side = 0; side < SIDES; side++)
        for (int w = 0; w < LED_WORDS; w++)
            scanner->wLedInUse[side][w] = WORD(0x1000 * (side + 1) + w);
    // Gray: front then back half. Colour: planes R, G, B, each a front then a back half.
    scanner->m_SumBufs[11] = Cells({1, 2, 3, 4, 5, 6});
    // Buffer 11 supplies the black blocks and buffer 10 the white ones.
    scanner->m_SumBufs[10] = Cells({100, 200, 300, 400, 500, 600});
    scanner->m_SumBufs[9] = Cells({7, 7, 7, 7, 7, 7}); // the white sums after subtraction: not written

    const fs::path path = m_dir / "HolmiData.dat";
    CAdjustDataWriter writer;
    ASSERT_EQ(0, writer.Open(path.c_str()));
    scanner->WriteAdjustRecord(writer, 1, 12, 600);
    scanner->WriteAdjustRecord(writer, 3, 12, 300);
    ASSERT_EQ(0, writer.Close());

    const std::vector<BYTE> file = ReadAll(path);
    CAdjustDataReader reader;
    ASSERT_TRUE(reader.Parse(file.data(), file.size()));
    ASSERT_EQ(2u, reader.GetRecords().size());
    const tagADJUSTRECORD& gray = reader.GetRecords()[0];
    const tagADJUSTRECORD& colour = reader.GetRecords()[1];
    // 600 = 0x258 and 300 = 0x12C fill the low half of the descriptor. 12 and 3 * 12 = 36 fill the
    // high half.
    EXPECT_EQ(0x000C0258u, gray.dwDescriptor);
    EXPECT_EQ(0x0024012Cu, colour.dwDescriptor);
    // The page begins with byGain[0][0], [0][2], byOffset[0][0] and [0][2], followed by the first
    // side's LED words big-endian (0x1000, 0x1001, ...). Next come byGain[0][1] and
    // byOffset[0][1], each followed by a zero, then the second side's words, and finally eight
    // zero bytes.
    const std::vector<BYTE> page = {0x11, 0x33, 0x44, 0x66, 0x10, 0x00, 0x10, 0x01, 0x10, 0x02, 0x10, 0x03, 0x10, 0x04,
                                    0x10, 0x05, 0x22, 0x00, 0x55, 0x00, 0x20, 0x00, 0x20, 0x01, 0x20, 0x02, 0x20, 0x03,
                                    0x20, 0x04, 0x20, 0x05, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(page, gray.page.Vector());
    EXPECT_EQ((std::vector<WORD>{1, 2, 3}), gray.black[0]);
    EXPECT_EQ((std::vector<WORD>{4, 5, 6}), gray.black[1]);
    EXPECT_EQ((std::vector<WORD>{100, 200, 300}), gray.white[0]);
    EXPECT_EQ((std::vector<WORD>{400, 500, 600}), gray.white[1]);
    // Each of the three colour planes holds two cells here, R = 1, 2, G = 3, 4 and B = 5, 6. The
    // front side takes each plane's first cell (1, 3, 5) and the back side the second (2, 4, 6).
    EXPECT_EQ((std::vector<WORD>{1, 3, 5}), colour.black[0]);
    EXPECT_EQ((std::vector<WORD>{2, 4, 6}), colour.black[1]);
    EXPECT_EQ((std::vector<WORD>{100, 300, 500}), colour.white[0]);
    EXPECT_EQ((std::vector<WORD>{200, 400, 600}), colour.white[1]);
}

TEST_F(AdjustDataScannerTest, ARecordThatCannotBeWrittenIsAnError)
{
    CAdjustDataWriter writer; // never opened: the record must not pass silently
    try
    {
        scanner->WriteAdjustRecord(writer, 1, 12, 600);
        ADD_FAILURE() << "no error";
    }
    catch (CCmdError* e)
    {
        // The caught pointer is owned here, and MessageOf deletes it after reading the text.
        EXPECT_FALSE(MessageOf(e).IsEmpty());
    }
}

TEST_F(AdjustDataScannerTest, FileRoundTripThroughTheFlash)
{
    // A real file of the writer, long enough to cross from block 9 into block 10.
    const fs::path holmi = m_dir / "HolmiData.dat";
    // 2 * 5104 * 3 cells give each side 15312 cells, which pack into 22968 bytes. Four such
    // blocks, the 40-byte page, 24 bytes of record fields and 16 of header and terminator make
    // 91952 bytes, which lies between 0x10000 and 0x20000.
    scanner->m_SumBufs[10].SetSize(2 * 5104 * 3);
    scanner->m_SumBufs[11].SetSize(2 * 5104 * 3);
    for (int i = 0; i < 2 * 5104 * 3; i++)
    {
        // The values repeat with periods 7 and 5, so a shifted or misplaced block would not read
        // back equal.
        scanner->m_SumBufs[10][i] = UINT(2790 + i % 7);
        scanner->m_SumBufs[11][i] = UINT(12 + i % 5);
    }
    CAdjustDataWriter writer;
    ASSERT_EQ(0, writer.Open(holmi.c_str()));
    scanner->WriteAdjustRecord(writer, 3, 12, 600);
    ASSERT_EQ(0, writer.Close());
    const std::vector<BYTE> file = ReadAll(holmi);
    ASSERT_GT(file.size(), 0x10000u);
    ASSERT_LT(file.size(), 0x20000u);

    // The file lands at 0x10080000, with one erase per block it touches, the two addresses 0x10000
    // apart. The unit gets a single 0xFF/0x66 command because boot mode is not set here.
    scanner->WriteAdjustDataToScanner(holmi.c_str());
    EXPECT_EQ(file, Flash(0x10080000, file.size()));
    EXPECT_EQ((std::vector<DWORD>{0x10080000, 0x10090000}), Erases());
    EXPECT_EQ(1u, SimCommandCount(*device, 0xFF, 0x66));
    // Only the file's part of block 10 is written; the rest of it is erased.
    EXPECT_EQ(std::vector<BYTE>(16, 0xFF), Flash(DWORD(0x10080000 + file.size()), 16));

    // A shorter file written later occupies the start; what lies beyond its blocks stays.
    const fs::path dokotai = m_dir / "Dokotai.dat";
    std::vector<BYTE> shorter(70000);
    for (size_t i = 0; i < shorter.size(); i++)
        shorter[i] = BYTE(i * 7 + 3);
    WriteAll(dokotai, shorter);
    // Clearing the records lets Erases and the command count see only the second write.
    device->ClearRecords();
    scanner->WriteAdjustDataToScanner(dokotai.c_str());
    EXPECT_EQ(shorter, Flash(0x10080000, shorter.size()));
    EXPECT_EQ((std::vector<DWORD>{0x10080000, 0x10090000}), Erases());
    // 70000 bytes reach 4464 bytes into the second block (70000 - 65536). The remaining 0x10000 -
    // 4464 bytes of that block must read as erased 0xFF, although the earlier 91952-byte file had
    // data there.
    EXPECT_EQ(std::vector<BYTE>(0x10000 - 4464, 0xFF), Flash(0x10080000 + 70000, 0x10000 - 4464));
}

TEST_F(AdjustDataScannerTest, AFileOfTheWholeAreaEndsAtItsLastByte)
{
    // 0x80000 bytes fill the whole area; one byte more is refused below as too large. Each
    // 512-byte run carries its own value (i >> 9, wrapping every 256 runs), so a page written to
    // the wrong place shows up.
    std::vector<BYTE> whole(0x80000);
    for (size_t i = 0; i < whole.size(); i++)
        whole[i] = BYTE(i >> 9);
    const fs::path path = m_dir / "HolmiData.dat";
    WriteAll(path, whole);
    // Boot mode is set on both the scanner object and the simulated unit, so the 0xFF/0x66 command
    // is not sent.
    scanner->SetBootMode(TRUE);
    device->SetBootMode(true);
    scanner->WriteAdjustDataToScanner(path.c_str());
    EXPECT_EQ(whole, Flash(0x10080000, whole.size()));
    EXPECT_EQ(11u, SimCommandCount(*device, 0x2C)); // blocks 9 to 19
    EXPECT_EQ(0u, SimCommandCount(*device, 0xFF, 0x66)); // already in the boot program
}

TEST_F(AdjustDataScannerTest, FailuresStopWithTheirText)
{
    const fs::path path = m_dir / "HolmiData.dat";
    // A size of 0 means no file and a size of 1 means an empty file, since the write below
    // subtracts one for size 1. touchesUnit says whether any command reached the device. The first
    // three cases must be refused before that happens.
    const struct
    {
        const char* name;
        size_t size; // 0: no file
        std::function<void(SimDevice&)> fault;
        const char* text; // NULL: any non-empty text
        bool touchesUnit;
    } cases[] = {
        {"no file", 0, nullptr, NULL, false},
        {"empty file", 1, nullptr, "no memory", false},
        {"one byte over the area", 0x80001, nullptr, "adjust data file is too large", false},
        {"stale read-back", 100, [](SimDevice& d) { SimInjectFault(d, SimNamedFault::FlashStaleRead); },
         "adjust data file doesn't correspond with read data", true},
        {"write error", 3000, [](SimDevice& d) { SimInjectFault(d, SimNamedFault::FlashWriteError, 1); }, NULL, true},
    };
    for (const auto& c : cases)
    {
        // Removing the file first stops a file left from the previous case from changing the
        // no-file case.
        fs::remove(path);
        if (c.size)
            WriteAll(path, std::vector<BYTE>(c.size - (c.size == 1 ? 1 : 0), 0x5A));
        if (c.fault)
            c.fault(*device);
        device->ClearRecords();
        try
        {
            scanner->WriteAdjustDataToScanner(path.c_str());
            ADD_FAILURE() << c.name << ": no error";
        }
        catch (CCmdError* e)
        {
            const CString text = MessageOf(e);
            if (c.text)
                EXPECT_STREQ(c.text, text) << c.name;
            else
                EXPECT_FALSE(text.IsEmpty()) << c.name;
        }
        EXPECT_EQ(c.touchesUnit, !Records().empty()) << c.name;
        // Fault rules and frozen flash reads are reset after every case, so one case's fault
        // cannot affect the next.
        SimClearFaultRules(*device);
        SimFlashFreezeReads(*device, false);
    }
}
} // namespace
