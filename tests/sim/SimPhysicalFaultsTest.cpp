// Each named physical fault once, with the symptom the unit shows for it; everything else healthy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CMsgBuffer.h"
#include "SimBytes.h"
#include "SimScanFixture.h"
#include "SimStatusState.h"
#include "SimVendorState.h"

namespace
{
// Each row pairs a name for the trace, a setter that plants one fault, and a check that drives the
// unit and tests the symptom.
struct Row
{
    const char* name;
    std::function<void(SimPhysicalFaults&)> set;
    std::function<void()> check;
};

class PhysicalFaultsTest : public SimScanTest
{
protected:
    void SetUp() override
    {
        SimScanTest::SetUp();
        device->SetClock([this] { return now; });
    }

    // Before each row the faults go back to their defaults and the paper path is emptied, so no
    // fault or sheet carries into the next row.
    void Run(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            Faults() = SimPhysicalFaults();
            Paper().tray.clear();
            // An eject can return a sheet in the path to the tray, so the tray is cleared a second
            // time after it.
            scanner->TryEjectPaper();
            Paper().tray.clear();
            // The setter edits the live fault state through the reference before the check runs.
            row.set(Faults());
            row.check();
        }
    }

    // The connection check's scan: 300 dpi colour duplex, gain 100, offset 0, every LED full.
    ScanPage FullLight()
    {
        Configure(300, 3, 12, true, 8);
        Registers(100, 0, 8191, 8191, 8191);
        return ScanAndRead(254);
    }

    // A scan with the registers a healthy adjustment leaves at 300 dpi.
    ScanPage Adjusted(int window, int ledR = 1432, int ledG = 2581, int ledB = 1577, int gain = 38, int offset = 12)
    {
        Configure(300, 3, 12, true, 8);
        Registers(gain, offset, ledR, ledG, ledB);
        return ScanAndRead(window);
    }

    DWORD Status()
    {
        CByteArray word;
        scanner->ReadSensorStatus(word);
        return SimGetBe(word.GetData(), 4);
    }

    DWORD Counter(size_t offset)
    {
        CByteArray page;
        scanner->ReadServiceData(page);
        return SimGetBe(page.GetData() + offset, 4);
    }

    // This returns a default `SimRecord` if no recorded command matches; otherwise it returns the
    // last match.
    SimRecord LastRead()
    {
        SimRecord last;
        for (const SimRecord& r : Records())
            if (r.cdb.size() == 10 && r.cdb[0] == 0x28 && r.cdb[2] == 0)
                last = r;
        return last;
    }

    // A feed scan of one sheet, 300 dpi 8-bit gray, auto-size.
    ScanPage Feed(SimSheet sheet, double lengthMm = 0)
    {
        // A length of 0 keeps the sheet's own length.
        if (lengthMm)
            sheet.lengthMm = lengthMm; // short, to keep the test fast
        Paper().AddSheets(sheet);
        // With auto-size on, the 14 * 300 line count is an upper bound and the sheet decides where
        // the page ends.
        Configure(300, 1, 8, false, 14 * 300, true);
        Registers(38, 7, 1432, 2581, 1577);
        return ScanAndRead(0);
    }

    // The device reads its time from this field through `SetClock`, so the tests move time only by
    // changing `now`.
    ULONGLONG now = 1000;
};

TEST_F(PhysicalFaultsTest, ImageSensorFaultsShowInTheLines)
{
    Run({
        {"dead back side", [](SimPhysicalFaults& f) { f.deadSide[1] = true; },
         [&] {
             ScanPage page = FullLight();
             for (int p = 0; p < 3; p++)
             {
                 // The front must stay bright in every plane while the back falls below 1200.
                 EXPECT_GE(page.Min(p, 0), 1200);
                 EXPECT_LT(page.Min(p, 1), 1200);
             }
         }},
        {"weak front green", [](SimPhysicalFaults& f) { f.ledStrength[0][1] = 0.03; },
         [&] {
             ScanPage page = FullLight();
             EXPECT_GE(page.Min(0, 0), 1200);
             EXPECT_LT(page.Min(1, 0), 1200);
             EXPECT_GE(page.Min(1, 1), 1200);
         }},
        {"dark level too low", [](SimPhysicalFaults& f) { f.darkLevel[0] = f.darkLevel[1] = 5; },
         [&] {
             // The dark window with gain 0 and offset 0 shows the raw dark level, which is
             // expected under 10.
             ScanPage dark = Adjusted(255, 1023, 1023, 1023, 0, 0);
             EXPECT_LT(dark.Min(0, 0), 10);
         }},
        {"dark level too high", [](SimPhysicalFaults& f) { f.darkLevel[0] = f.darkLevel[1] = 2500; },
         [&] {
             // Even the largest offset leaves the dark level far above its target.
             ScanPage dark = Adjusted(255, 1023, 1023, 1023, 0, 255);
             EXPECT_GT(dark.Min(0, 0), 200);
         }},
        {"front blue stuck", [](SimPhysicalFaults& f) { f.stuckSide = 0, f.stuckColour = 2; },
         [&] {
             ScanPage dark = Adjusted(255);
             // 4095 is the largest 12-bit sample; the stuck blue reads it even in the dark window,
             // while green stays under 200.
             EXPECT_EQ(4095, dark.Min(2, 0));
             EXPECT_LT(dark.Max(1, 0), 200);
         }},
        {"bad cells in front green", [](SimPhysicalFaults& f) { f.badPixelSide = 0, f.badPixelColour = 1, f.badPixelRate = 0.03; },
         [&] {
             // Only the green LEDs are lit, and a cell counts as bad when its column mean falls
             // outside 1600 to 3800. Configure gives 5104 * 300 / 600 = 2552 pixels, and 2552 *
             // 0.03 = 76.56, which truncates to 76 bad cells.
             ScanPage page = Adjusted(254, 0, 2581, 0);
             int bad = 0;
             for (int x = 0; x < page.pixels; x++)
             {
                 const double v = page.Mean(1, 0, x);
                 bad += v < 1600 || v > 3800;
             }
             EXPECT_EQ(int(2552 * 0.03), bad);
             EXPECT_GE(page.Min(1, 1), 1600);
         }},
        {"front red leaks", [](SimPhysicalFaults& f) { f.crossTalkSide = 0, f.crossTalkColour = 0, f.crossTalk = 0.5; },
         [&] {
             // Only red is lit, so the front green plane can rise above 960 only through leakage;
             // the back side must not.
             ScanPage page = Adjusted(254, 1432, 0, 0);
             EXPECT_GT(page.Max(1, 0), 960);
             EXPECT_LE(page.Max(1, 1), 960);
         }},
        {"dark level 700", [](SimPhysicalFaults& f) { f.darkLevel[0] = f.darkLevel[1] = 700; },
         [&] {
             // The first generation's gain step sees a white level it never settles on.
             ScanPage page = Adjusted(254, 1432, 2581, 1577, 35, 10);
             // The white level must rise above 2711 yet stay short of saturating at 4095.
             EXPECT_GT(page.Max(0, 0), 2711);
             EXPECT_LT(page.Max(0, 0), 4095);
         }},
    });
}

TEST_F(PhysicalFaultsTest, TransferAndPaperFaults)
{
    Run({
        {"residue beyond the request", [](SimPhysicalFaults& f) { f.residueExtra = 0x10000000; },
         [&] {
             // The data request is a 1 MiB block, and the reported residue must exceed it while
             // nothing is delivered.
             Configure(600, 1, 8, false, 10);
             scanner->Scan(FALSE, 254);
             CMsgBuffer block(1 << 20);
             scanner->ReadImageData(block);
             EXPECT_EQ(0, block.GetSize());
             EXPECT_GT(LastRead().sense.info, DWORD(1 << 20));
         }},
        {"partial last line", [](SimPhysicalFaults& f) { f.partialLineBytes = 100; },
         [&] {
             ScanPage page = Adjusted(254);
             // `ScanAndRead` keeps all bytes in `page.bytes`, so the remainder modulo the line
             // length is the partial line.
             EXPECT_EQ(100u, page.bytes.size() % size_t(scanner->GetBytesPerLine()));
         }},
        {"jam at the second read", [](SimPhysicalFaults& f) { f.jamAtRead = 2; },
         [&] {
             Paper().AddSheets(SimSheet::White());
             Configure(300, 3, 12, true, 14 * 300, true);
             scanner->Scan(TRUE, 0);
             CMsgBuffer first(1 << 20), second(1 << 20);
             scanner->ReadImageData(first);
             // The second read fails with a jam; the failed read moved half a block, 1 << 19
             // bytes, and the counter at offset 32 counts it.
             EXPECT_EQ(0x038000u, SenseOf([&] { scanner->ReadImageData(second); }));
             EXPECT_EQ(DWORD(1 << 19), LastRead().moved);
             EXPECT_EQ(1u, Counter(32));
             EXPECT_TRUE(Status() & 0x02000000); // still in the path
         }},
        {"main motor fails", [](SimPhysicalFaults& f) { f.mainMotorError = 0xE20; },
         [&] {
             // The start fails, the diagnostic code takes the fault's value, and the motor is left
             // stopped.
             EXPECT_EQ(0x048004u, SenseOf([&] { scanner->StartMainMotor(300, FALSE, FALSE); }));
             EXPECT_EQ(0xE20u, SimStatusOf(*device).diagnosticCode);
             EXPECT_FALSE(SimVendorOf(*device).mainMotor.running);
         }},
        {"empty tray", [](SimPhysicalFaults&) {},
         [&] {
             Configure(300, 1, 8, false, 100);
             // No sheet is added, so both a scan and a positioning command fail with the same
             // sense.
             EXPECT_EQ(0x033A00u, SenseOf([&] { scanner->Scan(FALSE, 0); }));
             EXPECT_EQ(0x033A00u, SenseOf([&] { scanner->ObjectPosition(1); }));
         }},
        {"cover open", [](SimPhysicalFaults& f) { f.coverOpen = true; },
         [&] {
             Paper().AddSheets(SimSheet::White());
             EXPECT_EQ(0x04000004u, Status() & 0x04000004u);
             EXPECT_EQ(0x038001u, SenseOf([&] { scanner->ObjectPosition(1); }));
             Configure(300, 1, 8, false, 100);
             EXPECT_EQ(0x038001u, SenseOf([&] { scanner->Scan(FALSE, 0); }));
         }},
        {"feed factor 0.985", [](SimPhysicalFaults& f) { f.feedFactor = 0.985; },
         [&] {
             scanner->SetResistData(0, 0);
             ScanPage page = Feed(SimSheet::ScaleChart());
             // With no regist words the page has 80 * 300 / 600 = 40 margin lines before and after
             // the sheet. The sheet lines times 25.4 / 300 give millimetres, and a ratio of 277.5
             // mm to that length above 1.01 means the page came out short.
             const int sheetLines = page.lines - 40 - 40;
             const double ratio = 277.5 / (sheetLines * 25.4 / 300);
             EXPECT_GT(ratio, 1.01);
         }},
        {"flapper set", [](SimPhysicalFaults& f) { f.flapperSet = true; },
         [&] { EXPECT_EQ(0x400u, Status() & 0x400u); }},
        {"leading offset 150 dots", [](SimPhysicalFaults& f) { f.leadingOffset = 150; },
         [&] {
             scanner->SetResistData(0, 0);
             ScanPage page = Feed(SimSheet::RegistChart(), 60);
             EXPECT_GT(page.At(74, 0, 0, 425), 2000);
             EXPECT_LT(page.At(75, 0, 0, 425), 1024);
         }},
        {"edge in one column", [](SimPhysicalFaults& f) { f.edgeOneColumn = true; },
         [&] {
             scanner->SetResistData(0, 0);
             ScanPage page = Feed(SimSheet::RegistChart(), 60);
             // At the same line the edge is dark in column 425 but not in column 2126.
             EXPECT_LT(page.At(41, 0, 0, 425), 1024);
             EXPECT_GT(page.At(41, 0, 0, 2126), 2000);
         }},
        {"sheet off the middle", [](SimPhysicalFaults& f) { f.sheetShiftMm = 50; },
         [&] {
             SimSheet dark = SimSheet::White();
             dark.widthMm = 100;
             dark.front.body = 0.05;
             const ScanPage page = Feed(dark, 60);
             // 108 mm to 208 mm of the line in place of 58 mm to 158 mm.
             EXPECT_GT(page.At(300, 0, 0, 100 * 300 * 10 / 254), 2000);
             EXPECT_LT(page.At(300, 0, 0, 180 * 300 * 10 / 254), 1024);
         }},
        {"sheet not ejected", [](SimPhysicalFaults& f) { f.noEject = true; },
         [&] {
             Feed(SimSheet::White(), 60);
             // Even 10 s later the sheet still sets the 0x100 bit.
             now += 10000;
             EXPECT_FALSE(scanner->IsPaperEjected());
             EXPECT_EQ(0x100u, Status() & 0x100u);
         }},
        {"double feed", [](SimPhysicalFaults& f) { f.doubleFeed = true; },
         [&] {
             Paper().AddSheets(SimSheet::White());
             ASSERT_EQ(1, scanner->TryLoadPaper());
             // The double feed shows in both readings: the value is 60 above 107, and bit 0x80 is
             // set in byte 42 of the ultrasonic page.
             EXPECT_EQ(107 + 60, scanner->ReadDfdValue());
             CByteArray uss;
             scanner->ReadUssData(uss);
             EXPECT_EQ(0x80, uss[42] & 0x80);
         }},
        {"sheet over the maximum length", [](SimPhysicalFaults&) {},
         [&] {
             // The sheet is longer than the limit, so reading must stop with a jam. The limit is
             // put back afterwards because `Run` resets the faults but not this setting.
             scanner->SetMaxDocumentLength(355600);
             SimSheet longSheet;
             longSheet.lengthMm = 400;
             Paper().AddSheets(longSheet);
             Configure(100, 1, 8, false, 2000, true);
             scanner->Scan(FALSE, 0);
             const DWORD jamsBefore = Counter(32);
             DWORD sense = 0;
             int reads = 0;
             do
             {
                 CMsgBuffer block(1 << 20);
                 sense = SenseOf([&] { scanner->ReadImageData(block); });
             } while (!sense && !scanner->IsEndOfData() && ++reads < 30);
             EXPECT_EQ(0x038000u, sense);
             EXPECT_EQ(jamsBefore + 1, Counter(32));
             scanner->SetMaxDocumentLength(1000000);
         }},
    });
}

TEST_F(PhysicalFaultsTest, SensorFaults)
{
    Run({
        {"chatter", [](SimPhysicalFaults& f) { f.sensorChatter = true; },
         [&] {
             const DWORD a = Status(), b = Status();
             // XOR of two successive reads must show every bit in the mask flipping between them.
             EXPECT_EQ(0x87000400u, (a ^ b) & 0x87000400u);
         }},
        {"registration bit stuck", [](SimPhysicalFaults& f) { f.stuckBits = 0x02000000; },
         [&] { EXPECT_EQ(0x02000000u, Status()); }},
        {"a sheet seen read by read", [](SimPhysicalFaults& f) { f.registrationReads = {true, false, true}; },
         [&] {
             // One scripted value is used per status read; once they run out, the real, empty path
             // shows through.
             EXPECT_EQ(0x02000000u, Status());
             EXPECT_EQ(0u, Status());
             EXPECT_EQ(0x02000000u, Status());
             EXPECT_EQ(0u, Status()) << "used up: the path as it is";
         }},
        {"ultrasonic noise", [](SimPhysicalFaults& f) { f.ussNoise = 50; },
         [&] {
             CByteArray uss;
             scanner->ReadUssData(uss);
             EXPECT_GT(uss[8], 40);
         }},
        {"ultrasonic level low", [](SimPhysicalFaults& f) { f.ussSonic = 100; },
         [&] {
             CByteArray uss;
             scanner->ReadUssData(uss);
             EXPECT_LT(uss[7], 118);
         }},
        {"short status reply", [](SimPhysicalFaults& f) { f.sensorReplyBytes = 2, f.flapperSet = true; },
         [&] {
             // Only 2 bytes arrive, so the flapper bit, carried in a later byte, never reaches the
             // word.
             EXPECT_EQ(0u, Status()); // the flapper byte never arrives
             EXPECT_EQ(2u, Last().moved);
         }},
        {"short ultrasonic reply", [](SimPhysicalFaults& f) { f.ussReplyBytes = 100; },
         [&] {
             CByteArray uss;
             scanner->ReadUssData(uss);
             EXPECT_EQ(100u, Last().moved);
         }},
        {"feed sensor initial value low", [](SimPhysicalFaults& f) { f.feedInitialValue = 1800; },
         [&] { EXPECT_LT(scanner->GetFeedSensorInitialValue(), 1900); }},
        {"paper detect high", [](SimPhysicalFaults&) {},
         [&] {
             SimVendorOf(*device).adValues[3] = 90;
             EXPECT_GE(scanner->ReadAdChannel3(), 80);
             // The value was set directly on the vendor state, so it is put back for the rows that
             // follow.
             SimVendorOf(*device).adValues[3] = 40;
         }},
    });
}
} // namespace
