// Shading coefficient transfers against the simulated unit: the command blocks, the bytes on
// the wire for both data types, the conversions back, and the error for any other type.
#include <memory>
#include <vector>

#include "CCmdError.h"
#include "CSumBuf.h"
#include "ScannerFixture.h"
#include "SimScanState.h"

namespace
{
class ShadingTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        OpenScanner();
        scanner->SetResolution(300); // a full line is 2552 pixels then
        ASSERT_EQ(2552, scanner->GetMaxPixels());
    }

    // Keys the simulated unit's shading store by data type in the high byte and parameter in the
    // low byte, so type 0x90 with parameter 0x04 is entry 0x9004. It returns a reference, so a
    // test can preload what the unit answers or read what it was sent.
    std::vector<BYTE>& Stored(BYTE dataType, BYTE param)
    {
        return SimScanOf(*device).shading[DWORD(dataType) << 8 | param];
    }
};

CSumBuf Sums(const std::vector<UINT>& cells)
{
    CSumBuf b;
    b.Vector() = cells;
    return b;
}

// High byte first, so 0x1234 becomes 12 34. This matches the bytes the unit sends and receives for
// each coefficient.
std::vector<BYTE> BigEndianWords(const std::vector<WORD>& words)
{
    std::vector<BYTE> bytes;
    for (WORD w : words)
    {
        bytes.push_back(BYTE(w >> 8));
        bytes.push_back(BYTE(w));
    }
    return bytes;
}

// Takes ownership of the thrown pointer so the caught error is deleted once its text has been
// read.
std::string ErrorText(CCmdError* e)
{
    std::unique_ptr<CCmdError> own(e);
    CString text;
    return (LPCSTR)own->GetErrorMessage(text);
}
} // namespace

TEST_F(ShadingTest, GainTypeSendsTheLow16BitsBigEndian)
{
    // The sum 0x12345 does not fit 16 bits, so only 0x2345 goes out. The last argument 125 reaches
    // CDB byte 5 as 12 (0x0C), which is 125 / 10.
    scanner->SendShadingData(Sums({0x12345, 0x00FF, 0, 0xABCD}), 0x90, 0x44, 125);
    const SimRecord r = Last();
    // Bytes 6-8 carry the byte count: 4 cells × 2 bytes = 8.
    EXPECT_EQ("2A 00 90 00 44 0C 00 00 08 00", Hex(r.cdb));
    EXPECT_EQ(SimStatus::Good, r.status);
    EXPECT_EQ(BigEndianWords({0x2345, 0x00FF, 0, 0xABCD}), r.dataOut);
}

TEST_F(ShadingTest, ReciprocalTypeScalesLimitsAndClearsTheLowBits)
{
    struct Case
    {
        UINT sum;
        WORD sent;
    };
    // Each expected word is 0x3FFFC000 divided by the sum, limited to 0xFFFF, then masked to its
    // top 10 bits. For example, 0x8000 gives 0x7FFF, which is sent as 0x7FC0.
    const std::vector<Case> cases = {
        {0, 0},               // no light: no coefficient rather than a division by 0
        {1, 0xFFC0},          // limited
        {0x4000, 0xFFC0},     // 0xFFFF before the limit
        {0x8000, 0x7FC0},     // 0x7FFF, low 6 bits cleared
        {0x10000, 0x3FC0},    // 0x3FFF
        {0x3FFFC000, 0x0000}, // 1, cleared away
    };
    std::vector<UINT> sums;
    std::vector<WORD> sent;
    for (const Case& c : cases)
    {
        sums.push_back(c.sum);
        sent.push_back(c.sent);
    }
    scanner->SendShadingData(Sums(sums), 0x91, 0, 9);
    // Six words make 12 bytes (0x0C). The argument 9 becomes 0 in byte 5, because 9 / 10 truncates
    // to 0.
    EXPECT_EQ("2A 00 91 00 00 00 00 00 0C 00", Hex(Last().cdb));
    EXPECT_EQ(BigEndianWords(sent), Last().dataOut);
}

TEST_F(ShadingTest, ReceiveReadsAFullLineAndConvertsBack)
{
    const int pixels = scanner->GetMaxPixels();
    // Only four words are stored, although the read asks for the full 2552-pixel line.
    Stored(0x90, 0x04) = BigEndianWords({0x1234, 0xFFFF, 0, 7});
    Stored(0x91, 0x04) = BigEndianWords({0, 0xFFC0, 1, 0x4000});

    CSumBuf gain = Sums({9, 9});
    gain.SetLineCount(3);
    scanner->ReceiveShadingData(gain, 0x90, 0x04, 250);
    SimRecord r = Last();
    EXPECT_EQ(0x28, r.cdb[0]);
    EXPECT_EQ(0x90, r.cdb[2]);
    EXPECT_EQ(0x04, r.cdb[4]);
    EXPECT_EQ(25, r.cdb[5]);
    // The 24-bit big-endian length is 2552 × 2 = 5104 bytes. It follows the line width, not the
    // two cells the buffer held before the read.
    EXPECT_EQ(DWORD(pixels * 2), DWORD(r.cdb[6]) << 16 | DWORD(r.cdb[7]) << 8 | r.cdb[8]);
    ASSERT_EQ(pixels, gain.GetSize());
    EXPECT_EQ((std::vector<UINT>{0x1234, 0xFFFF, 0, 7}),
              std::vector<UINT>(gain.Vector().begin(), gain.Vector().begin() + 4));
    EXPECT_EQ(0u, gain.GetMax(4, -1)); // the unit held no more than four
    EXPECT_EQ(3, gain.GetLineCount());

    CSumBuf reciprocal;
    scanner->ReceiveShadingData(reciprocal, 0x91, 0x04, 0);
    EXPECT_EQ(0x91, Last().cdb[2]);
    ASSERT_EQ(pixels, reciprocal.GetSize());
    // The receive reverses the division: 0xFFC0 becomes 0x3FFFC000 / 0xFFC0, 1 becomes 0x3FFFC000
    // and 0x4000 becomes 0xFFFF. A stored 0 stays 0.
    EXPECT_EQ((std::vector<UINT>{0, 0x3FFFC000u / 0xFFC0, 0x3FFFC000, 0xFFFF}),
              std::vector<UINT>(reciprocal.Vector().begin(), reciprocal.Vector().begin() + 4));
}

TEST_F(ShadingTest, SentCoefficientsComeBackFromTheUnit)
{
    const int pixels = scanner->GetMaxPixels();
    CSumBuf sums(pixels);
    for (int i = 0; i < pixels; i++)
        sums[i] = UINT(i * 13 % 4096);
    scanner->SendShadingData(sums, 0x90, 0x40, 0);
    CSumBuf back;
    scanner->ReceiveShadingData(back, 0x90, 0x40, 0);
    EXPECT_EQ(sums.Vector(), back.Vector());
}

TEST_F(ShadingTest, AnotherDataTypeIsASoftwareError)
{
    try
    {
        scanner->SendShadingData(Sums({1, 2}), 0x92, 0, 0);
        ADD_FAILURE() << "no error";
    }
    catch (CCmdError* e)
    {
        EXPECT_EQ(".\\Scanner\\ScannerSoftware", ErrorText(e));
    }
    // The data type is refused before any command is built.
    EXPECT_TRUE(Records().empty()); // nothing went to the unit

    // The receive reads first (the unit answers this type) and only then refuses it.
    CSumBuf sums = Sums({5, 6});
    try
    {
        scanner->ReceiveShadingData(sums, 0x84, 0, 0);
        ADD_FAILURE() << "no error";
    }
    catch (CCmdError* e)
    {
        EXPECT_EQ(".\\Scanner\\ScannerSoftware", ErrorText(e));
    }
    ASSERT_EQ(1u, Records().size());
    EXPECT_EQ(0x28, Last().cdb[0]);
    EXPECT_EQ(0x84, Last().cdb[2]);
    // A refused receive leaves the caller's buffer with its old cells.
    EXPECT_EQ((std::vector<UINT>{5, 6}), sums.Vector());
}
