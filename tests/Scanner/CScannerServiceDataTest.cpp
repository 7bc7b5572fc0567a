/*
 * Checks the two 128-byte service pages, kept as blobs in the simulated unit's store, through the
 * scanner's getters and setters. In these tests each setter reads its page with 0x28 and writes it
 * back with 0x2A, changing only its own big-endian field. The sixth CDB byte picks the page: 00
 * for service data, 01 for user data. The fixture opens the scanner before each test and edits the
 * blobs directly, so expected pages can be built byte by byte.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CCmdError.h"
#include "CServiceData.h"
#include "CServiceUserData.h"
#include "ScannerFixture.h"

namespace
{
// Every byte differs (0x80 to 0xFF), so a setter touching the wrong byte shows in the comparison.
std::vector<BYTE> PatternPage()
{
    std::vector<BYTE> page(128);
    for (int i = 0; i < 128; i++)
        page[i] = BYTE(0x80 + i);
    return page;
}

class ServicePages : public ScannerTest
{
protected:
    void SetUp() override { OpenScanner(); }
    // Returns a reference into the unit's store, so assigning to it changes what the next read
    // returns.
    std::vector<BYTE>& Page(const char* name) { return device->Store().EditBlob(name, 128); }
    static DWORD U32(const std::vector<BYTE>& p, int o)
    {
        return DWORD(p[o]) << 24 | DWORD(p[o + 1]) << 16 | DWORD(p[o + 2]) << 8 | p[o + 3];
    }
};
} // namespace

TEST_F(ServicePages, TransfersUseTheirBlocksAndSettersKeepEveryOtherByte)
{
    Page("service.data") = PatternPage();
    Page("service.user") = PatternPage();

    struct Case
    {
        const char* name;
        std::function<void(CScanner&)> change;
        const char* page;
        std::vector<std::pair<int, BYTE>> bytes;
    };
    // Fields are high byte first: 10000 is 0x2710 at bytes 12 to 15, and 355600 is 0x056D10 at
    // bytes 16 to 19.
    const Case cases[] = {
        {"total", [](CScanner& s) { s.SetTotalCount(0x01020304); }, "service.data",
         {{4, 1}, {5, 2}, {6, 3}, {7, 4}}},
        {"sensors", [](CScanner& s) { s.SetImageSensorType(2, 1); }, "service.data", {{60, 2}, {62, 1}}},
        {"byte 28", [](CScanner& s) { s.SetServiceDataByte28(0x11); }, "service.data", {{28, 0x11}}},
        {"sleep", [](CScanner& s) { s.SetSleepTime(10000); }, "service.user",
         {{12, 0}, {13, 0}, {14, 0x27}, {15, 0x10}}},
        {"length", [](CScanner& s) { s.SetMaxDocumentLength(355600); }, "service.user",
         {{16, 0}, {17, 0x05}, {18, 0x6D}, {19, 0x10}}},
        {"scale", [](CScanner& s) { s.SetUserScale(0x8000); }, "service.user", {{44, 0x80}, {45, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The page before the change, with the listed bytes then overwritten, is what the store
        // must hold afterwards.
        std::vector<BYTE> expected = device->Store().FindBlob(c.page) ? *device->Store().FindBlob(c.page)
                                                                        : std::vector<BYTE>();
        device->ClearRecords();
        c.change(*scanner);
        for (auto [offset, value] : c.bytes)
            expected[offset] = value;
        EXPECT_EQ(*device->Store().FindBlob(c.page), expected);
        const bool user = std::string(c.page) == "service.user";
        std::vector<SimRecord> rec = Records();
        // Exactly one read and then one write per setter.
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_EQ(Hex(rec[0].cdb), user ? "28 00 8C 00 00 01 00 00 80 00" : "28 00 8C 00 00 00 00 00 80 00");
        EXPECT_EQ(Hex(rec[1].cdb), user ? "2A 00 8C 00 00 01 00 00 80 00" : "2A 00 8C 00 00 00 00 00 80 00");
    }

    // The getters return what the cases wrote. The range's minimum equals the set length here.
    BYTE front = 0, back = 0;
    scanner->GetImageSensorType(&front, &back);
    EXPECT_EQ(front, 2);
    EXPECT_EQ(back, 1);
    EXPECT_EQ(scanner->GetTotalCount(), 0x01020304u);
    EXPECT_EQ(scanner->GetSleepTime(), 10000u);
    int value = 0, min = 0, max = 0;
    scanner->GetMaxDocumentLengthRange(&value, &min, &max);
    EXPECT_EQ(value, 355600);
    EXPECT_EQ(min, 355600);
    EXPECT_EQ(max, 1000000);
    WORD scale = 0;
    scanner->GetUserScale(&scale);
    EXPECT_EQ(scale, 0x8000);
}

// The eleven listed four-byte fields are zeroed; every other byte keeps the pattern.
TEST_F(ServicePages, ClearResetsOnlyTheCounters)
{
    Page("service.data") = PatternPage();
    scanner->ClearServiceCounters();
    const std::vector<BYTE>& page = *device->Store().FindBlob("service.data");
    std::vector<BYTE> expected = PatternPage();
    for (int offset : {4, 28, 32, 36, 40, 68, 72, 76, 80, 84, 88})
        for (int i = 0; i < 4; i++)
            expected[offset + i] = 0;
    EXPECT_EQ(page, expected) << "sensor types, serial and unlisted bytes stay";
}

TEST_F(ServicePages, SerialNumberTexts)
{
    // Bytes 108 to 123 are the serial field. They are filled with 'Z' so any tail left from before
    // would show.
    std::vector<BYTE>& page = Page("service.data");
    for (int i = 108; i < 124; i++)
        page[i] = 'Z';
    page[124] = 0xA5; // the byte after the field, so a terminator written there shows
    const struct
    {
        const char* text;
        const char* back;
    } cases[] = {
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"}, // all 16 bytes, no terminator
        {"SHORT12345", "SHORT12345"},             // the old tail does not survive
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CMsgBuffer text;
        text.SetData(c.text, int(strlen(c.text)));
        scanner->SetSerialNumber(text);
        CString serial;
        scanner->GetSerialNumber(serial);
        EXPECT_STREQ((LPCSTR)serial, c.back);
        EXPECT_EQ(device->Store().FindBlob("service.data")->at(124), 0xA5) << "byte after the field kept";
    }
}

// The read fails once. The next call succeeds, so the failure is not remembered.
TEST_F(ServicePages, LimitsFailWithTheTransferError)
{
    device->FailNext(0x28, 1, SimSense{2, 0x04, 0x00});
    try
    {
        scanner->GetMaxDocumentLengthLimit();
        // FAIL returns from the test, so the later checks run only after a throw.
        FAIL() << "no error";
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
    }
    EXPECT_EQ(scanner->GetMaxDocumentLengthLimit(), 1000000u);
    EXPECT_EQ(scanner->GetMinDocumentLengthLimit(), 355600u);
}
