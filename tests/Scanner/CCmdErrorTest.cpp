/*
 * Checks how CCmdError is built from sense bytes, an 80-byte request block, a code, a text or
 * nothing, and how its message text is chosen. Sense builds 14 bytes of fixed-format sense data.
 * Srb places that data at offset 64 of an 80-byte block with the request status in byte 1, and
 * Text reads the message back as a std::string. The message follows the sense key with ASC and
 * ASCQ and falls back to "Unknown error.", with or without the numbers. Any detail text is joined
 * after " - ".
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CCmdError.h"

namespace
{
// Fixed-format sense data as a device returns it.
std::vector<BYTE> Sense(BYTE key, BYTE asc, BYTE ascq, bool ili = false, DWORD info = 0)
{
    // Response code 0x70 comes first. Byte 2 holds the sense key in its low bits, plus 0x20 for
    // ILI, and bytes 3 to 6 hold the information field big-endian. Byte 7 announces 10 more bytes,
    // and ASC and ASCQ sit in bytes 12 and 13.
    std::vector<BYTE> s(14, 0);
    s[0] = 0x70;
    s[2] = BYTE(key | (ili ? 0x20 : 0));
    s[3] = BYTE(info >> 24);
    s[4] = BYTE(info >> 16);
    s[5] = BYTE(info >> 8);
    s[6] = BYTE(info);
    s[7] = 10;
    s[12] = asc;
    s[13] = ascq;
    return s;
}

std::string Text(const CCmdError& e)
{
    CString s;
    return e.GetErrorMessage(s).Str();
}

std::vector<BYTE> Srb(BYTE status, BYTE key, BYTE asc, BYTE ascq)
{
    std::vector<BYTE> srb(80, 0);
    // Byte 0 is 2 and byte 1 carries the status; only statuses 1 and 4 let the sense decide the
    // text.
    srb[0] = 2;
    srb[1] = status;
    const std::vector<BYTE> s = Sense(key, asc, ascq);
    std::memcpy(srb.data() + 64, s.data(), s.size());
    return srb;
}
} // namespace

TEST(CCmdError, MessageTextBySenseKeyAndCode)
{
    struct Case
    {
        BYTE key;
        WORD code;
        const char* text;
    };
    // Key 4 gives the hardware text whatever the code. Unmatched codes under keys 3 and 5 append
    // key, ASC and ASCQ in decimal, so key 5 with 0x2500 reads 5-37-0 and key 5 with 0x8001 reads
    // 5-128-1. Other keys give the bare text.
    const Case cases[] = {
        {3, 0x8000, "Paper jammed in scanner; clear paper and continue."},
        {3, 0x8001, "Scanner cover is open."},
        {3, 0x8002, "Paper jammed in scanner; clear paper and continue."},
        {3, 0x3A00, "No page was found in the feeder."},
        {3, 0x6000, "Lamp was over."},
        {4, 0x8004, "Scanner hardware problem."},
        {4, 0x0000, "Scanner hardware problem."},
        {5, 0x1A00, "Paramater list length error."},
        {5, 0x2000, "Invalid operation code"},
        {5, 0x2400, "Invalid cdb"},
        {5, 0x2600, "Invalid field in parameter list."},
        {5, 0x2C00, "Command sequence error."},
        {5, 0x2C01, "Too many Windows specified."},
        {5, 0x3A00, "No page was found in the feeder."},
        {5, 0x2500, "Unknown error. 5-37-0"},
        {3, 0x6001, "Unknown error. 3-96-1"},
        {3, 0x2C01, "Unknown error. 3-44-1"},
        {5, 0x8001, "Unknown error. 5-128-1"},
        {0, 0x0000, "Unknown error."},
        {2, 0x3A00, "Unknown error."},
        {6, 0x2900, "Unknown error."},
        {0x0B, 0x4700, "Unknown error."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "key " << int(c.key) << " code " << std::hex << c.code);
        // HIBYTE and LOBYTE split the code into ASC and ASCQ, so 0x8001 becomes 0x80 and 0x01.
        const std::vector<BYTE> s = Sense(c.key, HIBYTE(c.code), LOBYTE(c.code));
        EXPECT_EQ(Text(CCmdError(s.data(), int(s.size()))), c.text);
        // The request block form reads the same sense, with status 1 or 4.
        EXPECT_EQ(Text(CCmdError(Srb(1, c.key, HIBYTE(c.code), LOBYTE(c.code)).data())), c.text);
    }
}

TEST(CCmdError, RequestStatusOtherThanCompletedGivesUnknownWhateverTheSense)
{
    // With status 0, 2, 3 or 0x80, sense that would otherwise read as a paper jam is ignored.
    // Status 4 reads the sense as status 1 does.
    for (BYTE status : {BYTE(0), BYTE(2), BYTE(3), BYTE(0x80)})
        EXPECT_EQ(Text(CCmdError(Srb(status, 3, 0x80, 0x00).data())), "Unknown error.") << int(status);
    EXPECT_EQ(Text(CCmdError(Srb(4, 3, 0x80, 0x01).data())), "Scanner cover is open.");
}

TEST(CCmdError, ConstructionForms)
{
    CCmdError empty;
    EXPECT_FALSE(empty.IsScsiError());
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(Text(empty), "Unknown error.");

    const DWORD code = 0x11223344;
    // A DWORD code keeps its four bytes in memory order, but it is not a SCSI error and has no
    // text of its own.
    CCmdError coded(code);
    EXPECT_FALSE(coded.IsScsiError());
    ASSERT_EQ(coded.GetSize(), 4);
    EXPECT_EQ(std::memcmp(coded.GetData(), &code, 4), 0);
    EXPECT_EQ(Text(coded), "Unknown error.");

    EXPECT_EQ(Text(CCmdError("Data Compare Error")), "Data Compare Error");
    EXPECT_EQ(Text(CCmdError(LPCSTR(NULL))), "Unknown error.");
    // An error built from text alone has no byte image.
    EXPECT_EQ(CCmdError("x").GetSize(), 0);

    const std::vector<BYTE> srb = Srb(4, 5, 0x24, 0);
    CCmdError fromSrb(srb.data());
    EXPECT_TRUE(fromSrb.IsScsiError());
    EXPECT_EQ(fromSrb.Vector(), srb);

    // 20 sense bytes: only 16 fit, the image stays 80 bytes.
    std::vector<BYTE> longSense(20);
    for (int i = 0; i < 20; ++i)
        longSense[i] = BYTE(0xA0 + i);
    CCmdError fromSense(longSense.data(), 20);
    ASSERT_EQ(fromSense.GetSize(), 80);
    std::vector<BYTE> expected(80, 0);
    // The built image has status 4 in byte 1 and zeros everywhere outside the sense area, unlike
    // Srb's block, whose byte 0 is 2.
    expected[1] = 4;
    std::memcpy(expected.data() + 64, longSense.data(), 16);
    EXPECT_EQ(fromSense.Vector(), expected);

    // Even with no sense, the image is made and marked with status 4, so IsScsiError holds.
    CCmdError noSense(static_cast<const BYTE*>(NULL), 0);
    EXPECT_TRUE(noSense.IsScsiError());
    EXPECT_EQ(noSense.GetByte(1), 4);
}

TEST(CCmdError, SenseAccessors)
{
    const std::vector<BYTE> s = Sense(4, 0x80, 0x04);
    CCmdError hw(s.data(), 14);
    EXPECT_EQ(hw.GetSenseKey(), 4);
    EXPECT_EQ(hw.GetASC(), 0x80);
    EXPECT_EQ(hw.GetASCQ(), 0x04);
    // ASC forms the high byte and ASCQ the low one. So 0x80 and 0x04 give 0x8004, and the swapped
    // 0x0480 does not match.
    EXPECT_EQ(hw.GetASCAndASCQ(), 0x8004);
    EXPECT_TRUE(hw.IsSense(4, 0x80, 0x04));
    EXPECT_TRUE(hw.IsSense(4, WORD(0x8004)));
    EXPECT_FALSE(hw.IsSense(4, WORD(0x0480)));
    EXPECT_FALSE(hw.IsSense(3, WORD(0x8004)));
    EXPECT_FALSE(hw.IsILI());

    // Without an image, every sense accessor returns zero or false. IsSense(0, 0, 0) is false
    // rather than matching those zeros.
    CCmdError text("Data Compare Error");
    EXPECT_FALSE(text.IsSense(4, WORD(0x8004)));
    EXPECT_FALSE(text.IsSense(0, 0, 0));
    EXPECT_EQ(text.GetSenseKey(), 0);
    EXPECT_EQ(text.GetASCAndASCQ(), 0);
    EXPECT_FALSE(text.IsILI());
    EXPECT_EQ(text.GetInformation(), 0u);

    // A short READ: ILI with the residue in the information field.
    const std::vector<BYTE> shortRead = Sense(0, 0, 0, true, 1047552);
    CCmdError ili(shortRead.data(), 14);
    EXPECT_TRUE(ili.IsILI());
    EXPECT_EQ(ili.GetInformation(), 1047552u);
    EXPECT_EQ(ili.GetSenseKey(), 0);
}

TEST(CCmdError, GetSenseCopiesTheSenseAreaOrZeroesWithoutAnImage)
{
    const std::vector<BYTE> s = Sense(3, 0x3A, 0x00);
    CCmdError e(s.data(), 14);
    // The 0xCC fill shows which bytes GetSense writes. With an image it writes at least 15 bytes:
    // the 14 sense bytes, then a zero. Without an image it zeroes exactly 14 bytes and returns
    // null.
    BYTE out[16];
    std::memset(out, 0xCC, sizeof(out));
    const BYTE* p = e.GetSense(out);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(out, s.data(), 14), 0);
    EXPECT_EQ(out[14], 0);
    EXPECT_EQ(std::memcmp(p, s.data(), 14), 0);
    // The returned pointer and the no-argument GetSense point at the same sense bytes inside the
    // error.
    EXPECT_EQ(e.GetSense(), p);

    CCmdError text("x");
    std::memset(out, 0xCC, sizeof(out));
    EXPECT_EQ(text.GetSense(out), nullptr);
    EXPECT_EQ(std::vector<BYTE>(out, out + 14), std::vector<BYTE>(14, 0));
    EXPECT_EQ(out[14], 0xCC);
    EXPECT_EQ(text.GetSense(), nullptr);
}

TEST(CCmdError, DetailTextIsJoinedAndSurvivesClear)
{
    CCmdError e("Data Compare Error");
    e.SetDetailText("Main Motor Error");
    EXPECT_EQ(Text(e), "Data Compare Error - Main Motor Error");

    const std::vector<BYTE> s = Sense(5, 0x25, 0x00);
    CCmdError scsi(s.data(), 14);
    scsi.SetDetailText("Main Motor Error");
    EXPECT_EQ(Text(scsi), "Unknown error. 5-37-0 - Main Motor Error");

    // Clear drops the SCSI image and its coded text but keeps the detail text, which only
    // SetDetailText(NULL) removes.
    scsi.Clear();
    EXPECT_FALSE(scsi.IsScsiError());
    EXPECT_EQ(Text(scsi), "Unknown error. - Main Motor Error");

    e.Clear();
    EXPECT_EQ(Text(e), "Unknown error. - Main Motor Error");
    e.SetDetailText(NULL);
    EXPECT_EQ(Text(e), "Unknown error.");

    // The out text is replaced, not appended to.
    CString out("stale");
    EXPECT_EQ(CCmdError("fresh").GetErrorMessage(out), "fresh");
}

TEST(CCmdError, TravelsAsErrorMessageAndDeletesThroughIt)
{
    // Deleting through a CMessage pointer is well defined only if CMessage's destructor is
    // virtual.
    std::unique_ptr<CMessage> msg(new CCmdError("Data Compare Error"));
    ASSERT_EQ(msg->GetType(), 4);
    EXPECT_EQ(Text(*static_cast<CCmdError*>(msg.get())), "Data Compare Error");
}
