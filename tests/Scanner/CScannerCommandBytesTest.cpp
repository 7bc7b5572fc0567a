// Every command method against the bytes the unit receives: command block, direction, data length
// and the data sent out.
#include <cstring>
#include <functional>
#include <memory>

#include "CCmdError.h"
#include "CMessageLong.h"
#include "CMessageQueue.h"
#include "CServiceData.h"
#include "ScannerFixture.h"
#include "SimPaperPath.h"
#include "SimScanState.h"

namespace
{
// One command the unit is expected to receive: its command block in hex, the transfer direction,
// the data length the record holds, and the status the simulated unit ends it with.
struct Expect
{
    // Compared as one string with Hex of the recorded block, so it must be written in the same
    // form, two upper-case digits per byte separated by single blanks, as in "FF 00 53 00 00 00 00
    // 00 05 00".
    const char* cdb;
    SimDir dir;
    // Bytes of the transfer; it matches the length field of the block, e.g. 0x34 in "24 00 00 00
    // 00 00 00 00 34 00" is 52.
    DWORD length;
    // The data sent out, in hex; "*" leaves it unchecked.
    const char* out = "";
    // Good for most commands; the second image read of ReadImageToQueue expects Check because the
    // page runs out inside that block.
    SimStatus status = SimStatus::Good;
};

// One method call and the commands it must leave at the end of the device's record.
struct Row
{
    // Shown through SCOPED_TRACE, so a failure names the row it came from.
    const char* name;
    // Receives the fixture's scanner; all rows run in order on that one object, so a field a row
    // sets stays set for every row after it.
    std::function<void(CScannerZelto&)> call;
    // Matched against the tail of the records, so any commands the call sends before these go
    // unchecked.
    std::vector<Expect> commands; // the last commands, oldest first
};

// Builds the expected hex for a data block of size bytes whose leading bytes come from head and
// whose remaining bytes are zero.
std::string Padded(const char* head, int size)
{
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    std::string text(head);
    // Reads one two-digit token every three characters and stops at the end of head or once size
    // bytes are filled; for "01 02 03" and 64 the tokens at 0, 3 and 6 give 1, 2 and 3, and 61
    // zero bytes follow.
    for (size_t i = 0, n = 0; i < text.size() && n < bytes.size(); n++)
    {
        // std::stoi throws on a token that is not hex, which ends the test with an exception
        // rather than a failed expectation.
        bytes[n] = BYTE(std::stoi(text.substr(i, 2), nullptr, 16));
        i += 3;
    }
    // Passing the bytes through Hex gives the same form as the recorded data it is compared with.
    return Hex(bytes);
}

// A block of size bytes, zero except at the listed offsets; each offset must be below size, and a
// repeated offset keeps its last value.
std::vector<BYTE> Page(int size, std::initializer_list<std::pair<int, BYTE>> bytes)
{
    std::vector<BYTE> page(static_cast<size_t>(size));
    for (auto [offset, value] : bytes)
        page[size_t(offset)] = value;
    return page;
}

// Every row runs against one opened scanner whose simulated paper path has sheets loaded.
class CommandBytesTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        OpenScanner();
        // A thousand white sheets keep the load, position, feed and eject commands from running
        // out of paper over the whole table.
        SimPaperOf(*device).AddSheets(SimSheet::White(), 1000);
    }
};

const SimDir IN = SimDir::In;
const SimDir OUT = SimDir::Out;
const SimDir NONE = SimDir::None;

// Each row clears the device records, runs one call and checks the newest commands recorded
// against its expectations.
TEST_F(CommandBytesTest, EveryMethodSendsItsBlockAndData)
{
    // The actuator shadow is process-wide: start from all parts off.
    scanner->ClutchOff();
    scanner->ShutterOff();
    scanner->FlapperOff();

    // SetWindow's 52 bytes for the settings in its row: bytes 10-11 and 12-13 hold 300 as 01 2C,
    // and the 300-dpi offsets and sizes appear four times over, e.g. 2550 pixels as 27 D8 = 10200
    // at bytes 24-25, 3300 lines as 33 90 = 13200 at bytes 28-29, and offsets 10 and 20 as 0x28
    // and 0x50. Byte 7 is 0x2C = 44, the 52 bytes less 8, and byte 8 carries the window number 1.
    const std::string window = Hex(Page(52, {{7, 0x2C}, {8, 1}, {10, 0x01}, {11, 0x2C}, {12, 0x01}, {13, 0x2C},
                                             {17, 0x28}, {21, 0x50}, {24, 0x27}, {25, 0xD8}, {28, 0x33},
                                             {29, 0x90}, {33, 5}, {34, 8}, {37, 0x10}, {50, 8}}));
    // DefineScanMode's page: byte 4 is 0x32, the code RedefineScanMode puts in byte 2 of its read,
    // and byte 5 is 0x0E = 14, the 20 bytes less 6; the filter, additional and imprinter pages
    // keep that rule with codes 0x36, 0x30 and 0x34, the last with 0x54 = 84 = 90 less 6.
    const std::string scanMode = Hex(Page(20, {{4, 0x32}, {5, 0x0E}, {6, 2}, {7, 1}, {10, 0x30}}));
    // The filter row's byFilter 3 lands at byte 7, lamp colours 1 and 2 at bytes 11-12 and dropout
    // colours 3 and 1 at bytes 13-14.
    const std::string filter =
        Hex(Page(20, {{4, 0x36}, {5, 0x0E}, {7, 3}, {11, 1}, {12, 2}, {13, 3}, {14, 1}, {17, 64}, {18, 1}}));
    // The imprinter text "AB" lands at bytes 6 and 7 and nImprinterLength 8 at byte 73.
    const std::string imprinter =
        Hex(Page(90, {{4, 0x34}, {5, 0x54}, {6, 'A'}, {7, 'B'}, {73, 8}, {74, 0x20}, {86, 3}}));
    // SetAdjustData's 40 bytes: gains 1-3 at bytes 0-2 and offsets 11-13 at 4-6, gains 4-6 and
    // offsets 14-16 at 20-22 and 24-26, then the LED words big-endian, wLedInUse[0] as 100, 200,
    // 300 from byte 8 and wLedInUse[1] as 400, 500, 600 from byte 28, e.g. 400 = 0x0190 sent as 01
    // 90.
    const std::string adjust =
        Hex(Page(40, {{0, 1}, {1, 2}, {2, 3}, {4, 11}, {5, 12}, {6, 13}, {9, 100}, {11, 200}, {12, 1}, {13, 44},
                      {20, 4}, {21, 5}, {22, 6}, {24, 14}, {25, 15}, {26, 16}, {28, 1}, {29, 0x90}, {30, 1},
                      {31, 0xF4}, {32, 2}, {33, 0x58}}));

    // WriteDfdData's 3 bytes padded to 64, and WriteDfdValues(1, 2, 3, 4) as four big-endian
    // words, 00 01 00 02 00 03 00 04, also padded to 64.
    const std::string dfdData = Padded("01 02 03", 64);
    const std::string dfdValues = Padded("00 01 00 02 00 03 00 04", 64);

    // Multi-byte values go out big-endian throughout, as StartMainMotor(800, ...) sends 03 20 and
    // SetFeedSensorReference(300) sends 01 2C; rows depend on their order because they share one
    // scanner.
    const Row rows[] = {
        {"TestUnitReady", [](CScannerZelto& s) { s.TestUnitReady(); }, {{"00 00 00 00 00 00", NONE, 0}}},
        {"TryTestUnitReady", [](CScannerZelto& s) { s.TryTestUnitReady(); }, {{"00 00 00 00 00 00", NONE, 0}}},
        {"ObjectPosition(13)", [](CScannerZelto& s) { s.ObjectPosition(13); },
         {{"31 05 00 00 00 00 00 00 00 00", NONE, 0}}},
        {"TryObjectPosition(2)", [](CScannerZelto& s) { EXPECT_EQ(1, s.TryObjectPosition(2)); },
         {{"31 02 00 00 00 00 00 00 00 00", NONE, 0}}},
        {"FeedPaper", [](CScannerZelto& s) { s.FeedPaper(); }, {{"31 05 00 00 00 00 00 00 00 00", NONE, 0}}},
        {"EjectPaper", [](CScannerZelto& s) { s.EjectPaper(); }, {{"31 04 00 00 00 00 00 00 00 00", NONE, 0}}},
        {"TryLoadPaper", [](CScannerZelto& s) { EXPECT_EQ(1, s.TryLoadPaper()); },
         {{"31 01 00 00 00 00 00 00 00 00", NONE, 0}}},
        {"TryPositionPaper", [](CScannerZelto& s) { EXPECT_EQ(1, s.TryPositionPaper()); },
         {{"31 02 00 00 00 00 00 00 00 00", NONE, 0}}},
        {"TryFeedPaper", [](CScannerZelto& s) { EXPECT_EQ(1, s.TryFeedPaper()); },
         {{"31 05 00 00 00 00 00 00 00 00", NONE, 0}}},
        {"TryEjectPaper", [](CScannerZelto& s) { EXPECT_EQ(1, s.TryEjectPaper()); },
         {{"31 04 00 00 00 00 00 00 00 00", NONE, 0}}},
        {"SetMeasurementUnit", [](CScannerZelto& s) { s.SetMeasurementUnit(1200); },
         {{"15 10 00 00 0C 00", OUT, 12, "00 00 00 00 03 06 00 00 04 B0 00 00"}}},
        {"SetWindow",
         [](CScannerZelto& s) {
             // Values chosen so each lands at a distinct, checkable place in the window block.
             CSetting other;
             other.wXResolution = other.wYResolution = 300;
             other.nPixelsPerLine = 2550;
             other.nLines = 3300;
             other.nXOffset = 10;
             other.nYOffset = 20;
             other.wBitsPerSample = 8;
             other.wChannels = 3;
             other.byScanFormat = 0x10;
             other.bScannerFlag = 0; // byte 50 follows the scanner object's own flag
             // Set to 1 so byte 50 reads 8; the passed settings hold 0 there, which shows their
             // flag does not decide that byte.
             s.bScannerFlag = 1;
             s.SetWindow(1, &other);
             // Put back because the scanner object carries into every later row.
             s.bScannerFlag = 0;
         },
         {{"24 00 00 00 00 00 00 00 34 00", OUT, 52, window.c_str()}}},
        {"Inquiry",
         [](CScannerZelto& s) {
             CByteArray out;
             // Asks for 36 bytes, which the block carries as 24 in byte 4.
             s.Inquiry(out, 36);
             EXPECT_EQ(36, out.GetSize());
         },
         {{"12 00 00 00 24 00", IN, 36}}},
        {"ReadVitalData", [](CScannerZelto& s) { s.ReadVitalData(); }, {{"12 01 F0 00 40 00", IN, 64}}},
        {"Scan duplex window 0", [](CScannerZelto& s) { s.Scan(TRUE, 0); }, {{"1B 00 00 00 02 00", OUT, 2, "00 01"}}},
        {"Scan window 511", [](CScannerZelto& s) { s.Scan(FALSE, 511); }, {{"1B 00 00 00 01 00", OUT, 1, "FE"}}},
        {"Scan window 509", [](CScannerZelto& s) { s.Scan(FALSE, 509); }, {{"1B 00 00 00 01 00", OUT, 1, "FD"}}},
        {"StartScan",
         [](CScannerZelto& s) {
             // Duplex with scan mode 255 makes StartScan send the two-byte FF FF form, where a
             // simplex Scan sends a single byte.
             s.bDuplex = 1;
             s.nScanMode = 255;
             s.StartScan();
         },
         {{"1B 00 00 00 02 00", OUT, 2, "FF FF"}}},
        {"ReadImageData",
         [](CScannerZelto& s) {
             // A scan is started first so the read has a page; that SCAN is older than the single
             // record checked.
             s.Scan(FALSE, 0);
             // A 1024-byte buffer gives the read length 00 04 00 in bytes 6-8 of the block.
             CMsgBuffer buf(1024);
             s.ReadImageData(buf);
         },
         {{"28 00 00 00 00 00 00 04 00 00", IN, 1024}}},
        {"ReadImageBlock",
         [](CScannerZelto& s) {
             // Here both the SCAN and the read are checked; the block read asks for 0x100000 =
             // 1048576 bytes.
             s.Scan(FALSE, 0);
             // Holds the returned block so it is deleted when the lambda ends.
             std::unique_ptr<CMsgBuffer> block(s.ReadImageBlock());
         },
         {{"1B 00 00 00 01 00", OUT, 1, "00"}, {"28 00 00 00 00 00 10 00 00 00", IN, 1048576}}},
        {"ReadImageToQueue",
         [this](CScannerZelto& s) {
             // Overrides the 4 MiB the loop sets before each row: 1 MiB plus 1024 bytes lets the
             // first block read fill, makes the second run past the page end and finish Check, and
             // the 14-byte read with opcode 03 follows.
             SimScanOf(*device).pageBytesOverride = 1048576 + 1024;
             s.Scan(FALSE, 0);
             CMessageQueue q(TRUE);
             s.ReadImageToQueue(q);
         },
         {{"28 00 00 00 00 00 10 00 00 00", IN, 1048576},
          {"28 00 00 00 00 00 10 00 00 00", IN, 1048576, "", SimStatus::Check},
          {"03 00 00 00 0E 00", IN, 14}}},
        {"ReadScanStatus",
         [](CScannerZelto& s) {
             // A 16-byte buffer gives 10 in byte 8 of the status read; ReadScanStatusBlock below
             // sends the same block.
             CMsgBuffer buf(16);
             s.ReadScanStatus(buf);
         },
         {{"28 00 80 00 00 00 00 00 10 00", IN, 16}}},
        {"ReadScanStatusBlock",
         [](CScannerZelto& s) {
             CByteArray out;
             s.ReadScanStatusBlock(out);
         },
         {{"28 00 80 00 00 00 00 00 10 00", IN, 16}}},
        {"ReadStatusBit8B", [](CScannerZelto& s) { s.ReadStatusBit8B(); }, {{"28 00 8B 00 00 00 00 00 01 00", IN, 1}}},
        {"ReadDfdBlock",
         [](CScannerZelto& s) {
             // ReadDfdBlock and ReadDfdValue both issue the same 16-byte read of page 99.
             CByteArray out;
             s.ReadDfdBlock(out);
         },
         {{"28 00 99 00 00 00 00 00 10 00", IN, 16}}},
        {"ReadDfdValue", [](CScannerZelto& s) { s.ReadDfdValue(); }, {{"28 00 99 00 00 00 00 00 10 00", IN, 16}}},
        {"IsPaperEjected", [](CScannerZelto& s) { s.IsPaperEjected(); }, {{"28 00 A1 00 00 00 00 00 01 00", IN, 1}}},
        {"BlinkPowerLed", [](CScannerZelto& s) { s.BlinkPowerLed(TRUE); },
         {{"2A 00 84 00 00 00 00 00 08 00", OUT, 8, "00 00 02 00 00 00 00 00"}}},
        {"FlushEventData", [](CScannerZelto& s) { s.FlushEventData(); }, {{"28 00 84 00 00 00 00 00 08 00", IN, 8}}},
        {"OnScanMessage feed",
         [](CScannerZelto& s) {
             // Message 60 is handled as a feed and gives the same 31 05 block as FeedPaper.
             CMessageLong feed(60, 0);
             s.OnScanMessage(&feed);
         },
         {{"31 05 00 00 00 00 00 00 00 00", NONE, 0}}},

        {"DefineScanMode",
         [](CScannerZelto& s) {
             // Duplex, the scan mode flag and format 32 together produce the scanMode page above.
             s.bDuplex = 1;
             s.bScanModeFlag = 1;
             s.byScanFormat = 32;
             s.DefineScanMode();
         },
         {{"D6 10 00 00 14 00", OUT, 20, scanMode.c_str()}}},
        {"RedefineScanMode", [](CScannerZelto& s) { s.RedefineScanMode(); },
         {{"D5 10 32 00 14 00", IN, 20}, {"D6 10 00 00 14 00", OUT, 20, "*"}}},
        {"DefineFilterScanMode",
         [](CScannerZelto& s) {
             s.byFilter = 3;
             s.byLampColour[0] = 1;
             s.byLampColour[1] = 2;
             s.byDropoutColour[0] = 3;
             s.byDropoutColour[1] = 1;
             s.byEmphasis[0] = 1;
             s.byEmphasis[1] = 0;
             s.DefineFilterScanMode();
         },
         {{"D6 10 00 00 14 00", OUT, 20, filter.c_str()}}},
        {"DefineAddScanMode",
         [](CScannerZelto& s) {
             // nAdditionalPage 1 shows at byte 6; it stays 1 for the next row, which passes TRUE
             // and still sends 00 there.
             s.nAdditionalPage = 1;
             s.DefineAddScanMode(FALSE);
         },
         {{"D6 10 00 00 14 00", OUT, 20, "00 00 00 00 30 0E 01 00 00 00 00 00 00 00 00 00 00 00 00 00"}}},
        {"DefineAddScanMode keep", [](CScannerZelto& s) { s.DefineAddScanMode(TRUE); },
         {{"D6 10 00 00 14 00", OUT, 20, "00 00 00 00 30 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}}},
        {"DefineImprinterScanMode",
         [](CScannerZelto& s) {
             // Text, length and both imprinter flags as the imprinter page above expects.
             std::strcpy(s.szImprinterText, "AB");
             s.nImprinterLength = 8;
             s.bImprinterOn = 1;
             s.bImprinterScan = 1;
             s.DefineImprinterScanMode();
         },
         {{"D6 10 00 00 5A 00", OUT, 90, imprinter.c_str()}}},
        {"DefineTimeDateScanMode", [](CScannerZelto& s) { s.DefineTimeDateScanMode(); },
         {{"D6 10 00 00 14 00", OUT, 20, "*"}}},
        {"SetAdjustData",
         [](CScannerZelto& s) {
             // Gains 1-6 and offsets 11-16 go into entries 3 to 8, and LEDs 100 to 600 into the
             // first three of each side; the adjust block above shows where each lands.
             CSetting other;
             for (int i = 0; i < 6; i++)
             {
                 other.byGain[0][3 + i] = BYTE(1 + i);
                 other.byOffset[0][3 + i] = BYTE(11 + i);
             }
             for (int c = 0; c < 3; c++)
             {
                 other.wLedInUse[0][c] = WORD(100 * (c + 1));
                 other.wLedInUse[1][c] = WORD(100 * (c + 4));
             }
             s.SetAdjustData(&other);
         },
         {{"E1 00 00 00 00 03 00 00 28 00", OUT, 40, adjust.c_str()}}},
        {"GetAdjustData", [](CScannerZelto& s) { s.GetAdjustData(NULL); }, {{"E0 00 00 00 00 03 00 00 28 00", IN, 40}}},
        {"WriteLightAdjustData", [](CScannerZelto& s) { s.WriteLightAdjustData(NULL); },
         {{"FF 00 1F 00 00 00 00 00 B0 00", OUT, 176, "*"}}},
        {"ReadLightAdjustData", [](CScannerZelto& s) { s.ReadLightAdjustData(NULL); },
         {{"FF 00 1E 00 00 00 00 00 B0 00", IN, 176}}},
        {"SendE9Command",
         [](CScannerZelto& s) {
             CMsgBuffer data(4);
             // Code 3 shows in byte 5 of the E9 block and the four zero bytes go out as they are;
             // RestartScanner sends this same command.
             s.SendE9Command(3, data);
         },
         {{"E9 00 00 00 00 03 00 00 04 00", OUT, 4, "00 00 00 00"}}},
        {"RestartScanner", [](CScannerZelto& s) { s.RestartScanner(); },
         {{"E9 00 00 00 00 03 00 00 04 00", OUT, 4, "00 00 00 00"}}},
        {"StartShading", [](CScannerZelto& s) { s.StartShading(); }, {{"C2 00 00 00 00 00", NONE, 0}}},
        {"GetShadingStatus", [](CScannerZelto& s) { s.GetShadingStatus(NULL); }, {{"C5 00 00 00 08 00", IN, 8}}},
        {"SendPairCommand first", [](CScannerZelto& s) { s.SendPairCommand(TRUE); },
         {{"E2 00 00 00 00 00 00 00 02 00", OUT, 2, "C0 BF"}}},
        {"SendPairCommand second", [](CScannerZelto& s) { s.SendPairCommand(FALSE); },
         {{"E3 00 00 00 00 00 00 00 02 00", OUT, 2, "C0 BF"}}},
        {"SendShadingBlock dark",
         [](CScannerZelto& s) {
             CMsgBuffer data(4);
             // Here 255 and 120 give 90 and 0C in bytes 2 and 5 of the block; the next row's 1 and
             // 59 give 91 and 05.
             s.SendShadingBlock(data, 255, 120);
         },
         {{"2A 00 90 00 00 0C 00 00 04 00", OUT, 4, "00 00 00 00"}}},
        {"SendShadingBlock white",
         [](CScannerZelto& s) {
             CMsgBuffer data(2);
             // SetWord stores 0x1234 high byte first, as the 12 34 sent shows.
             data.SetWord(0, 0x1234);
             s.SendShadingBlock(data, 1, 59);
         },
         {{"2A 00 91 00 00 05 00 00 02 00", OUT, 2, "12 34"}}},

        {"StopMainMotor", [](CScannerZelto& s) { s.StopMainMotor(); },
         {{"FF 00 50 00 00 00 00 00 03 00", OUT, 3, "00 00 00"}}},
        {"StartMainMotor", [](CScannerZelto& s) { s.StartMainMotor(800, TRUE, TRUE); },
         {{"FF 00 50 00 00 00 00 00 03 00", OUT, 3, "03 20 03"}}},
        {"StartJogMotor", [](CScannerZelto& s) { s.StartJogMotor(800, 0, FALSE); },
         {{"FF 00 5E 00 00 00 00 00 08 00", OUT, 8, "11 00 03 20 00 00 00 01"}}},
        {"StopJogMotor", [](CScannerZelto& s) { s.StopJogMotor(400, 2, TRUE); },
         {{"FF 00 5E 00 00 00 00 00 08 00", OUT, 8, "12 00 01 90 00 02 00 00"}}},
        {"StartPickMotor", [](CScannerZelto& s) { s.StartPickMotor(1000, FALSE, TRUE); },
         {{"FF 00 5E 00 00 00 00 00 03 00", OUT, 3, "03 E8 01"}}},
        {"StopPickMotor", [](CScannerZelto& s) { s.StopPickMotor(); },
         {{"FF 00 5E 00 00 00 00 00 03 00", OUT, 3, "00 00 00"}}},
        {"SwitchPickMotor", [](CScannerZelto& s) { s.SwitchPickMotor(TRUE, TRUE, 3); },
         {{"FF 00 5E 00 00 00 00 00 03 00", OUT, 3, "00 01 0E"}}},
        {"FlapperOn", [](CScannerZelto& s) { s.FlapperOn(); }, {{"FF 00 5F 00 00 00 00 00 01 00", OUT, 1, "04"}}},
        {"ShutterOn", [](CScannerZelto& s) { s.ShutterOn(); }, {{"FF 00 5F 00 00 00 00 00 01 00", OUT, 1, "06"}}},
        {"ClutchOn", [](CScannerZelto& s) { s.ClutchOn(); }, {{"FF 00 5F 00 00 00 00 00 01 00", OUT, 1, "07"}}},
        {"FlapperOff", [](CScannerZelto& s) { s.FlapperOff(); }, {{"FF 00 5F 00 00 00 00 00 01 00", OUT, 1, "03"}}},
        {"ShutterOff", [](CScannerZelto& s) { s.ShutterOff(); }, {{"FF 00 5F 00 00 00 00 00 01 00", OUT, 1, "01"}}},
        {"ClutchOff", [](CScannerZelto& s) { s.ClutchOff(); }, {{"FF 00 5F 00 00 00 00 00 01 00", OUT, 1, "00"}}},
        {"StartFlatBetMotor", [](CScannerZelto& s) { s.StartFlatBetMotor(TRUE, TRUE); },
         {{"FF 00 5F 00 00 00 00 00 03 00", OUT, 3, "00 01 03"}}},
        {"StopFlatBetMotor", [](CScannerZelto& s) { s.StopFlatBetMotor(); },
         {{"FF 00 5F 00 00 00 00 00 03 00", OUT, 3, "00 00 00"}}},
        {"InitializeScanner", [](CScannerZelto& s) { s.InitializeScanner(); },
         {{"FF 00 FC 00 00 00 00 00 00 00", NONE, 0}}},
        {"SetLedState all",
         [](CScannerZelto& s) { s.SetLedState(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1); },
         {{"FF 00 53 00 00 00 00 00 05 00", OUT, 5, "77 00 01 00 00"}}},
        {"SetLedState front red back blue",
         [](CScannerZelto& s) { s.SetLedState(1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0); },
         {{"FF 00 53 00 00 00 00 00 05 00", OUT, 5, "41 00 00 00 00"}}},
        {"SetLedOnOff", [](CScannerZelto& s) { s.SetLedOnOff(TRUE); },
         {{"FF 00 53 00 00 00 00 00 01 00", OUT, 1, "01"}}},
        {"SendVendor54 zero", [](CScannerZelto& s) { s.SendVendor54(0); },
         {{"FF 00 54 00 00 00 00 00 01 00", OUT, 1, "02"}}},
        {"SendVendor54 positive", [](CScannerZelto& s) { s.SendVendor54(7); },
         {{"FF 00 54 00 00 00 00 00 01 00", OUT, 1, "01"}}},
        {"SendVendor54 negative", [](CScannerZelto& s) { s.SendVendor54(-7); },
         {{"FF 00 54 00 00 00 00 00 01 00", OUT, 1, "00"}}},
        {"ReadVendorCD",
         [](CScannerZelto& s) {
             CByteArray out;
             s.ReadVendorCD(out);
         },
         {{"FF 00 CD 00 00 00 00 00 01 00", IN, 1}}},
        {"SetFan", [](CScannerZelto& s) { s.SetFan(TRUE); }, {{"FF 00 CE 00 00 00 00 00 01 00", OUT, 1, "01"}}},
        {"SendCommandFA", [](CScannerZelto& s) { s.SendCommandFA(); }, {{"FF 00 FA 00 00 00 00 00 00 00", NONE, 0}}},
        {"SendCommandFB", [](CScannerZelto& s) { s.SendCommandFB(); }, {{"FF 00 FB 00 00 00 00 00 00 00", NONE, 0}}},
        {"ReadAdValues",
         [](CScannerZelto& s) {
             // ReadAdValues and ReadAdChannel3 both issue the same 16-byte read of page 55.
             CByteArray out;
             s.ReadAdValues(out);
         },
         {{"FF 00 55 00 00 00 00 00 10 00", IN, 16}}},
        {"ReadAdChannel3", [](CScannerZelto& s) { s.ReadAdChannel3(); },
         {{"FF 00 55 00 00 00 00 00 10 00", IN, 16}}},
        {"ReadImprinterStatus", [](CScannerZelto& s) { s.ReadImprinterStatus(NULL); },
         {{"FF 00 D6 00 00 00 00 00 0A 00", IN, 10}}},
        {"FlushImprinter", [](CScannerZelto& s) { s.FlushImprinter(0x8F); },
         {{"FF 00 CC 00 00 00 00 00 01 00", OUT, 1, "0F"}}},
        {"SetDfdAdjust", [](CScannerZelto& s) { s.SetDfdAdjust(TRUE); },
         {{"FF 00 C9 00 00 00 00 00 01 00", OUT, 1, "01"}}},
        {"ReadUssData",
         [](CScannerZelto& s) {
             CByteArray out;
             s.ReadUssData(out);
         },
         {{"FF 00 29 00 00 00 00 00 80 00", IN, 128}}},
        {"ReadSensorStatus",
         [](CScannerZelto& s) {
             CByteArray out;
             s.ReadSensorStatus(out);
         },
         {{"FF 00 52 00 00 00 00 00 04 00", IN, 4}}},
        {"ReadDfdData",
         [](CScannerZelto& s) {
             CByteArray out;
             s.ReadDfdData(out);
         },
         {{"FF 00 20 00 00 00 00 00 40 00", IN, 64}}},
        {"GetDfdPair", [](CScannerZelto& s) { s.GetDfdPair(NULL, NULL); },
         {{"FF 00 20 00 00 00 00 00 40 00", IN, 64}}},
        {"GetDfdWord6", [](CScannerZelto& s) { s.GetDfdWord6(); }, {{"FF 00 20 00 00 00 00 00 40 00", IN, 64}}},
        {"WriteDfdData",
         [](CScannerZelto& s) {
             // Three bytes set; WriteDfdData pads them with zeros to the 64 bytes of dfdData.
             CMsgBuffer data(3);
             data.SetByte(0, 1);
             data.SetByte(1, 2);
             data.SetByte(2, 3);
             s.WriteDfdData(data);
         },
         {{"FF 00 21 00 00 00 00 00 40 00", OUT, 64, dfdData.c_str()}}},
        {"WriteDfdValues", [](CScannerZelto& s) { s.WriteDfdValues(1, 2, 3, 4); },
         {{"FF 00 21 00 00 00 00 00 40 00", OUT, 64, dfdValues.c_str()}}},
        {"ReadVendorData",
         [](CScannerZelto& s) {
             BYTE out[16];
             // Code 0x55 goes to byte 2, the address 0x000102 to bytes 3-5 and the 16-byte size to
             // byte 8 as 10.
             s.ReadVendorData(0x55, 0x000102, out, sizeof out);
         },
         {{"FF 00 55 00 01 02 00 00 10 00", IN, 16}}},
        {"WriteVendorData",
         [](CScannerZelto& s) {
             const BYTE on = 1;
             // The same layout for a write: code CE, address 00 00 01 and one data byte.
             s.WriteVendorData(0xCE, 0x000001, &on, 1);
         },
         {{"FF 00 CE 00 00 01 00 00 01 00", OUT, 1, "01"}}},
        {"WriteVendorMotorData", [](CScannerZelto& s) { s.WriteVendorMotorData({0x50, 500, TRUE, 6}); },
         {{"FF 00 50 00 00 00 00 00 03 00", OUT, 3, "01 F4 0A"}}},
        {"EnterBootMode", [](CScannerZelto& s) { s.EnterBootMode(); }, {{"FF 00 65 00 00 00 00 00 00 00", NONE, 0}}},
        {"ChangeBootMode", [](CScannerZelto& s) { s.ChangeBootMode(); },
         {{"FF 00 66 00 00 00 00 00 00 00", NONE, 0}}},
        {"Reselect", [](CScannerZelto& s) { s.Reselect(); }, {{"FF 00 C7 00 00 00 00 00 00 00", NONE, 0}}},
        {"GetFactoryScale",
         [](CScannerZelto& s) {
             // Only a target for the 2-byte read; the value read back is not checked.
             WORD scale = 0;
             s.GetFactoryScale(&scale);
         },
         {{"FF 00 43 00 00 00 00 00 02 00", IN, 2}}},
        {"SetFactoryScale", [](CScannerZelto& s) { s.SetFactoryScale(0x8010); },
         {{"FF 00 44 00 00 00 00 00 02 00", OUT, 2, "80 10"}}},
        {"GetResistData", [](CScannerZelto& s) { s.GetResistData(NULL, NULL); },
         {{"FF 00 47 00 00 00 00 00 04 00", IN, 4}}},
        {"SetResistData", [](CScannerZelto& s) { s.SetResistData(10, 20); },
         {{"FF 00 48 00 00 00 00 00 04 00", OUT, 4, "00 0A 00 14"}}},
        {"GetImprinterResistData", [](CScannerZelto& s) { s.GetImprinterResistData(NULL, NULL); },
         {{"FF 00 47 00 00 01 00 00 04 00", IN, 4}}},
        {"SetImprinterResistData", [](CScannerZelto& s) { s.SetImprinterResistData(0xFFF6, 5); },
         {{"FF 00 48 00 00 01 00 00 04 00", OUT, 4, "FF F6 00 05"}}},
        {"GetFeedSensorReference", [](CScannerZelto& s) { s.GetFeedSensorReference(); },
         {{"FF 00 4D 00 00 00 00 00 02 00", IN, 2}}},
        {"SetFeedSensorReference", [](CScannerZelto& s) { s.SetFeedSensorReference(300); },
         {{"FF 00 4E 00 00 00 00 00 02 00", OUT, 2, "01 2C"}}},
        {"GetFeedSensorInitialValue", [](CScannerZelto& s) { s.GetFeedSensorInitialValue(); },
         {{"FF 00 4F 00 00 00 00 00 02 00", IN, 2}}},
        {"SetDfdLight", [](CScannerZelto& s) { s.SetDfdLight(0x33); },
         {{"FF 00 80 00 00 51 00 00 01 00", OUT, 1, "33"}}},
        {"GetDfdLight", [](CScannerZelto& s) { s.GetDfdLight(); }, {{"FF 00 80 00 00 50 00 00 01 00", IN, 1}}},
        {"WriteVendorDC", [](CScannerZelto& s) { s.WriteVendorDC(7); },
         {{"FF 00 DC 00 00 00 00 00 01 00", OUT, 1, "07"}}},
        {"ReadVendorDB", [](CScannerZelto& s) { s.ReadVendorDB(); }, {{"FF 00 DB 00 00 00 00 00 01 00", IN, 1}}},
        {"GetCounter68AndResist", [](CScannerZelto& s) { s.GetCounter68AndResist(NULL, NULL); },
         {{"28 00 8C 00 00 00 00 00 80 00", IN, 128}, {"FF 00 47 00 00 00 00 00 04 00", IN, 4}}},
        {"SetCounter68AndResist", [](CScannerZelto& s) { s.SetCounter68AndResist(0x01020304, 9); },
         {{"28 00 8C 00 00 00 00 00 80 00", IN, 128},
          {"2A 00 8C 00 00 00 00 00 80 00", OUT, 128, "*"},
          {"FF 00 48 00 00 00 00 00 04 00", OUT, 4, "00 09 00 00"}}},
    };

    // Each row starts from the same device state: a 4 MiB page so image reads stop short of its
    // end, no active page, and empty records.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A test page bigger than one block keeps every image read short of the page end.
        SimScanOf(*device).pageBytesOverride = 4u << 20;
        // No scan left running from an earlier row.
        SimScanOf(*device).pageActive = false;
        // Cleared so only this row's commands are in the record.
        device->ClearRecords();
        try
        {
            // Command failures arrive as thrown CCmdError pointers.
            row.call(*scanner);
        }
        catch (CCmdError* e)
        {
            // Takes ownership so the error object is deleted once its message is reported; the row
            // still goes on to its record checks.
            std::unique_ptr<CCmdError> own(e);
            CString text;
            ADD_FAILURE() << "command error: " << (LPCSTR)own->GetErrorMessage(text);
        }
        // Restarts leave the bus; the next row needs the unit back in normal mode.
        device->ReturnToBus();
        device->SetBootMode(false);

        std::vector<SimRecord> records = device->Records();
        // An ASSERT here ends the whole test, so a row with too few records stops every row after
        // it.
        ASSERT_GE(records.size(), row.commands.size());
        for (size_t i = 0; i < row.commands.size(); i++)
        {
            const Expect& want = row.commands[i];
            // Lines the expectations up with the newest records: with 3 expected and 5 recorded,
            // records 2, 3 and 4 are checked.
            const SimRecord& got = records[records.size() - row.commands.size() + i];
            EXPECT_EQ(want.cdb, Hex(got.cdb));
            EXPECT_EQ(want.dir, got.dir);
            EXPECT_EQ(want.length, got.length);
            // Status defaults to Good, so a row must name Check wherever the simulated unit ends a
            // transfer that way.
            EXPECT_EQ(want.status, got.status);
            // Data is compared only for outgoing transfers not marked "*"; incoming data and "*"
            // blocks such as WriteLightAdjustData's 176 bytes are not compared.
            if (want.dir == OUT && std::string(want.out) != "*")
            {
                EXPECT_EQ(want.out, Hex(got.dataOut));
            }
        }
    }
}
} // namespace
