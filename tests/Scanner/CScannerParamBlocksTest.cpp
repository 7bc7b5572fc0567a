// The parameter blocks, the network memory and the version lists through the simulated unit; the
// board part numbers by model; the default wireless key from an SSID and the installation's piece.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CCmdError.h"
#include "ScannerFixture.h"
#include "SimParamBlocks.h"
#include "SimVersions.h"

namespace
{
// The installation's key piece in a file of the test's own.
class KeyPiece
{
public:
    // Writes firstLine into a temporary file named by the process id and points
    // SXH_WIRELESS_KEY_PIECE at it. With NULL the variable is still set but no file is written,
    // which is how a missing piece is tested.
    explicit KeyPiece(const char* firstLine)
    {
        m_path = (std::filesystem::temp_directory_path() / ("sxh-wkey-" + std::to_string(getpid()))).string();
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before any key is made from the file. std::ios::trunc drops any earlier text.
        if (firstLine)
            std::ofstream(m_path, std::ios::trunc) << firstLine << "\n";
        setenv("SXH_WIRELESS_KEY_PIECE", m_path.c_str(), 1);
    }
    // Unsets the variable and removes the file, so each row starts from nothing and a NULL row
    // finds no file from the row before.
    ~KeyPiece()
    {
        unsetenv("SXH_WIRELESS_KEY_PIECE");
        std::remove(m_path.c_str());
    }

private:
    std::string m_path;
};
} // namespace

// The rows show the trailing six digits of the SSID added to the eight-digit piece, digit by digit
// from the right. For example 12345678 plus 123456 gives 12469134, and any text before those six
// digits does not change the key.
TEST(WirelessKeyTest, DerivesTheKeyFromTheLastSixDigitsOfTheSsid)
{
    struct Row
    {
        const char* piece;
        const char* ssid;
        const char* key;
    } rows[] = {
        {"12345678", "SCAN-000000", "12345678"},
        {"12345678", "X123456", "12469134"},
        {"12345678", "123456", "12469134"},
        // A carry that meets a 9 turns it to 0 and stops there.
        {"00009990", "AB000010", "00009000"},
        // A carry out of the leftmost digit is dropped.
        {"99500000", "SX-H480-500000", "00000000"},
        {"09500000", "SX-H480-500000", "10000000"},
    };
    // Each row gets its own piece file. The key is preset, so a TRUE answer that left it unchanged
    // would fail the second check; the all-zero SSID gives back the piece itself.
    for (const Row& r : rows)
    {
        KeyPiece piece(r.piece);
        CString key = "untouched";
        EXPECT_TRUE(CScanner::MakeWirelessKey(r.ssid, &key)) << r.ssid;
        EXPECT_EQ(std::string((LPCSTR)key), r.key) << r.piece << " + " << r.ssid;
    }
}

// Refused here: fewer than six trailing digits, a letter among them, a trailing space, an empty
// SSID, no piece file, and a piece that is not exactly eight digits. On each of these the output
// key must stay as given.
TEST(WirelessKeyTest, RefusesOtherSsidsAndAMissingOrDamagedPiece)
{
    struct Row
    {
        const char* piece; // NULL: no file
        const char* ssid;
    } rows[] = {
        {"12345678", "12345"},     {"12345678", "AB12C456"}, {"12345678", "SCAN-12345 "}, {"12345678", ""},
        {NULL, "SCAN-123456"},     {"1234567", "SCAN-123456"}, {"1234567X", "SCAN-123456"},
        {"123456789", "SCAN-123456"},
    };
    for (const Row& r : rows)
    {
        KeyPiece piece(r.piece);
        CString key = "untouched";
        EXPECT_FALSE(CScanner::MakeWirelessKey(r.ssid, &key)) << (r.piece ? r.piece : "no file") << " " << r.ssid;
        EXPECT_EQ(std::string((LPCSTR)key), "untouched");
    }
}

// Adds nothing to the shared fixture; it only groups the tests that use the simulated unit's
// stored blocks.
class ParamBlocksTest : public ScannerTest
{
};

TEST_F(ParamBlocksTest, BoardPartNumberByBoardAndModel)
{
    struct Row
    {
        const char* product;
        const char* board;
        const char* part;
    } rows[] = {
        {"SX-H480", "MAIN", "QR9-????"}, {"SX-H480", "main", "QB7-????"}, {"SX-H480", "SUB", "QB7-????"},
        {"SX-7840M", "SUB", "QB7-2031"}, {"SX-7340M", "SUB", "QB7-2030"}, {"SX-H365", "SUB", "QB7-2044"},
        {"SX-H390", "SUB", "QB7-2057"},  {"SX-H380", "SUB", "QB7-2068"},  {"SX-H38", "SUB", "QB7-????"},
    };
    for (const Row& r : rows)
    {
        // The device is closed before the identity changes and reopened after, since the model is
        // taken when the scanner opens.
        scanner->CloseDevice();
        device->Identity().product = r.product;
        OpenScanner();
        EXPECT_EQ(std::string((LPCSTR)scanner->GetBoardPartNumber(r.board)), r.part) << r.product << " " << r.board;
    }
}

TEST_F(ParamBlocksTest, BoardPartNumberIsEmptyWithoutAnInquiryText)
{
    // Before any open there is no inquiry text, so SUB gives an empty string, while MAIN does not
    // depend on the model at all.
    EXPECT_EQ(std::string((LPCSTR)scanner->GetBoardPartNumber("SUB")), "") << "never opened";
    EXPECT_EQ(std::string((LPCSTR)scanner->GetBoardPartNumber("MAIN")), "QR9-????");
}

TEST_F(ParamBlocksTest, AFailedVersionReadAnswersFalseAndLeavesTheTexts)
{
    OpenScanner();
    // Keeps only the vendor commands, opcode 0xFF, so traffic from the open does not enter the
    // comparison.
    auto vendorCdbs = [this] {
        std::vector<std::string> out;
        for (const SimRecord& r : device->Records())
            if (!r.cdb.empty() && r.cdb[0] == 0xFF)
                out.push_back(Hex(r.cdb));
        return out;
    };
    // Each read has its vendor command failed once. The expected CDBs carry the device index 3 in
    // the sixth byte and the module index 2 in the fifth.
    device->FailNext(0xFF, 1, SimSense{5, 0x24, 0x00}, 0xCF);
    CString name = "n", version = "v";
    EXPECT_FALSE(scanner->ReadDeviceVersion(3, name, version));
    device->FailNext(0xFF, 1, SimSense{5, 0x24, 0x00}, 0xA0);
    EXPECT_FALSE(scanner->ReadModuleVersion(2, name, version));
    EXPECT_EQ(vendorCdbs(), (std::vector<std::string>{"FF 00 CF 00 00 03 00 00 18 00", "FF 00 A0 00 02 05 00 00 40 00"}));
    // On failure neither output is written, so the preset texts stay.
    EXPECT_EQ(std::string((LPCSTR)name), "n");
    EXPECT_EQ(std::string((LPCSTR)version), "v");
}

TEST_F(ParamBlocksTest, AShortNetworkMemoryWriteSendsNothing)
{
    OpenScanner();
    CByteArray data;
    // One byte short of a 32768-byte half. The write is refused with a thrown CCmdError before any
    // command reaches the unit.
    data.SetSize(32767);
    bool thrown = false;
    try
    {
        scanner->WriteNetworkMemory(data, TRUE);
    }
    catch (CCmdError* e)
    {
        thrown = true;
        // The error is thrown by pointer, so the catcher owns it and deletes it.
        delete e;
    }
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(device->Records().empty());
}

TEST_F(ParamBlocksTest, DeviceBlockRoundTripsAndIsPaddedToItsSize)
{
    OpenScanner();
    CByteArray block;
    block.SetSize(100);
    for (int i = 0; i < 100; i++)
        block[i] = BYTE(i + 1);
    // The caller's array is resized in place: 100 bytes grow to the 2048-byte block, and the added
    // bytes are zero.
    scanner->WriteDeviceParams(block);
    EXPECT_EQ(block.GetSize(), 2048);
    EXPECT_EQ(Hex(Last().cdb), "2A 00 B1 00 00 80 00 08 00 00");
    const std::vector<BYTE> stored = SimDeviceBlock(*device);
    ASSERT_EQ(stored.size(), 2048u);
    EXPECT_EQ(stored[99], 100);
    EXPECT_EQ(stored[100], 0) << "padded with zeros";

    std::vector<BYTE> written(2048);
    for (size_t i = 0; i < written.size(); i++)
        written[i] = BYTE(i * 7);
    // Loads the simulated block directly so the read can be checked against known bytes. i * 7
    // wraps modulo 256, which makes neighbouring bytes differ.
    SimSetDeviceBlock(*device, written);
    CByteArray read;
    // A 5-byte destination is grown to the whole block rather than read in part.
    read.SetSize(5);
    scanner->ReadDeviceParams(read);
    EXPECT_EQ(Hex(Last().cdb), "28 00 B1 00 00 80 00 08 00 00");
    EXPECT_EQ(Bytes(read), written);

    // A longer array is cut back to 2048 bytes before sending.
    block.SetSize(3000);
    scanner->WriteDeviceParams(block);
    EXPECT_EQ(block.GetSize(), 2048) << "cut to the block";
}

// A 32768-byte half moves as four 8192-byte transfers. In the expected CDBs the fifth byte picks
// the half (08 upper, 00 lower) and the sixth counts the chunk from 0 to 3.
TEST_F(ParamBlocksTest, NetworkMemoryMovesInFourChunksPerHalf)
{
    OpenScanner();
    std::vector<BYTE> upper(32768), lower(32768, 0x11);
    // Each chunk carries its own index plus the bits 0xF0 of the address, so a chunk placed
    // wrongly shows. For example byte 8192 + 0x35 holds 2 + 0x30 = 0x32.
    for (size_t i = 0; i < upper.size(); i++)
        upper[i] = BYTE(i / 8192 + 1 + (i & 0xF0));
    SimSetNetworkMemory(*device, true, upper);
    // The lower half is one filler value, so a read from the wrong half cannot match.
    SimSetNetworkMemory(*device, false, lower);

    CByteArray read;
    scanner->ReadNetworkMemory(read, TRUE);
    EXPECT_EQ(Bytes(read), upper);
    std::vector<std::string> cdbs;
    for (const SimRecord& r : device->Records())
        cdbs.push_back(Hex(r.cdb));
    EXPECT_EQ(cdbs, (std::vector<std::string>{"28 00 B0 00 08 00 00 20 00 00", "28 00 B0 00 08 01 00 20 00 00",
                                              "28 00 B0 00 08 02 00 20 00 00", "28 00 B0 00 08 03 00 20 00 00"}));

    CByteArray wireless;
    // The wireless parameters are the upper half's second chunk, bytes 8192 to 16383, fetched with
    // a single transfer.
    scanner->ReadWirelessParams(wireless);
    EXPECT_EQ(Hex(Last().cdb), "28 00 B1 00 00 01 00 20 00 00");
    EXPECT_EQ(Bytes(wireless), std::vector<BYTE>(upper.begin() + 8192, upper.begin() + 16384));

    CByteArray out;
    out.SetSize(32768);
    // The period 251 does not divide 8192, so the four chunks differ and a swapped chunk would be
    // caught.
    for (int i = 0; i < 32768; i++)
        out[i] = BYTE(255 - i % 251);
    // Cleared so that the count below holds only the write's transfers.
    device->ClearRecords();
    scanner->WriteNetworkMemory(out, FALSE);
    EXPECT_EQ(device->Records().size(), 4u);
    EXPECT_EQ(Hex(Last().cdb), "2A 00 B0 00 00 03 00 20 00 00");
    EXPECT_EQ(SimNetworkMemory(*device, false), Bytes(out));
    EXPECT_EQ(SimNetworkMemory(*device, true), upper) << "the other half is untouched";
}

// A device name may fill its 16-byte field with no terminator. Reading past the last entry still
// sends the command, as the CDB for index 2 shows, and then answers FALSE.
TEST_F(ParamBlocksTest, VersionListsEndAtTheFirstAllZeroEntry)
{
    SimSetDeviceVersions(*device, {{"MAIN", "1.20"}, {"ABCDEFGHIJKLMNOP", "12345678"}});
    SimSetModuleVersions(*device, {{"WLAN MODULE", "1.0.3"}});
    OpenScanner();
    CString name, version;
    ASSERT_TRUE(scanner->ReadDeviceVersion(0, name, version));
    EXPECT_EQ(std::string((LPCSTR)name), "MAIN");
    EXPECT_EQ(std::string((LPCSTR)version), "1.20");
    ASSERT_TRUE(scanner->ReadDeviceVersion(1, name, version));
    EXPECT_EQ(std::string((LPCSTR)name), "ABCDEFGHIJKLMNOP") << "a full field without a NUL";
    EXPECT_EQ(std::string((LPCSTR)version), "12345678");
    EXPECT_FALSE(scanner->ReadDeviceVersion(2, name, version));
    EXPECT_EQ(Hex(Last().cdb), "FF 00 CF 00 00 02 00 00 18 00");

    ASSERT_TRUE(scanner->ReadModuleVersion(0, name, version));
    EXPECT_EQ(std::string((LPCSTR)name), "WLAN MODULE");
    EXPECT_EQ(std::string((LPCSTR)version), "1.0.3");
    // Module reads use their own opcode page and a longer transfer than device reads.
    EXPECT_EQ(Hex(Last().cdb), "FF 00 A0 00 00 05 00 00 40 00");
    EXPECT_FALSE(scanner->ReadModuleVersion(1, name, version));
}
