// Memory and flash commands against the simulated unit: big-endian peeks and pokes, flash
// written in pieces and read back after an erase, the unit's refusal outside the flash mode,
// the progress texts, and the flash map against the unit's own.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CAddressData.h"
#include "CCmdError.h"
#include "CHolmiFlash.h"
#include "CMessageString.h"
#include "DebugLog.h"
#include "ScannerFixture.h"
#include "SimFlash.h"
#include "SimMemory.h"

namespace
{
class MemoryCommandsTest : public ScannerTest
{
protected:
    void SetUp() override { OpenScanner(); }
    // Drains and deletes any status messages left over, so they do not reach the next test.
    void TearDown() override { StatusTexts(); }

    // Takes the status texts posted so far.
    std::vector<std::string> StatusTexts()
    {
        std::vector<std::string> out;
        // Get(FALSE) returns the next message or null. Each message is owned and deleted here.
        // Only string messages are kept, and each must carry the status-text code.
        while (CMessage* m = scanner->m_StatusList.Get(FALSE))
        {
            std::unique_ptr<CMessage> own(m);
            if (auto* s = dynamic_cast<CMessageString*>(m))
            {
                EXPECT_EQ(s->GetCode(), MSGCODE_STATUS_TEXT);
                out.push_back(s->GetText().GetString());
            }
        }
        return out;
    }
    // Reads the simulated memory directly, without any scanner command, so the checks do not rely
    // on the read commands under test.
    std::vector<BYTE> Ram(DWORD address, DWORD n)
    {
        std::vector<BYTE> out(n);
        EXPECT_TRUE(SimMemoryRead(*device, address, out.data(), n));
        return out;
    }
};

std::vector<BYTE> Pattern(size_t n)
{
    std::vector<BYTE> out(n);
    // The i / 256 term shifts the pattern in each 256-byte run. For example, byte 0 is 0 and byte
    // 256 is 1793 mod 256 = 1, so pieces at different offsets differ.
    for (size_t i = 0; i < n; ++i)
        out[i] = BYTE(i * 7 + i / 256);
    return out;
}

TEST_F(MemoryCommandsTest, ValuesAreBigEndianAtOddAddresses)
{
    const DWORD odd = kSimEraseRamBase + 1;
    // The last three bytes of the command block show the transfer size: 04 00 for a dword, 01 00
    // for a byte, and 28 00 (40) for the block read below.
    scanner->WriteBufferDword(odd, 0x12345678);
    EXPECT_EQ(Hex(Last().cdb), "3C 00 30 01 8D E9 00 00 04 00");
    EXPECT_EQ(Ram(odd, 4), (std::vector<BYTE>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(scanner->ReadBufferByte(odd), 0x12);
    EXPECT_EQ(Hex(Last().cdb), "3B 00 30 01 8D E9 00 00 01 00");
    // Reading the word at odd + 1 gives the middle bytes 0x34 and 0x56, in big-endian order.
    EXPECT_EQ(scanner->ReadBufferWord(odd + 1), 0x3456);
    EXPECT_EQ(scanner->ReadBufferDword(odd), 0x12345678u);

    scanner->WriteBufferWord(odd + 2, 0xABCD);
    scanner->WriteBufferByte(odd, 0xEF);
    EXPECT_EQ(Ram(odd, 4), (std::vector<BYTE>{0xEF, 0x34, 0xAB, 0xCD}));

    CMsgBuffer block(40);
    scanner->ReadBuffer(odd - 1, block);
    EXPECT_EQ(Hex(Last().cdb), "3B 00 30 01 8D E8 00 00 28 00");
    // The block starts one byte before odd, so the dword at offset 1 is the one written above.
    EXPECT_EQ(block.GetDWord(1), 0xEF34ABCDu);
}

TEST_F(MemoryCommandsTest, ATransferBeyondTheLengthFieldIsRefusedUnsent)
{
    // The length field is the 24-bit value in command bytes 6 to 8, so 0x1000000 bytes is one more
    // than the largest length it can carry. The command is refused before sending, and no record
    // is left.
    CMsgBuffer huge(0x1000000);
    try
    {
        scanner->ReadBuffer(0, huge);
        ADD_FAILURE() << "no error";
    }
    catch (CCmdError* e)
    {
        delete e;
    }
    EXPECT_TRUE(Records().empty());
}

TEST_F(MemoryCommandsTest, FlashIsWrittenInPiecesAndReadBackAfterAnErase)
{
    CHolmiFlash map;
    const DWORD start = map.GetBlockAddress(17);
    const std::vector<BYTE> bytes = Pattern(2500);
    CAddressData block(start, bytes.data(), int(bytes.size()));
    scanner->ChangeBootMode();
    device->ClearRecords();
    const std::string log = ::testing::TempDir() + "flash-progress.log";
    SetLogFile(log.c_str());

    // Erase and write send one erase, then pieces of at most 1024 bytes: 2500 = 1024 + 1024 + 452,
    // and 452 is 0x1C4 in the last command.
    scanner->EraseAndWriteFlash(block);
    SetLogFile("");
    std::stringstream logged;
    logged << std::ifstream(log).rdbuf();
    std::remove(log.c_str());
    EXPECT_NE(logged.str().find("Write Flash :addres 0x100f8800 , write 2048/2500[byte]\r\n"), std::string::npos)
        << logged.str();
    const std::vector<SimRecord> sent = Records();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(Hex(sent[0].cdb), "2C 00 10 0F 80 00 00 00 00 00");
    EXPECT_EQ(Hex(sent[1].cdb), "2D 00 10 0F 80 00 00 04 00 00");
    EXPECT_EQ(Hex(sent[2].cdb), "2D 00 10 0F 84 00 00 04 00 00");
    EXPECT_EQ(Hex(sent[3].cdb), "2D 00 10 0F 88 00 00 01 C4 00");
    EXPECT_EQ(sent[3].dataOut, std::vector<BYTE>(bytes.begin() + 2048, bytes.end()));
    // One text is posted before each piece, giving its address and the bytes already written. The
    // log file gets the same texts, ending in CRLF.
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Write Flash :addres 0x100f8000 , write 0/2500[byte]",
                                                       "Write Flash :addres 0x100f8400 , write 1024/2500[byte]",
                                                       "Write Flash :addres 0x100f8800 , write 2048/2500[byte]"}));

    std::vector<BYTE> cells = SimFlashBlockBytes(*device, 17);
    EXPECT_EQ(std::vector<BYTE>(cells.begin(), cells.begin() + 2500), bytes);
    // Only the 2500 bytes written change. Byte 2500 keeps the erased value 0xFF.
    EXPECT_EQ(cells[2500], 0xFF) << "the rest of the block stays erased";

    CAddressData back(start, NULL, 2500);
    device->ClearRecords();
    scanner->ReadFlash(back);
    // The read back is split the same way: three reads, with the last one of 452 bytes.
    EXPECT_EQ(Records().size(), 3u);
    EXPECT_EQ(Hex(Last().cdb), "2E 00 10 0F 88 00 00 01 C4 00");
    EXPECT_EQ(std::vector<BYTE>(back.GetData(), back.GetData() + back.GetSize()), bytes);
    EXPECT_EQ(StatusTexts().back(), "Read Flash :addres 0x100f8800 , read 2048/2500[byte]");

    CAddressData empty(start, NULL, 0);
    device->ClearRecords();
    scanner->WriteFlash(empty);
    scanner->ReadFlash(empty);
    EXPECT_TRUE(Records().empty()) << "a block of 0 bytes sends nothing";
}

TEST_F(MemoryCommandsTest, WriteMemorySendsPiecesWithoutProgress)
{
    scanner->ChangeBootMode();
    scanner->EraseFlashBlock(0x10100000);
    CMsgBuffer data;
    const std::vector<BYTE> bytes = Pattern(1025);
    data.SetData(bytes.data(), int(bytes.size()));
    device->ClearRecords();
    scanner->WriteMemory(0x10100000, data);
    ASSERT_EQ(Records().size(), 2u);
    // 1025 bytes go as a piece of 1024 and a piece of 1, and no progress text is posted.
    EXPECT_EQ(Hex(Last().cdb), "2D 00 10 10 04 00 00 00 01 00");
    EXPECT_TRUE(StatusTexts().empty());
    std::vector<BYTE> cells = SimFlashBlockBytes(*device, 20);
    EXPECT_EQ(std::vector<BYTE>(cells.begin(), cells.begin() + 1025), bytes);
}

TEST_F(MemoryCommandsTest, TheUnitRefusesFlashWritesOutsideTheFlashMode)
{
    CHolmiFlash map;
    // Without ChangeBootMode the unit is not in the flash mode, so the erase fails with sense
    // 5/0x2C00.
    const std::vector<BYTE> before = SimFlashBlockBytes(*device, 7);
    CAddressData block(map.GetSpecialBlockAddress(), NULL, 16);
    block.GetData()[0] = 0;
    try
    {
        scanner->EraseAndWriteFlash(block);
        ADD_FAILURE() << "no error";
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        EXPECT_TRUE(e->IsSense(5, 0x2C00));
    }
    // The erase failed, so no 0x2D write may follow it, and block 7 must be unchanged.
    for (const SimRecord& r : Records())
        EXPECT_NE(r.cdb[0], 0x2D) << "the erase failed, so nothing was written";
    EXPECT_EQ(SimFlashBlockBytes(*device, 7), before);
}

TEST(HolmiFlash, TheMapIsTheUnits)
{
    CHolmiFlash map;
    const std::vector<SimFlashBlock>& unit = SimFlashMap();
    // The map has 35 blocks. Index 35 and index -1 give a size of 0, but asking for the address of
    // block 35 throws an int.
    ASSERT_EQ(unit.size(), 35u);
    for (int i = 0; i < 35; ++i)
    {
        EXPECT_EQ(map.GetBlockAddress(i), unit[size_t(i)].start) << i;
        EXPECT_EQ(map.GetBlockSize(i), unit[size_t(i)].size) << i;
    }
    EXPECT_EQ(map.GetBlockSize(35), 0u);
    EXPECT_EQ(map.GetBlockSize(-1), 0u);
    EXPECT_THROW(map.GetBlockAddress(35), int);
    EXPECT_EQ(map.GetSpecialBlockAddress(), unit[kSimSpecialBlock].start);
    // The special block covers 0x10060000 to 0x1006FFFF inclusive. The addresses one below and one
    // above it are outside.
    EXPECT_TRUE(map.IsInSpecialBlock(0x10060000));
    EXPECT_TRUE(map.IsInSpecialBlock(0x1006FFFF));
    EXPECT_FALSE(map.IsInSpecialBlock(0x10070000));
    EXPECT_FALSE(map.IsInSpecialBlock(0x1005FFFF));
}
} // namespace
