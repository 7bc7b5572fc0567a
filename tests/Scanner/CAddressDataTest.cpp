// S-record firmware files: files made by the usual tools from known bytes come back as exactly
// those bytes at those addresses; malformed lines give their error values and load nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../win/ScratchFolder.h"
#include "CAddressDataList.h"

namespace
{
// The same n and seed always give the same bytes, so a failure repeats. The tool cases seed with
// their base address, so each case gets different bytes.
std::vector<BYTE> KnownBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<BYTE> out(n);
    for (BYTE& b : out)
        b = BYTE(gen());
    return out;
}

// One data record with a correct count and checksum.
std::string Record(char type, DWORD address, const std::vector<BYTE>& data)
{
    // S1 carries a 2-byte address and S2 a 3-byte address. Any other type is given 4 bytes, as S3
    // has.
    const int addressBytes = type == '1' ? 2 : type == '2' ? 3 : 4;
    std::vector<BYTE> body;
    // The count byte covers the address, the data and the checksum. For example, S3 with 3 data
    // bytes gives 4 + 3 + 1 = 8.
    body.push_back(BYTE(addressBytes + data.size() + 1));
    // The address is written big-endian, highest byte first.
    for (int i = addressBytes - 1; i >= 0; --i)
        body.push_back(BYTE(address >> (8 * i)));
    body.insert(body.end(), data.begin(), data.end());
    BYTE sum = 0;
    for (BYTE b : body)
        sum = BYTE(sum + b);
    // The checksum is the ones' complement of the low byte of the sum of the count, address and
    // data bytes.
    body.push_back(BYTE(~sum));
    std::string line = std::string("S") + type;
    char hex[3];
    for (BYTE b : body)
    {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

// Decodes every record and lays its bytes out by address; a clash of two records fails.
std::map<DWORD, BYTE> Image(CAddressDataList& list)
{
    std::map<DWORD, BYTE> image;
    for (POSITION pos = list.GetHeadPosition(); pos;)
    {
        CAddressData* r = list.GetNext(pos);
        // Decode comes first, because a record holds no bytes until it is decoded.
        r->Decode();
        EXPECT_EQ(r->GetSize(), r->GetRecordDataSize());
        for (int i = 0; i < r->GetSize(); ++i)
            EXPECT_TRUE(image.emplace(r->GetAddress() + DWORD(i), r->GetData()[i]).second);
    }
    return image;
}

struct ToolCase
{
    const char* name;
    DWORD base;
    size_t size;
    const char* command; // %s: input binary, %s: output file; the base is in the command
};

class ToolFileTest : public ::testing::TestWithParam<ToolCase>
{
};

TEST_P(ToolFileTest, YieldsExactlyTheBinaryAtItsAddress)
{
    const ToolCase& c = GetParam();
    ScratchFolder dir;
    const std::vector<BYTE> bytes = KnownBytes(c.size, unsigned(c.base));
    ScratchFolder::Write(dir / "in.bin", std::string(bytes.begin(), bytes.end()));
    char command[512];
    // The input and output paths go into the command. The tool must exit with 0, or the case
    // stops.
    std::snprintf(command, sizeof command, c.command, (dir / "in.bin").c_str(), (dir / "out.mot").c_str());
    ASSERT_EQ(std::system(command), 0) << command;

    CAddressDataList list;
    // LoadFile returns the number of data bytes loaded, which must equal the size of the binary.
    EXPECT_EQ(list.LoadFile((dir / "out.mot").c_str()), int(bytes.size()));
    EXPECT_EQ(static_cast<CAddressData*>(list.GetHead())->GetRecordDataSize(), 0) << "the S0 header stays as an empty record";
    EXPECT_EQ(static_cast<CAddressData*>(list.GetTail())->GetRecordDataSize(), 0) << "so does the end record";
    const std::map<DWORD, BYTE> image = Image(list);
    ASSERT_EQ(image.size(), bytes.size());
    EXPECT_EQ(image.begin()->first, c.base);
    size_t wrong = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        auto it = image.find(c.base + DWORD(i));
        // Wrong and missing bytes are counted, so that a failure reports one number and not
        // thousands of separate failures.
        wrong += it == image.end() || it->second != bytes[i];
    }
    EXPECT_EQ(wrong, 0u);
}

// The case names claim S1, S2 and S3 output, from objcopy and from srec_cat. Record lengths vary
// through --srec-len and -obs, and one case uses CR LF line ends. Each test is named by the case's
// name field.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolFileTest,
    ::testing::Values(
        ToolCase{"ObjcopyS1", 0x0100, 3000, "objcopy -I binary -O srec --change-addresses 0x100 %s %s"},
        ToolCase{"ObjcopyS2", 0x20000, 40000, "objcopy -I binary -O srec --change-addresses 0x20000 %s %s"},
        ToolCase{"ObjcopyForcedS3", 0x1000C000, 4097,
                 "objcopy -I binary -O srec --srec-forceS3 --srec-len 64 --change-addresses 0x1000C000 %s %s"},
        ToolCase{"ObjcopyS3HighAddress", 0x60000000, 2048,
                 "objcopy -I binary -O srec --srec-len 255 --change-addresses 0x60000000 %s %s"},
        ToolCase{"SrecCatCrLf", 0x8000, 1500,
                 "srec_cat %s -binary -offset 0x8000 -o %s -motorola -line-termination=crlf"},
        ToolCase{"SrecCatS3Records", 0x10080000, 777,
                 "srec_cat %s -binary -offset 0x10080000 -o %s -motorola -address-length=4 -obs=19"}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

TEST(SRecordLine, AddressWidthFollowsTheRecordType)
{
    const std::vector<BYTE> data = {0xDE, 0xAD, 0xBE, 0xEF};
    const struct
    {
        char type;
        DWORD address;
    } cases[] = {{'1', 0xA1B2}, {'2', 0xA1B2C3}, {'3', 0xA1B2C3D4}};
    for (const auto& c : cases)
    {
        CAddressData r;
        std::string line = Record(c.type, c.address, data);
        // Every character is lowered and then the type letter restored. Lower-case hex digits must
        // parse, but the S must stay upper case.
        for (char& ch : line)
            ch = char(tolower(ch));
        line[0] = 'S';
        EXPECT_EQ(r.SetSRecord(CString(line.c_str())), CAddressData::SREC_OK) << line;
        EXPECT_EQ(r.GetAddress(), c.address);
        // Parsing sets the address at once but leaves the bytes for Decode.
        EXPECT_EQ(r.GetSize(), 0) << "nothing is decoded before use";
        r.Decode();
        EXPECT_EQ(std::vector<BYTE>(r.GetData(), r.GetData() + r.GetSize()), data);
    }
}

TEST(SRecordLine, MalformedLinesGiveTheirErrorValueAndAnEmptyRecord)
{
    const std::string good = Record('3', 0x10000010, {1, 2, 3});
    // badAddress and badS1Address spoil an address digit, badCount a count digit and badChecksum
    // the last digit.
    std::string badAddress = good;
    badAddress[6] = 'G';
    std::string badCount = good;
    badCount[3] = 'x';
    std::string badChecksum = good;
    badChecksum[good.size() - 1] = '?';
    std::string badS1Address = Record('1', 0x1234, {1});
    badS1Address[5] = ' ';
    // Broken data-record lines expect error value 0. Lines that are not data records (header, S5,
    // end, a lower-case type, text) expect 1. Either way the record must end up empty.
    const struct
    {
        std::string line;
        int error;
    } cases[] = {
        {"", 0},
        {"S1130", 0},
        {"S30000", 0},             // type and count only
        {"S3070000000", 0},        // an S3 line shorter than its address and checksum
        {"S30500000000F", 0},      // one digit short of the checksum
        {badAddress, 0},
        {badCount, 0},
        {badChecksum, 0},
        {badS1Address, 0},
        {Record('3', 0xFFFFFFFE, {1, 2, 3}), 0}, // runs past the top of the address space
        {"S00F000068656C6C6F202020202000003C", 1},
        {"S5030003F9", 1},
        {"S70500000000FA", 1},
        {"s1130000", 1},
        {"garbage line", 1},
    };
    for (const auto& c : cases)
    {
        CAddressData r;
        // A good line is parsed first, to show that a failing line also clears what the earlier
        // line left.
        ASSERT_EQ(r.SetSRecord(CString(good.c_str())), CAddressData::SREC_OK);
        EXPECT_EQ(r.SetSRecord(c.line.c_str(), int(c.line.size())), c.error) << c.line;
        EXPECT_EQ(r.GetAddress(), 0u) << c.line;
        EXPECT_EQ(r.GetRecordDataSize(), 0) << c.line;
        r.Decode();
        EXPECT_EQ(r.GetSize(), 0) << c.line;
    }
}

TEST(SRecordLine, DataFaultsThrowWhenDecodedAndAtOnceWithDecodeNow)
{
    const std::string good = Record('2', 0x123456, {0x10, 0x20, 0x30, 0x40});
    std::string wrongChecksum = good;
    // The last digit is changed to a different one, so the checksum is surely wrong.
    wrongChecksum[good.size() - 1] = wrongChecksum.back() == '0' ? '1' : '0';
    std::string badDigit = good;
    // Index 10 and on are the data digits of an S2 line, after "S2", the count and six address
    // digits.
    badDigit[11] = 'z';
    std::string oddDigits = good;
    oddDigits.insert(12, "A");
    std::string nulDigit = good;
    nulDigit[10] = '\0';
    for (const std::string& line : {wrongChecksum, badDigit, oddDigits, nulDigit})
    {
        CAddressData lazy;
        EXPECT_EQ(lazy.SetSRecord(line.c_str(), int(line.size())), CAddressData::SREC_OK) << line;
        // A default-built record accepts the frame and throws an int only when the bytes are
        // decoded. A record built with TRUE decodes at once and reports the fault as
        // SREC_MALFORMED.
        EXPECT_THROW(lazy.Decode(), int) << line;
        EXPECT_EQ(lazy.GetSize(), 0) << "no half-decoded bytes";
        EXPECT_THROW(lazy.Decode(), int) << "a failed record stays failed";

        CAddressData now(TRUE);
        EXPECT_EQ(now.SetSRecord(line.c_str(), int(line.size())), CAddressData::SREC_MALFORMED) << line;
    }
    CAddressData now(TRUE);
    // Blanks, a tab and a CR after the checksum are accepted.
    const std::string padded = good + " \t\r";
    EXPECT_EQ(now.SetSRecord(padded.c_str(), int(padded.size())), CAddressData::SREC_OK);
    EXPECT_EQ(now.GetSize(), 4) << "trailing CR and blanks are not data";
    EXPECT_EQ(now.GetData()[3], 0x40);
}

TEST(SRecordLine, ALineIsNeverReadPastItsLength)
{
    // The record sits in a buffer without a terminator; ASan catches any read past it.
    const std::string good = Record('3', 0x10000000, {9, 8, 7, 6, 5});
    for (size_t n = 0; n <= good.size(); ++n)
    {
        // Exactly n characters are copied with no terminator, so any read past n falls outside the
        // buffer.
        std::vector<char> exact(good.begin(), good.begin() + long(n));
        CAddressData r(TRUE);
        const int result = r.SetSRecord(exact.data(), int(n));
        // At 14 characters the cut holds "S3", the count, eight address digits and two digits in
        // the checksum place. It is expected to parse as a record with no data.
        if (n == 14)
        {
            // Type, count, address and a checksum in place of data: a record of no bytes.
            EXPECT_EQ(result, CAddressData::SREC_OK);
            EXPECT_EQ(r.GetRecordDataSize(), 0);
            EXPECT_EQ(r.GetSize(), 0);
        }
        else if (n < good.size())
        {
            // Every other cut, also one that leaves an even run of digits, is emptied.
            EXPECT_EQ(result, CAddressData::SREC_MALFORMED) << n;
            EXPECT_EQ(r.GetAddress(), 0u) << n;
            EXPECT_EQ(r.GetRecordDataSize(), 0) << n;
            EXPECT_EQ(r.GetSize(), 0) << n;
        }
        else
        {
            EXPECT_EQ(result, CAddressData::SREC_OK);
            EXPECT_EQ(r.GetAddress(), 0x10000000u);
            EXPECT_EQ(std::vector<BYTE>(r.GetData(), r.GetData() + r.GetSize()),
                      (std::vector<BYTE>{9, 8, 7, 6, 5}));
        }
    }
}

class SRecordFileTest : public ::testing::Test
{
protected:
    ScratchFolder dir;
    // Each Write overwrites the same f.mot and returns its path, so one test can load several
    // texts in turn.
    std::string Write(const std::string& text)
    {
        ScratchFolder::Write(dir / "f.mot", text);
        return dir / "f.mot";
    }
};

TEST_F(SRecordFileTest, HeaderThreeDataRecordsAndEndGiveFiveRecords)
{
    const std::string path = Write("S00600004844521B\n" + Record('3', 0x10000000, {1, 2}) + "\n" +
                                   Record('3', 0x10000002, {3, 4, 5}) + "\r\n" +
                                   Record('3', 0x10000005, {6}) + "\nS70500000000FA\n\n");
    CAddressDataList list;
    // 2 + 3 + 1 = 6 data bytes. The list also holds six records: the header, three data records,
    // the end record and the blank line.
    EXPECT_EQ(list.LoadFile(path.c_str()), 6);
    EXPECT_EQ(list.GetCount(), 6) << "the blank last line is kept empty as well";
    const std::map<DWORD, BYTE> image = Image(list);
    ASSERT_EQ(image.size(), 6u);
    EXPECT_EQ(image.at(0x10000005), 6);

    CAddressDataList last;
    const std::string unterminated = Write(Record('1', 0x10, {7, 8}) + "\r\n" + Record('1', 0x12, {9}));
    // 2 + 1 = 3 bytes in two records. There is no blank line, so there is no empty record.
    EXPECT_EQ(last.LoadFile(unterminated.c_str()), 3) << "a last line without a line end counts";
    EXPECT_EQ(last.GetCount(), 2);
}

TEST_F(SRecordFileTest, AMalformedDataRecordFailsTheLoadAndAddsNothing)
{
    CAddressDataList list;
    const std::string first = Write(Record('3', 0x100, {1, 2, 3}) + "\n");
    ASSERT_EQ(list.LoadFile(first.c_str()), 3);
    // The middle line is a cut S3 record, so the load throws 0 part-way through.
    const std::string bad = Write(Record('3', 0x200, {4}) + "\nS3070000000\n" + Record('3', 0x300, {5}) + "\n");
    try
    {
        list.LoadFile(bad.c_str());
        ADD_FAILURE() << "no throw";
    }
    catch (int e)
    {
        EXPECT_EQ(e, 0);
    }
    // The failed load adds none of its records, not even the good one before the bad line. The
    // earlier file's one record remains.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(static_cast<CAddressData*>(list.GetHead())->GetAddress(), 0x100u);
}

// The firmware load refuses a file with such lines, so each must be counted, and only those.
TEST_F(SRecordFileTest, LinesThatAreNoSRecordAreCounted)
{
    const std::string data = Record('3', 0x10000000, {1, 2, 3});
    auto Lower = [](std::string line) {
        for (size_t i = 1; i < line.size(); ++i)
            line[i] = char(tolower(line[i]));
        return line;
    };
    // foreign is the number of lines to be counted as no S-record, and bytes is the number of data
    // bytes loaded. A leading blank or tab makes a line foreign, while blank lines and CR LF ends
    // do not. CR-only ends leave the whole file as one foreign line.
    const struct
    {
        const char* name;
        std::string text;
        int foreign;
        int bytes;
    } cases[] = {
        {"records, blank lines and CR LF", "S00600004844521B\r\n\n \t\r\n" + data + "\r\nS70500000000FA\r\n", 0, 3},
        {"lower-case digits", Lower(data) + "\n", 0, 3},
        {"a lower-case type", "s" + data.substr(1) + "\n", 1, 0},
        {"a text file", "Firmware 2.00\nSee the service manual.\n", 2, 0},
        {"a record behind a blank", " " + data + "\n" + data + "\n", 1, 3},
        {"a record behind a tab", "\t" + data + "\n", 1, 0},
        {"CR-only line ends", "S00600004844521B\r" + data + "\rS70500000000FA\r", 1, 0},
        {"an odd digit count", "S705000000000\n", 1, 0},
        {"a type and nothing more", "S7\n", 1, 0},
        {"a type that is no digit", "SX0500000000FA\n", 1, 0},
        {"a NUL in an end record", "S70500" + std::string(1, '\0') + "00000FA\n", 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAddressDataList list;
        EXPECT_EQ(list.LoadFile(Write(c.text).c_str()), c.bytes);
        EXPECT_EQ(list.GetForeignLineCount(), c.foreign);
    }
    CAddressDataList again;
    // A foreign line from the first load must not carry over into the count of the second.
    again.LoadFile(Write("text\n").c_str());
    again.LoadFile(Write(data + "\n").c_str());
    EXPECT_EQ(again.GetForeignLineCount(), 0) << "the count is the last file's";
}

TEST_F(SRecordFileTest, AFileThatCannotBeOpenedThrowsTheSystemErrorCode)
{
    CAddressDataList list;
    // A missing file or a folder throws an unsigned long error code, and nothing is added to the
    // list.
    EXPECT_THROW(list.LoadFile((dir / "missing.mot").c_str()), unsigned long);
    EXPECT_THROW(list.LoadFile(dir.Path().c_str()), unsigned long) << "a folder cannot be read";
    EXPECT_TRUE(list.IsEmpty());
}

TEST(AddressData, OverlapOfARecordAndABlock)
{
    const std::vector<BYTE> rec = KnownBytes(16, 1);
    // The record covers 0x100..0x10F with 16 known bytes, and the block covers 0x108..0x207.
    CAddressData record(0x100, rec.data(), 16);
    CAddressData block(0x108, NULL, 0x100);
    EXPECT_FALSE(block.IsDecoded());
    EXPECT_EQ(block.GetData()[0], 0xFF) << "a block made without bytes is erased flash";
    // The shared range 0x108..0x10F is 8 bytes, the same in either order.
    EXPECT_EQ(GetOverlapSize(record, block), 8u);
    EXPECT_EQ(GetOverlapSize(block, record), 8u);
    // The record's last 8 bytes land at the start of the block. The block's ninth byte stays 0xFF.
    CopyOverlap(block, record);
    EXPECT_EQ(std::vector<BYTE>(block.GetData(), block.GetData() + 8), std::vector<BYTE>(rec.begin() + 8, rec.end()));
    EXPECT_EQ(block.GetData()[8], 0xFF);

    CAddressData far(0x208, rec.data(), 16);
    // far starts at 0x208, the block's end address (0x108 + 0x100), so the two share no byte.
    EXPECT_EQ(GetOverlapSize(far, block), 0u) << "a block ends before its end address";
    CAddressData top(0xFFFFFFF8, rec.data(), 8);
    CAddressData low(0, rec.data(), 16);
    // top's end address is 0xFFFFFFF8 + 8, which wraps to 0 in 32 bits. The overlap with low must
    // still be 0.
    EXPECT_EQ(GetOverlapSize(top, low), 0u) << "no wrap at the top of the address space";

    CAddressData copy(record);
    EXPECT_TRUE(copy.IsSameData(record));
    copy.GetData()[15] ^= 1;
    EXPECT_FALSE(copy.IsSameData(record));
    CAddressData shorter(0x100, rec.data(), 4);
    // Only the first 4 bytes are compared, so the flipped byte 15 does not count.
    EXPECT_TRUE(shorter.IsSameData(copy)) << "compared over the shorter length";
    EXPECT_EQ(record.GetType(), 6);
}
} // namespace
