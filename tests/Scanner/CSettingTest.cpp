/*
 * Tests CSetting, the scan settings block. ApplyMessage maps a setting id carried in a
 * CMessageLong to its field; centring and negative sizes are worked out from the unit's maxima and
 * resolution. SetPixelType picks a gain group, the LED words in use and the lamp, drop-out and
 * emphasis bytes for each type. The copy constructor either copies the block or zeroes it. Each id
 * case starts from Unit() and is checked against a copy taken before it ran.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "CCmdError.h"
#include "CMessageLong.h"
#include "CMessageString.h"
#include "CSetting.h"

namespace
{
// A unit with the served model's vital data at 600 dpi.
CSetting Unit()
{
    // At 600 dpi the unit spans 5104 pixels by 8400 lines; the cases below derive their numbers
    // from these.
    CSetting s;
    s.wBasicXResolution = s.wBasicYResolution = 600;
    s.wXResolution = s.wYResolution = 600;
    s.nMaxWidth = 5104;
    s.nMaxLength = 8400;
    return s;
}

void Apply(CSetting& s, int id, int value)
{
    CMessageLong msg(id, value);
    s.ApplyMessage(&msg);
}

// Compares only the tagSETTING part byte by byte; members CSetting adds beyond the block are not
// compared.
bool SameBlock(const tagSETTING& a, const tagSETTING& b) { return std::memcmp(&a, &b, sizeof(tagSETTING)) == 0; }

struct IdCase
{
    const char* name;
    std::function<void(CSetting&)> apply;
    std::function<void(const CSetting& before, const CSetting& after)> check;
};

TEST(CSettingTest, SettingIdsChangeTheirFields)
{
    // Worked numbers: at 300 dpi the full width is 5104*300/600 = 2552. A 4000-pixel window
    // centres at (5104-4000)/2 = 552, and 8000 lines at (8400-8000)/2 = 200. Id 17 keeps the low
    // byte 0x80 of 0x180 and leaves group 1 alone. Ids 39, 42 and 45 set a switch byte on both
    // sides, and ids 41, 43 and 46 then override one side.
    const IdCase cases[] = {
        {"4 negative after 300 dpi", [](CSetting& s) { Apply(s, 2, 300); Apply(s, 4, -1); },
         [](const CSetting&, const CSetting& s) { EXPECT_EQ(2552, s.nPixelsPerLine); }},
        {"5 negative", [](CSetting& s) { Apply(s, 5, -5); },
         [](const CSetting&, const CSetting& s) { EXPECT_EQ(8400, s.nLines); }},
        {"6 centres the window", [](CSetting& s) { Apply(s, 4, 4000); Apply(s, 6, -1); },
         [](const CSetting&, const CSetting& s) { EXPECT_EQ(552, s.nXOffset); }},
        {"6 takes other negatives as they are", [](CSetting& s) { Apply(s, 6, -2); },
         [](const CSetting&, const CSetting& s) { EXPECT_EQ(-2, s.nXOffset); }},
        {"7 centres the length", [](CSetting& s) { Apply(s, 5, 8000); Apply(s, 7, -1); },
         [](const CSetting&, const CSetting& s) { EXPECT_EQ(200, s.nYOffset); }},
        {"2 and 3 keep the low 16 bits", [](CSetting& s) { Apply(s, 2, 0x10258); Apply(s, 3, 200); },
         [](const CSetting&, const CSetting& s) {
             EXPECT_EQ(0x0258, s.wXResolution);
             EXPECT_EQ(200, s.wYResolution);
         }},
        {"17 sets every gain group but the adjusted one",
         [](CSetting& s) {
             std::memset(s.byGain[1], 7, 9);
             Apply(s, 17, 0x180);
         },
         [](const CSetting&, const CSetting& s) {
             for (int g = 0; g < 8; g++)
                 for (int b = 0; b < 9; b++)
                     EXPECT_EQ(g == 1 ? 7 : 0x80, s.byGain[g][b]) << g << "/" << b;
         }},
        {"13 sets every offset group but the adjusted one", [](CSetting& s) { Apply(s, 13, 5); },
         [](const CSetting&, const CSetting& s) {
             EXPECT_EQ(5, s.byOffset[0][8]);
             EXPECT_EQ(5, s.byOffset[7][0]);
             EXPECT_EQ(0, s.byOffset[1][4]);
         }},
        {"14 16 15 and 18 20 19 address bytes 0 1 2",
         [](CSetting& s) {
             Apply(s, 14, 1);
             Apply(s, 16, 2);
             Apply(s, 15, 3);
             Apply(s, 18, 4);
             Apply(s, 20, 5);
             Apply(s, 19, 6);
         },
         [](const CSetting&, const CSetting& s) {
             EXPECT_EQ(1, s.byOffset[0][0]);
             EXPECT_EQ(2, s.byOffset[0][1]);
             EXPECT_EQ(3, s.byOffset[0][2]);
             EXPECT_EQ(4, s.byGain[0][0]);
             EXPECT_EQ(5, s.byGain[0][1]);
             EXPECT_EQ(6, s.byGain[0][2]);
         }},
        {"LED words in use by side and colour",
         [](CSetting& s) {
             // Id 21 sets front red and green together, 24 back red, 27 front blue, 30 back
             // opposite red and 33 front opposite blue; back green stays 0.
             Apply(s, 21, 1000);
             Apply(s, 24, 2400);
             Apply(s, 27, 2700);
             Apply(s, 30, 3000);
             Apply(s, 33, 3300);
         },
         [](const CSetting&, const CSetting& s) {
             EXPECT_EQ(1000, s.wLedInUse[0][LED_RED]);
             EXPECT_EQ(1000, s.wLedInUse[0][LED_GREEN]);
             EXPECT_EQ(2700, s.wLedInUse[0][LED_BLUE]);
             EXPECT_EQ(2400, s.wLedInUse[1][LED_RED]);
             EXPECT_EQ(3000, s.wLedInUse[1][LED_OPP_RED]);
             EXPECT_EQ(3300, s.wLedInUse[0][LED_OPP_BLUE]);
             EXPECT_EQ(0, s.wLedInUse[1][LED_GREEN]);
         }},
        {"35 changes only the low byte of the extra word",
         [](CSetting& s) {
             // The high byte 0x12 survives, and only the low byte 0xAB of 0x1AB is stored.
             s.wLedInUse[0][LED_EXTRA] = 0x1234;
             Apply(s, 35, 0x1AB);
         },
         [](const CSetting&, const CSetting& s) { EXPECT_EQ(0x12AB, s.wLedInUse[0][LED_EXTRA]); }},
        {"38 sets back green and blue to the low byte",
         [](CSetting& s) {
             s.wLedInUse[1][LED_RED] = 99;
             Apply(s, 38, 0x1FF);
         },
         [](const CSetting&, const CSetting& s) {
             EXPECT_EQ(0xFF, s.wLedInUse[1][LED_GREEN]);
             EXPECT_EQ(0xFF, s.wLedInUse[1][LED_BLUE]);
             EXPECT_EQ(99, s.wLedInUse[1][LED_RED]);
         }},
        {"switch bytes both sides and one side",
         [](CSetting& s) {
             Apply(s, 39, 2);
             Apply(s, 41, 3);
             Apply(s, 42, 1);
             Apply(s, 43, 2);
             Apply(s, 45, 1);
             Apply(s, 46, 0);
         },
         [](const CSetting&, const CSetting& s) {
             EXPECT_EQ(2, s.byLampColour[0]);
             EXPECT_EQ(3, s.byLampColour[1]);
             EXPECT_EQ(2, s.byDropoutColour[0]);
             EXPECT_EQ(1, s.byDropoutColour[1]);
             EXPECT_EQ(0, s.byEmphasis[0]);
             EXPECT_EQ(1, s.byEmphasis[1]);
         }},
        {"ids without a field change nothing",
         [](CSetting& s) {
             // Each id here, and a value of 77, leaves every byte of the block as it was.
             for (int id : {0, 48, 49, 50, 51, 52, 54, 100})
                 Apply(s, id, 77);
         },
         [](const CSetting& before, const CSetting& after) { EXPECT_TRUE(SameBlock(before, after)); }},
        {"a message that is not a setting is ignored",
         [](CSetting& s) {
             CMessageString text(1, "1");
             s.ApplyMessage(&text);
             s.ApplyMessage(nullptr);
         },
         [](const CSetting& before, const CSetting& after) { EXPECT_TRUE(SameBlock(before, after)); }},
    };
    for (const IdCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSetting s = Unit();
        const CSetting before = s;
        c.apply(s);
        c.check(before, s);
    }
}

TEST(CSettingTest, SelectorFlagsGiveTheFlagMode)
{
    // The result depends on the previous mode: 3 after mode 2 stays 2, 3 after mode 1 gives 3, and
    // 4 leaves mode 3 unchanged.
    CSetting s;
    EXPECT_EQ(1, s.GetFlagMode());
    Apply(s, 53, 2);
    EXPECT_EQ(2, s.GetFlagMode());
    Apply(s, 53, 3);
    EXPECT_EQ(2, s.GetFlagMode());
    Apply(s, 53, 1);
    EXPECT_EQ(1, s.GetFlagMode());
    Apply(s, 53, 3);
    EXPECT_EQ(3, s.GetFlagMode());
    Apply(s, 53, 4);
    EXPECT_EQ(3, s.GetFlagMode());
}

TEST(CSettingTest, MaximaWithoutVitalDataAreZero)
{
    // The basic resolutions are left at 0, so the maxima come out as 0, and so do the full width
    // and the centred offset derived from them.
    CSetting s;
    s.wXResolution = s.wYResolution = 600;
    s.nMaxWidth = 5104;
    s.nMaxLength = 8400;
    EXPECT_EQ(0, s.GetMaxPixels());
    EXPECT_EQ(0, s.GetMaxLines());
    Apply(s, 4, -1);
    Apply(s, 6, -1);
    EXPECT_EQ(0, s.nPixelsPerLine);
    EXPECT_EQ(0, s.nXOffset);
    EXPECT_EQ(0, s.GetLinePixels());
}

class PixelTypeTest : public ::testing::Test
{
protected:
    // Adjusted LED word w on side s holds 1000+100*s+w, and gain group g holds 10+g in all nine
    // bytes, so byGain[0] shows which group was copied in. The switch bytes are set to 9 so that
    // clearing them shows.
    void SetUp() override
    {
        for (int side = 0; side < 2; side++)
            for (int w = 0; w < LED_WORDS; w++)
                s.wLedAdjusted[side][w] = WORD(1000 + 100 * side + w);
        for (int g = 0; g < 8; g++)
            std::memset(s.byGain[g], 10 + g, 9);
        s.byLampColour[0] = s.byDropoutColour[1] = s.byEmphasis[0] = 9;
    }
    CSetting s;
};

TEST_F(PixelTypeTest, ColourTypesKeepOnlyTheirLeds)
{
    // Type 2 keeps only the green, opposite green and extra words from the adjusted ones, takes
    // gain group 1 and clears the switch bytes.
    s.SetPixelType(2);
    for (int side = 0; side < 2; side++)
    {
        EXPECT_EQ(1000 + 100 * side + LED_GREEN, s.wLedInUse[side][LED_GREEN]);
        EXPECT_EQ(1000 + 100 * side + LED_OPP_GREEN, s.wLedInUse[side][LED_OPP_GREEN]);
        EXPECT_EQ(1000 + 100 * side + LED_EXTRA, s.wLedInUse[side][LED_EXTRA]);
        for (int w : {LED_RED, LED_BLUE, LED_OPP_RED, LED_OPP_BLUE})
            EXPECT_EQ(0, s.wLedInUse[side][w]);
    }
    EXPECT_EQ(11, s.byGain[0][4]); // the adjusted group
    EXPECT_EQ(0, s.byLampColour[0]);
    EXPECT_EQ(0, s.byDropoutColour[1]);
    EXPECT_EQ(0, s.byEmphasis[0]);
    EXPECT_EQ(2u, s.nPixelType);
}

TEST_F(PixelTypeTest, ModeTypesTakeTheirGroupAndSwitches)
{
    const struct
    {
        unsigned type;
        int group;
        BYTE lamp, dropout, emphasis;
        bool ledsLit;
    } cases[] = {
        {0, 1, 0, 0, 0, true},       {6, 1, 0, 1, 0, true},      {7, 1, 0, 0, 0, true},
        {23, 1, 0, 0, 1, true},      {0x4001, 3, 1, 0, 0, false}, {0x4002, 4, 2, 0, 0, false},
        {0x4004, 5, 3, 0, 0, false}, {0x4006, 6, 0, 1, 0, false}, {0x4007, 2, 0, 0, 0, false},
        {0x4017, 7, 0, 0, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Runs SetUp again so each case starts from the filled block, not from the previous case's
        // result.
        SetUp();
        s.SetPixelType(c.type);
        EXPECT_EQ(10 + c.group, s.byGain[0][0]);
        EXPECT_EQ(c.ledsLit ? 1000 : 0, s.wLedInUse[0][LED_RED]);
        // 1106 is 1000+100*1+LED_EXTRA for the back side; the 0x4000 types light no LED, so both
        // words stay 0.
        EXPECT_EQ(c.ledsLit ? 1106 : 0, s.wLedInUse[1][LED_EXTRA]);
        for (int side = 0; side < 2; side++)
        {
            EXPECT_EQ(c.lamp, s.byLampColour[side]);
            EXPECT_EQ(c.dropout, s.byDropoutColour[side]);
            EXPECT_EQ(c.emphasis, s.byEmphasis[side]);
        }
        EXPECT_EQ(c.type, s.nPixelType);
    }
}

TEST_F(PixelTypeTest, UnknownTypeThrowsTheSoftwareText)
{
    try
    {
        // Type 5 matches no case; the throw leaves nPixelType at its default 0.
        s.SetPixelType(5);
        FAIL() << "no error";
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        CString text;
        EXPECT_STREQ(".\\Scanner\\SettingSoftware", own->GetErrorMessage(text));
    }
    EXPECT_EQ(0u, s.nPixelType);
}

TEST(CSettingCopyTest, CopiesTheBlockOrZeroes)
{
    CSetting a = Unit();
    a.nScanMode = 253;
    // Copying from a pointer reproduces the whole block, including nScanMode 253; a null pointer
    // gives the same all-zero block as default construction.
    const CSetting copy(&a);
    EXPECT_TRUE(SameBlock(a, copy));
    const CSetting none(static_cast<const CSetting*>(nullptr));
    const CSetting zero;
    EXPECT_TRUE(SameBlock(zero, none));
    EXPECT_EQ(0, zero.nScanMode);
}
} // namespace
