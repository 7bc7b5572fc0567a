// Vendor command methods: pages that round-trip through the unit, the state each setter leaves in
// it, the actuator shadow under its lock, and the log lines of the writes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "CCmdError.h"
#include "DebugLog.h"
#include "ScannerFixture.h"
#include "SimPaperPath.h"
#include "SimScanState.h"
#include "SimVendorState.h"
#include "Windows.h"

namespace
{
// SetUp switches clutch, shutter and flapper off after opening. GetActuatorShadow is static, so
// the shadow is not tied to this scanner object, and the exact shadow values the tests expect need
// a zero start.
class VendorCommandsTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        OpenScanner();
        scanner->ClutchOff();
        scanner->ShutterOff();
        scanner->FlapperOff();
    }
};

// Gives every byte from byGain up to nPixelType the value of its offset times 7, cut to a byte.
// Then it numbers the LED words of the six mode blocks 37, 74, 111 and so on, in block, side and
// word order. With each field holding its own value, a field read from the wrong place shows up in
// the comparisons.
void FillModes(tagSETTING& s)
{
    BYTE* bytes = reinterpret_cast<BYTE*>(&s);
    for (size_t i = offsetof(tagSETTING, byGain); i < offsetof(tagSETTING, nPixelType); i++)
        bytes[i] = BYTE(i * 7);
    // Each entry points at a block's [2][LED_WORDS] array, so block[side][w] reaches every word of
    // both sides.
    WORD (*blocks[])[LED_WORDS] = {s.wLedGray, s.wLedRedDropOut, s.wLedGreenDropOut, s.wLedBlueDropOut,
                                   s.wLedRedEmphasis, s.wLedEmboss};
    int n = 1;
    for (auto block : blocks)
        for (int side = 0; side < 2; side++)
            for (int w = 0; w < LED_WORDS; w++)
                block[side][w] = WORD(n++ * 37);
}

TEST_F(VendorCommandsTest, AdjustDataRoundTrips)
{
    CSetting sent;
    FillModes(sent);
    for (int c = 0; c < 3; c++)
    {
        // Distinct values per side and colour (8000+ front, 7000+ back) reveal a swapped side or
        // colour.
        sent.wLedInUse[0][c] = WORD(8000 + c);
        sent.wLedInUse[1][c] = WORD(7000 + c);
    }
    scanner->SetAdjustData(&sent);
    CSetting back;
    scanner->GetAdjustData(&back);
    // Only gain and offset bytes 3 to 8 of group 0 travel to the unit and back.
    for (int b = 3; b < 9; b++)
    {
        EXPECT_EQ(sent.byGain[0][b], back.byGain[0][b]);
        EXPECT_EQ(sent.byOffset[0][b], back.byOffset[0][b]);
    }
    for (int c = 0; c < 3; c++)
    {
        EXPECT_EQ(8000 + c, back.wLedInUse[0][c]);
        EXPECT_EQ(7000 + c, back.wLedInUse[1][c]);
    }
    // The first-generation bytes and the opposite LEDs do not travel.
    EXPECT_EQ(0, back.byGain[0][0]);
    EXPECT_EQ(0, back.wLedInUse[0][LED_OPP_RED]);
    // The unit holds exactly ADJUST_SIZE bytes after the set.
    EXPECT_EQ(SimScanState::ADJUST_SIZE, SimScanOf(*device).adjust.size());
}

// The light adjust block's fields by offset, as its table gives them.
struct WordField
{
    // Byte position of the field in the 176-byte light block; words are stored high byte first.
    int offset;
    // Returns a reference into any tagSETTING, so one table fills the given block, fills the
    // scanner's own settings and checks the block that is read back.
    WORD& (*field)(tagSETTING&);
};
struct ByteField
{
    int offset;
    BYTE& (*field)(tagSETTING&);
};
const std::vector<WordField> kLightWords = {
    {0, [](tagSETTING& s) -> WORD& { return s.wLedGray[SIDE_FRONT][LED_RED]; }},
    {2, [](tagSETTING& s) -> WORD& { return s.wLedGray[SIDE_FRONT][LED_GREEN]; }},
    {4, [](tagSETTING& s) -> WORD& { return s.wLedGray[SIDE_FRONT][LED_BLUE]; }},
    {6, [](tagSETTING& s) -> WORD& { return s.wLedGray[SIDE_BACK][LED_RED]; }},
    {8, [](tagSETTING& s) -> WORD& { return s.wLedGray[SIDE_BACK][LED_GREEN]; }},
    {10, [](tagSETTING& s) -> WORD& { return s.wLedGray[SIDE_BACK][LED_BLUE]; }},
    {56, [](tagSETTING& s) -> WORD& { return s.wLedRedEmphasis[SIDE_FRONT][LED_RED]; }},
    {58, [](tagSETTING& s) -> WORD& { return s.wLedRedEmphasis[SIDE_FRONT][LED_GREEN]; }},
    {60, [](tagSETTING& s) -> WORD& { return s.wLedRedEmphasis[SIDE_FRONT][LED_BLUE]; }},
    {116, [](tagSETTING& s) -> WORD& { return s.wLedEmboss[SIDE_FRONT][LED_RED]; }},
    {118, [](tagSETTING& s) -> WORD& { return s.wLedEmboss[SIDE_FRONT][LED_GREEN]; }},
    {120, [](tagSETTING& s) -> WORD& { return s.wLedEmboss[SIDE_FRONT][LED_BLUE]; }},
};
// Written from the scanner object's own settings whatever block is given.
const std::vector<WordField> kDropOutWords = {
    {20, [](tagSETTING& s) -> WORD& { return s.wLedRedDropOut[SIDE_FRONT][LED_RED]; }},
    {22, [](tagSETTING& s) -> WORD& { return s.wLedGreenDropOut[SIDE_FRONT][LED_GREEN]; }},
    {24, [](tagSETTING& s) -> WORD& { return s.wLedBlueDropOut[SIDE_FRONT][LED_BLUE]; }},
    {26, [](tagSETTING& s) -> WORD& { return s.wLedRedDropOut[SIDE_BACK][LED_RED]; }},
    {28, [](tagSETTING& s) -> WORD& { return s.wLedGreenDropOut[SIDE_BACK][LED_GREEN]; }},
    {30, [](tagSETTING& s) -> WORD& { return s.wLedBlueDropOut[SIDE_BACK][LED_BLUE]; }},
};
// Each gain or offset lands in a single byte, and the bytes after it in the block stay 0.
const std::vector<ByteField> kLightBytes = {
    {12, [](tagSETTING& s) -> BYTE& { return s.byGain[AFE_GROUP_GRAY][0]; }},
    {14, [](tagSETTING& s) -> BYTE& { return s.byGain[AFE_GROUP_GRAY][1]; }},
    {16, [](tagSETTING& s) -> BYTE& { return s.byOffset[AFE_GROUP_GRAY][0]; }},
    {18, [](tagSETTING& s) -> BYTE& { return s.byOffset[AFE_GROUP_GRAY][1]; }},
    {32, [](tagSETTING& s) -> BYTE& { return s.byGain[AFE_GROUP_RED][0]; }},
    {36, [](tagSETTING& s) -> BYTE& { return s.byGain[AFE_GROUP_GREEN][0]; }},
    {40, [](tagSETTING& s) -> BYTE& { return s.byGain[AFE_GROUP_BLUE][0]; }},
    {44, [](tagSETTING& s) -> BYTE& { return s.byOffset[AFE_GROUP_RED][0]; }},
    {48, [](tagSETTING& s) -> BYTE& { return s.byOffset[AFE_GROUP_GREEN][0]; }},
    {52, [](tagSETTING& s) -> BYTE& { return s.byOffset[AFE_GROUP_BLUE][0]; }},
    {68, [](tagSETTING& s) -> BYTE& { return s.byGain[AFE_GROUP_RED_EMPHASIS][0]; }},
    {72, [](tagSETTING& s) -> BYTE& { return s.byOffset[AFE_GROUP_RED_EMPHASIS][0]; }},
    {128, [](tagSETTING& s) -> BYTE& { return s.byGain[AFE_GROUP_EMBOSS][0]; }},
    {132, [](tagSETTING& s) -> BYTE& { return s.byOffset[AFE_GROUP_EMBOSS][0]; }},
};
// YG bytes: the low byte of each block's extra word.
const std::vector<WordField> kYgWords = {
    {144, [](tagSETTING& s) -> WORD& { return s.wLedGray[SIDE_FRONT][LED_EXTRA]; }},
    {146, [](tagSETTING& s) -> WORD& { return s.wLedGray[SIDE_BACK][LED_EXTRA]; }},
    {160, [](tagSETTING& s) -> WORD& { return s.wLedRedEmphasis[SIDE_FRONT][LED_EXTRA]; }},
};
// Written as 0, but read back into their fields.
const std::vector<WordField> kZeroYgWords = {
    {148, [](tagSETTING& s) -> WORD& { return s.wLedRedDropOut[SIDE_FRONT][LED_EXTRA]; }},
    {150, [](tagSETTING& s) -> WORD& { return s.wLedGreenDropOut[SIDE_FRONT][LED_EXTRA]; }},
    {152, [](tagSETTING& s) -> WORD& { return s.wLedBlueDropOut[SIDE_FRONT][LED_EXTRA]; }},
    {166, [](tagSETTING& s) -> WORD& { return s.wLedEmboss[SIDE_FRONT][LED_EXTRA]; }},
};

TEST_F(VendorCommandsTest, LightAdjustBlockLayout)
{
    // Every field a value of its own; every byte the table does not name must stay 0.
    CSetting given;
    FillModes(given);
    // The scanner object is itself a tagSETTING and is filled with its own values. A drop-out word
    // taken from the given block instead of the scanner's would then differ.
    FillModes(*scanner);
    std::vector<BYTE> expected(176, 0);
    for (const WordField& f : kLightWords)
    {
        // For example, offset 58 gets 0x113A and is expected as 0x11 then 0x3A, high byte first.
        f.field(given) = WORD(0x1100 + f.offset);
        expected[f.offset] = 0x11;
        expected[f.offset + 1] = BYTE(f.offset);
    }
    for (const WordField& f : kDropOutWords)
    {
        // The given block's 0x0F0F must not appear; the scanner's 0x2200+offset must.
        f.field(given) = 0x0F0F;
        f.field(*scanner) = WORD(0x2200 + f.offset);
        expected[f.offset] = 0x22;
        expected[f.offset + 1] = BYTE(f.offset);
    }
    for (const ByteField& f : kLightBytes)
    {
        // The value is cut to a byte: offset 132 gives 0x80+132 = 0x104, stored as 0x04.
        f.field(given) = BYTE(0x80 + f.offset);
        expected[f.offset] = BYTE(0x80 + f.offset);
    }
    for (const WordField& f : kYgWords)
    {
        f.field(given) = WORD(0x3300 + f.offset);
        // Only the low byte lands, at the offset itself: 144 gives 0x3390, stored as 0x90 at byte
        // 144, with byte 145 left 0.
        expected[f.offset] = BYTE(f.offset);
    }
    for (const WordField& f : kZeroYgWords)
        f.field(given) = 0x4477;
    scanner->WriteLightAdjustData(&given);
    const std::vector<BYTE>* stored = device->Store().FindBlob("light.block");
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(Hex(*stored), Hex(expected));

    // The read stores each byte of the table back into its field.
    std::vector<BYTE>& block = device->Store().EditBlob("light.block", 176);
    // Byte i holds i+1, so the word at offset o reads (o+1)<<8 | (o+2); offset 20 gives 0x1516.
    for (int i = 0; i < 176; i++)
        block[i] = BYTE(i + 1);
    CSetting back;
    // Presetting the YG words to 0xAB00 shows that the read replaces only their low byte.
    for (const auto* list : {&kYgWords, &kZeroYgWords})
        for (const WordField& f : *list)
            f.field(back) = 0xAB00;
    scanner->ReadLightAdjustData(&back);
    for (const auto* list : {&kLightWords, &kDropOutWords})
        for (const WordField& f : *list)
            EXPECT_EQ(f.field(back), (f.offset + 1) << 8 | (f.offset + 2)) << "word at " << f.offset;
    for (const ByteField& f : kLightBytes)
        EXPECT_EQ(f.field(back), f.offset + 1) << "byte at " << f.offset;
    for (const auto* list : {&kYgWords, &kZeroYgWords})
        for (const WordField& f : *list)
            EXPECT_EQ(f.field(back), 0xAB00 | (f.offset + 1)) << "YG at " << f.offset << ", its high byte kept";
    // The read puts the Gray values in use.
    EXPECT_EQ(0, std::memcmp(back.byGain[0], back.byGain[AFE_GROUP_GRAY], 9));
    EXPECT_EQ(0, std::memcmp(back.byOffset[0], back.byOffset[AFE_GROUP_GRAY], 9));
    EXPECT_EQ(0, std::memcmp(back.wLedInUse, back.wLedGray, sizeof back.wLedInUse));
}

TEST_F(VendorCommandsTest, RedefineScanModeSendsByte6AsByte10)
{
    std::vector<BYTE> page(20);
    page[4] = 0x32;
    page[5] = 0x0E;
    page[6] = 0x42;
    page[10] = 0x30;
    // The unit already holds page 0x32; after the call its length is unchanged, byte 10 holds 0x02
    // and byte 6 keeps 0x42.
    SimScanOf(*device).pages[0x32] = page;
    scanner->RedefineScanMode();
    ASSERT_EQ(page.size(), SimScanOf(*device).pages[0x32].size());
    EXPECT_EQ(0x02, SimScanOf(*device).pages[0x32][10]);
    EXPECT_EQ(0x42, SimScanOf(*device).pages[0x32][6]);
}

TEST_F(VendorCommandsTest, ScanModePagesAreHeldByTheUnit)
{
    // Simplex with format 16, one additional page and a ten-character text; each Define call
    // leaves its page in the unit.
    scanner->bDuplex = 0;
    scanner->byScanFormat = 16;
    scanner->DefineScanMode();
    scanner->nAdditionalPage = 1;
    scanner->DefineAddScanMode(FALSE);
    std::strcpy(scanner->szImprinterText, "0123456789");
    scanner->DefineImprinterScanMode();
    scanner->DefineTimeDateScanMode();
    auto& pages = SimScanOf(*device).pages;
    // The last byte each page is read at below.
    for (const auto& [code, last] : std::map<BYTE, size_t>{{0x30, 6}, {0x32, 10}, {0x34, 6 + 63}, {0x37, 7}})
        ASSERT_GT(pages[code].size(), last) << std::hex << int(code);
    // In simplex, byte 6 of page 0x32 is 0 and bit 0x10 of byte 10 is clear.
    EXPECT_EQ(0, pages[0x32][6]);
    EXPECT_EQ(0, pages[0x32][10] & 0x10);
    EXPECT_EQ(1, pages[0x30][6]);
    // The text starts at byte 6 and is followed by a 0 at byte 16.
    EXPECT_EQ("0123456789", std::string(reinterpret_cast<const char*>(&pages[0x34][6]), 10));
    EXPECT_EQ(0, pages[0x34][16]);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The year sits in bytes 6 and 7 of page 0x37, high byte first.
    EXPECT_EQ(now.wYear, pages[0x37][6] << 8 | pages[0x37][7]);

    // A text filling the whole field reaches the page with 63 characters only.
    std::memset(scanner->szImprinterText, 'X', sizeof scanner->szImprinterText);
    scanner->DefineImprinterScanMode();
    EXPECT_EQ('X', pages[0x34][6 + 62]);
    EXPECT_EQ(0, pages[0x34][6 + 63]);
}

TEST_F(VendorCommandsTest, StoredValuesRoundTrip)
{
    scanner->SetFactoryScale(0x8123);
    WORD scale = 0;
    scanner->GetFactoryScale(&scale);
    EXPECT_EQ(0x8123, scale);

    // The scanner's resist word is read unsigned, so 0xFFF0 stays 65520; the imprinter's is
    // sign-extended, so it reads -16.
    scanner->SetResistData(0xFFF0, 20);
    int a = 0, b = 0;
    scanner->GetResistData(&a, &b);
    EXPECT_EQ(0xFFF0, a); // unsigned
    EXPECT_EQ(20, b);
    scanner->SetImprinterResistData(0xFFF0, 30);
    scanner->GetImprinterResistData(&a, &b);
    EXPECT_EQ(-16, a); // sign-extended
    EXPECT_EQ(30, b);
    // A null second pointer is accepted, and the imprinter set did not overwrite the scanner's
    // word.
    scanner->GetResistData(&a, nullptr);
    EXPECT_EQ(0xFFF0, a); // the two qualifiers keep their own words

    scanner->SetFeedSensorReference(321);
    EXPECT_EQ(321, scanner->GetFeedSensorReference());
    // The initial value reads 2000 whatever reference was set.
    EXPECT_EQ(2000, scanner->GetFeedSensorInitialValue());

    scanner->SetDfdLight(0x5A);
    EXPECT_EQ(0x5A, scanner->GetDfdLight());
    scanner->WriteVendorDC(0x17);
    // The value written with the DC command is the one the DB command reads back.
    EXPECT_EQ(0x17, scanner->ReadVendorDB());

    // The pair reads back the second and third values, with 0xFFFE as short -2; GetDfdWord6
    // returns the fourth value, and the first is not read here.
    scanner->WriteDfdValues(1, 2, 0xFFFE, 4);
    short p = 0, q = 0;
    scanner->GetDfdPair(&p, &q);
    EXPECT_EQ(2, p);
    EXPECT_EQ(-2, q);
    EXPECT_EQ(4, scanner->GetDfdWord6());
    CMsgBuffer longer(100);
    longer.Fill(0xEE);
    // Of the 100 bytes given, 64 are read back, the last of them still 0xEE.
    scanner->WriteDfdData(longer);
    CByteArray dfd;
    scanner->ReadDfdData(dfd);
    ASSERT_EQ(64, dfd.GetSize());
    EXPECT_EQ(0xEE, dfd[63]);

    scanner->SetCounter68AndResist(0xCAFE0001, 0xFFFF);
    int counter = 0, resist = 0;
    scanner->GetCounter68AndResist(&counter, &resist);
    // The 32-bit counter keeps its bit pattern, and the 16-bit 0xFFFF is sign-extended to -1.
    EXPECT_EQ(int(0xCAFE0001), counter);
    EXPECT_EQ(-1, resist);
}

TEST_F(VendorCommandsTest, SettersLeaveTheirStateInTheUnit)
{
    SimVendorState& v = SimVendorOf(*device);
    scanner->StartMainMotor(900, TRUE, FALSE);
    EXPECT_TRUE(v.mainMotor.running);
    EXPECT_EQ(900, v.mainMotor.speed);
    // StartMainMotor(900, TRUE, FALSE) leaves flags 2, StartPickMotor(700, FALSE, TRUE) flags 1
    // and StartFlatBetMotor(FALSE, TRUE) flags 2.
    EXPECT_EQ(2, v.mainMotor.flags);
    scanner->StopMainMotor();
    EXPECT_FALSE(v.mainMotor.running);

    scanner->StartPickMotor(700, FALSE, TRUE);
    EXPECT_TRUE(v.pickMotor.running);
    EXPECT_EQ(1, v.pickMotor.flags);
    scanner->StartJogMotor(1200, 5, FALSE);
    EXPECT_TRUE(v.jogRunning);
    EXPECT_EQ(1200, v.jogSpeed);
    EXPECT_TRUE(v.pickMotor.running); // the 8-byte form drives the jog, not the pick motor
    scanner->StopJogMotor(0, 0, FALSE);
    EXPECT_FALSE(v.jogRunning);
    scanner->StopPickMotor();
    EXPECT_FALSE(v.pickMotor.running);

    scanner->StartFlatBetMotor(FALSE, TRUE);
    EXPECT_TRUE(v.flatBetMotor.running);
    EXPECT_EQ(2, v.flatBetMotor.flags);
    scanner->ClutchOn();
    EXPECT_EQ(1, v.actuators);
    EXPECT_TRUE(v.flatBetMotor.running); // the 1-byte form switches actuators only
    scanner->StopFlatBetMotor();
    EXPECT_FALSE(v.flatBetMotor.running);

    // These thirteen arguments give ledBits 0x22 and ledMode 1.
    scanner->SetLedState(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5);
    EXPECT_EQ(0x22, v.ledBits);
    EXPECT_EQ(1, v.ledMode);
    scanner->SetLedOnOff(TRUE);
    EXPECT_TRUE(v.ledsOn);
    scanner->SetFan(TRUE);
    EXPECT_TRUE(v.fanOn);
    scanner->SetDfdAdjust(TRUE);
    EXPECT_TRUE(v.dfdAdjustOn);
    scanner->FlushImprinter(15);
    EXPECT_EQ(15, v.lastImprinterFlush);
    EXPECT_EQ(1, v.imprinterFlushes);
    // A negative value reaches the unit as 0.
    scanner->SendVendor54(-3);
    EXPECT_EQ(0, v.vendor54);
    scanner->InitializeScanner();
    EXPECT_EQ(1, v.initializeCount);
    // Initializing clears the actuator bit the ClutchOn above had set.
    EXPECT_EQ(0, v.actuators);
    scanner->SendCommandFA();
    scanner->SendCommandFB();
    EXPECT_EQ(1, v.commandFA);
    EXPECT_EQ(1, v.commandFB);
}

TEST_F(VendorCommandsTest, ReadsDecodeWhatTheUnitAnswers)
{
    SimVendorState& v = SimVendorOf(*device);
    v.adValues[3] = 77;
    EXPECT_EQ(77, scanner->ReadAdChannel3());
    v.imprinterStatus[2] = 0x80; // no 16 V
    // nReserved is preset to 42 to show the read keeps it, while the other two fields are
    // overwritten from the unit.
    tagIMPRINTERSTATUS status = {42, 9, 9};
    scanner->ReadImprinterStatus(&status);
    EXPECT_EQ(42, status.nReserved);
    EXPECT_EQ(1, status.bHeadDetected);
    EXPECT_EQ(0, status.b16VPresent);

    v.sensorStatus = 0x80000004;
    SimPaperOf(*device).AddSheets(SimSheet::White(), 2);
    CByteArray word;
    scanner->ReadSensorStatus(word);
    // The word comes back high byte first; with sheets on the path, the top byte reads 0x81
    // instead of the stored 0x80.
    EXPECT_EQ("81 00 00 04", Hex(Bytes(word)));

    CByteArray uss;
    scanner->ReadUssData(uss);
    ASSERT_EQ(128, uss.GetSize());
    EXPECT_EQ(130, uss[7]);

    scanner->StartShading();
    DWORD second = 1;
    // After StartShading, bit 0x2000000 is set in the result, and the out-parameter, preset to 1,
    // is cleared.
    EXPECT_EQ(0x2000000u, scanner->GetShadingStatus(&second) & 0x2000000u);
    EXPECT_EQ(0u, second);
}

TEST_F(VendorCommandsTest, RestartsLeaveTheBus)
{
    // Each restart leaves the bus, so the unit must return and the scanner reconnect before the
    // next command.
    scanner->RestartScanner();
    EXPECT_FALSE(device->IsPresent());
    device->ReturnToBus();
    scanner->Reconnect();
    scanner->EnterBootMode();
    EXPECT_TRUE(device->InBootMode());
    EXPECT_FALSE(device->IsPresent());
    device->ReturnToBus();
    scanner->Reconnect();
    scanner->Reselect(); // served by the boot program too
    EXPECT_FALSE(device->InBootMode());
    device->ReturnToBus();
    scanner->Reconnect();
    // Unlike the other calls, ChangeBootMode keeps the unit on the bus and records the change in
    // the store.
    scanner->ChangeBootMode();
    EXPECT_TRUE(device->IsPresent());
    EXPECT_EQ(1u, device->Store().GetInt("boot.changed"));
}

TEST_F(VendorCommandsTest, ActuatorShadowUnderItsLock)
{
    // Two threads switching different parts keep both bits.
    for (int round = 0; round < 20; round++)
    {
        // Clutch is bit 1 and shutter bit 2. If the two read-modify-writes were not under one
        // lock, one bit could be lost and the result would read 1 or 2 instead of 3.
        std::thread clutch([this] { scanner->ClutchOn(); });
        std::thread shutter([this] { scanner->ShutterOn(); });
        clutch.join();
        shutter.join();
        ASSERT_EQ(3, CScanner::GetActuatorShadow());
        ASSERT_EQ(3, SimVendorOf(*device).actuators);
        // Clearing both bits each round gives the next round the same zero start.
        scanner->ClutchOff();
        scanner->ShutterOff();
    }

    // A failing command keeps the old shadow and does not block the next one.
    scanner->FlapperOn();
    // The unit is armed to reject the next command once; the CCmdError is a heap pointer that the
    // catch must delete.
    device->FailNext(0xFF, 1, SimSense::Of(4, 0x4400), 0x5F);
    try
    {
        scanner->ClutchOn();
        FAIL() << "no error";
    }
    catch (CCmdError* e)
    {
        delete e;
    }
    // The failed ClutchOn added nothing: only the flapper's 4 remains.
    EXPECT_EQ(4, CScanner::GetActuatorShadow());
    scanner->ShutterOn();
    // 4|2 = 6, which also shows the lock was released after the throw.
    EXPECT_EQ(6, CScanner::GetActuatorShadow());
    EXPECT_EQ(6, SimVendorOf(*device).actuators);
}

TEST_F(VendorCommandsTest, WritesLogTheirValues)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "vendor-commands-test.log";
    // Logging goes to a file in the temp folder; SetLogFile("") ends it before the file is read.
    SetLogFile(path.c_str());
    scanner->SetResistData(10, 20);
    scanner->SetImprinterResistData(1, 2);
    // 0x0177 is logged as YG = 119, its low byte 0x77 only.
    scanner->wLedGray[1][LED_EXTRA] = 0x0177;
    scanner->byOffset[AFE_GROUP_EMBOSS][0] = 66;
    // With NULL, the block is written from the scanner's own settings, which the two lines above
    // changed.
    scanner->WriteLightAdjustData(NULL);
    SetLogFile("");

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // Both resist lines log the second argument before the first.
    EXPECT_NE(std::string::npos, log.find("Set Resist Data = 20 - 10\r\n"));
    EXPECT_NE(std::string::npos, log.find("Set Imprinter Resist Data = 2 - 1\r\n"));
    // The two markers bound the adjustment section so the checks below find their lines only
    // inside it.
    const size_t start = log.find("SAVE ADJUSTMENT DATA ----------------->");
    const size_t end = log.find("SAVE ADJUSTMENT DATA <-----------------");
    ASSERT_NE(std::string::npos, start);
    ASSERT_NE(std::string::npos, end);
    const std::string block = log.substr(start, end - start);
    EXPECT_NE(std::string::npos, block.find("\tRedDropOut\r\n"));
    EXPECT_NE(std::string::npos, block.find("\t\t\tYG = 119\r\n"));
    EXPECT_NE(std::string::npos, block.find("\tOffset Emboss Front (66)\r\n"));
    std::remove(path.c_str());
}
} // namespace
