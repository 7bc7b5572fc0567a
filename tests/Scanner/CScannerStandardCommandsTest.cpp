// Standard command methods: end of image data, the event drain, SET WINDOW geometry and the try
// forms against the errors the unit answers.
#include <functional>
#include <memory>

#include "CCmdError.h"
#include "CMessageLong.h"
#include "CMessageQueue.h"
#include "CMessageString.h"
#include "ScannerFixture.h"
#include "SimPaperPath.h"
#include "SimScanState.h"
#include "SimStatusState.h"

namespace
{
class StandardCommandsTest : public ScannerTest
{
protected:
    void SetUp() override { OpenScanner(); }

    // Counts the recorded commands whose CDB, written as hex, equals the given text exactly.
    int CountOf(const std::string& cdb) const
    {
        int n = 0;
        for (const SimRecord& r : Records())
            n += Hex(r.cdb) == cdb;
        return n;
    }
};

// A READ of data type 0x84 with an 8-byte transfer length; the event drain sends this command.
const char kReadEvent[] = "28 00 84 00 00 00 00 00 08 00";

TEST_F(StandardCommandsTest, ImageReadEndsAtTheShortTransfer)
{
    // A page of 1 MiB + 1 KiB is read in two blocks: first 1048576 bytes, then a 1024-byte short
    // transfer. Only the short block marks the end of data.
    SimScanOf(*device).pageBytesOverride = 1048576 + 1024;
    scanner->Scan(FALSE, 0);
    std::unique_ptr<CMsgBuffer> first(scanner->ReadImageBlock());
    EXPECT_EQ(1048576, first->GetSize());
    EXPECT_FALSE(scanner->IsEndOfData());
    std::unique_ptr<CMsgBuffer> last(scanner->ReadImageBlock());
    EXPECT_EQ(1024, last->GetSize());
    EXPECT_TRUE(scanner->IsEndOfData());
    EXPECT_EQ(0x80, last->GetByte(1023));
}

TEST_F(StandardCommandsTest, ImageToQueuePutsEveryBlockWithTheShortLast)
{
    SimScanOf(*device).pageBytesOverride = 2 * 1048576; // an exact multiple: the last read moves nothing
    scanner->Scan(FALSE, 0);
    CMessageQueue q(TRUE);
    scanner->ReadImageToQueue(q);
    std::vector<INT_PTR> sizes;
    while (CMessage* m = q.Get(FALSE))
    {
        std::unique_ptr<CMsgBuffer> block(dynamic_cast<CMsgBuffer*>(m));
        ASSERT_NE(nullptr, block);
        sizes.push_back(block->GetSize());
    }
    // With an exact multiple, the queue still gets a final empty block, which is the short read
    // that ends the data.
    EXPECT_EQ((std::vector<INT_PTR>{1048576, 1048576, 0}), sizes);
}

TEST_F(StandardCommandsTest, ResidueBeyondTheBufferEmptiesIt)
{
    SimScanOf(*device).pageBytesOverride = 4096;
    scanner->Scan(FALSE, 0);
    // The reported residue is far larger than the 512-byte buffer. The read leaves the size at 0
    // and still reaches the end of data.
    device->FailNext(0x28, 1, SimSense::ShortTransfer(0x7FFFFFFF), 0x00);
    CMsgBuffer buf(512);
    scanner->ReadImageData(buf);
    EXPECT_EQ(0, buf.GetSize());
    EXPECT_TRUE(scanner->IsEndOfData());
}

TEST_F(StandardCommandsTest, OtherReadErrorsAreThrownAndTheBlockFreed)
{
    // Sense key 3 with code 0x8000 maps to the paper-jam message. Because this is not a short
    // transfer, the end-of-data flag stays clear.
    device->FailNext(0x28, 1, SimSense::Of(3, 0x8000), 0x00);
    try
    {
        std::unique_ptr<CMsgBuffer> block(scanner->ReadImageBlock());
        FAIL() << "no error";
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        CString text;
        EXPECT_STREQ("Paper jammed in scanner; clear paper and continue.", own->GetErrorMessage(text));
    }
    EXPECT_FALSE(scanner->IsEndOfData());
}

TEST_F(StandardCommandsTest, FlushEventDataStopsAtTheFirstEmptyAnswer)
{
    scanner->FlushEventData();
    // With no events queued, a single read that comes back empty ends the drain.
    EXPECT_EQ(1, CountOf(kReadEvent));

    device->ClearRecords();
    SimStatusState& status = SimStatusOf(*device);
    status.events.push_back({1, 0, 0, 0, 0, 0, 0, 0});
    status.events.push_back({0, 0, 0, 0, 0, 0, 0, 2});
    scanner->FlushEventData();
    // Two events take three reads: one for each event and a final empty one.
    EXPECT_EQ(3, CountOf(kReadEvent));
    EXPECT_TRUE(status.events.empty());

    device->ClearRecords();
    status.events.push_back({9, 9, 9, 9, 9, 9, 9, 9});
    status.eventsNeverEmpty = true;
    scanner->FlushEventData();
    // A unit that never answers empty is cut off after 100 reads.
    EXPECT_EQ(100, CountOf(kReadEvent));

    device->ClearRecords();
    device->FailNext(0x28, 1, SimSense::Of(5, 0x2400), 0x84);
    scanner->FlushEventData();
    // An error on the event read ends the drain after one read without throwing.
    EXPECT_EQ(1, CountOf(kReadEvent));
}

TEST_F(StandardCommandsTest, SetWindowReachesTheUnitInUnitsOf1200)
{
    // Values are given at 300 dpi and reach the unit in units of 1200, a factor of 4. The width
    // 2550 becomes 10200 (0x27D8), and the offset -3 becomes -12, sent in two's complement.
    scanner->wXResolution = scanner->wYResolution = 300;
    scanner->nPixelsPerLine = 2550;
    scanner->nLines = 100;
    scanner->nXOffset = -3;
    scanner->wBitsPerSample = 12;
    scanner->wChannels = 1;
    scanner->byScanFormat = 0x10;
    scanner->SetWindow(0, NULL);
    const std::vector<BYTE>& w = SimScanOf(*device).windows[0];
    ASSERT_EQ(52u, w.size());
    EXPECT_EQ("00 00 27 D8", Hex({w.begin() + 22, w.begin() + 26})); // 10200
    EXPECT_EQ("FF FF FF F4", Hex({w.begin() + 14, w.begin() + 18})); // -12
    EXPECT_EQ(2, w[33]);
    // Byte 34 carries wBitsPerSample unchanged.
    EXPECT_EQ(12, w[34]);
    EXPECT_EQ(0, w[50]);
}

TEST_F(StandardCommandsTest, SetWindowRefusesResolutionZero)
{
    scanner->wXResolution = 0;
    scanner->wYResolution = 600;
    try
    {
        scanner->SetWindow(0, NULL);
        FAIL() << "no error";
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        CString text;
        EXPECT_STREQ("Software error", own->GetErrorMessage(text));
    }
    // Resolution 0 is refused before any command is sent.
    EXPECT_TRUE(Records().empty());
}

TEST_F(StandardCommandsTest, TryFormsSwallowAndThrowingFormsSurface)
{
    struct Case
    {
        const char* name;
        BYTE opcode;
        int byte2;
        // Each row is armed to fail, then run through its non-throwing form, and run again through
        // its throwing form when one is set.
        std::function<void(CScanner&)> tryForm;
        std::function<void(CScanner&)> throwingForm; // empty when the method has none
    };
    const Case cases[] = {
        {"TestUnitReady", 0x00, -1, [](CScanner& s) { s.TryTestUnitReady(); },
         [](CScanner& s) { s.TestUnitReady(); }},
        {"ObjectPosition", 0x31, -1, [](CScanner& s) { EXPECT_EQ(0, s.TryObjectPosition(1)); },
         [](CScanner& s) { s.ObjectPosition(1); }},
        {"LoadPaper", 0x31, -1, [](CScanner& s) { EXPECT_EQ(0, s.TryLoadPaper()); },
         [](CScanner& s) { s.FeedPaper(); }},
        {"FeedPaper", 0x31, -1, [](CScanner& s) { EXPECT_EQ(0, s.TryFeedPaper()); },
         [](CScanner& s) { s.EjectPaper(); }},
        {"EjectPaper", 0x31, -1, [](CScanner& s) { EXPECT_EQ(0, s.TryEjectPaper()); }, {}},
        {"PositionPaper", 0x31, -1, [](CScanner& s) { EXPECT_EQ(0, s.TryPositionPaper()); }, {}},
        {"SetMeasurementUnit", 0x15, -1, [](CScanner& s) { s.SetMeasurementUnit(1200); }, {}},
        {"RedefineScanMode read", 0xD5, -1, [](CScanner& s) { s.RedefineScanMode(); }, {}},
        {"RedefineScanMode write", 0xD6, -1, [](CScanner& s) { s.RedefineScanMode(); },
         [](CScanner& s) { s.DefineScanMode(); }},
        {"FlushEventData", 0x28, 0x84, [](CScanner& s) { s.FlushEventData(); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sense key 3 with code 0x3A00 is the no-page error. The byte2 value is passed to FailNext
        // with the opcode, and 0x84 picks the event read.
        device->FailNext(c.opcode, 1, SimSense::Of(3, 0x3A00), c.byte2);
        EXPECT_NO_THROW(c.tryForm(*scanner));
        if (!c.throwingForm)
            continue;
        // The failure is armed again because the try form consumed the first one.
        device->FailNext(c.opcode, 1, SimSense::Of(3, 0x3A00), c.byte2);
        try
        {
            c.throwingForm(*scanner);
            ADD_FAILURE() << "no error";
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> own(e);
            CString text;
            EXPECT_STREQ("No page was found in the feeder.", own->GetErrorMessage(text));
        }
    }
}

TEST_F(StandardCommandsTest, PaperPathOfTheUnit)
{
    // An empty tray: loading fails with the unit's no-paper sense.
    EXPECT_EQ(0, scanner->TryLoadPaper());
    SimPaperOf(*device).AddSheets(SimSheet::White(), 1);
    EXPECT_EQ(1, scanner->TryLoadPaper());
    // A second load while a sheet is loaded still reports 1.
    EXPECT_EQ(1, scanner->TryLoadPaper()); // a loaded sheet stays loaded
    EXPECT_FALSE(scanner->IsPaperEjected());
    EXPECT_EQ(1, scanner->TryEjectPaper());
    EXPECT_TRUE(scanner->IsPaperEjected());
}

TEST_F(StandardCommandsTest, VitalDataAndInquiry)
{
    CByteArray data;
    scanner->Inquiry(data, 36);
    ASSERT_EQ(36, data.GetSize());
    // The vendor and product text starts at INQUIRY byte 8.
    EXPECT_EQ("MORVA   SX-H480", std::string(reinterpret_cast<const char*>(data.GetData()) + 8, 15));
    // nMaxWidth is cleared so the read must refill it from the unit's vital data.
    scanner->nMaxWidth = 0;
    scanner->ReadVitalData();
    EXPECT_EQ(600, scanner->wBasicYResolution);
    EXPECT_EQ(5104, scanner->nMaxWidth);
    EXPECT_EQ(0, scanner->byCapability2);
    // A nonzero wireless entry in the vital data sets byCapability2 to 0x10.
    device->Store().SetInt("vpd.wireless", 1);
    scanner->ReadVitalData();
    EXPECT_EQ(0x10, scanner->byCapability2);
}

std::string g_shownText;
std::string g_shownCaption;
// Stores the shown text and caption in globals for the test to check.
void ShowScanMessage(LPCSTR text, LPCSTR caption)
{
    g_shownText = text;
    g_shownCaption = caption;
}

TEST_F(StandardCommandsTest, ScanMessagesShowTextOrFeedPaper)
{
    SetScanMessageProc(&ShowScanMessage);
    CMessageString prompt(59, "Set the next sheet.");
    // Message 59 carries a string, which is shown with an empty caption and sends nothing to the
    // unit.
    scanner->OnScanMessage(&prompt);
    EXPECT_EQ("Set the next sheet.", g_shownText);
    EXPECT_EQ("", g_shownCaption);
    EXPECT_TRUE(Records().empty());

    CMessageLong other(61, 0);
    // Message 61 is ignored. Message 60 feeds the loaded sheet to the scan line.
    scanner->OnScanMessage(&other);
    EXPECT_TRUE(Records().empty());
    SimPaperOf(*device).AddSheets(SimSheet::White(), 1);
    CMessageLong feed(60, 0);
    scanner->OnScanMessage(&feed);
    EXPECT_EQ(SimSheetPlace::ScanLine, SimPaperOf(*device).place);
    // The procedure is reset so later tests do not write to these globals.
    SetScanMessageProc(nullptr);
}

TEST_F(StandardCommandsTest, PowerLedAndStatusReads)
{
    scanner->BlinkPowerLed(TRUE);
    // Blinking sets the simulated LED state to 2, and stopping sets it to 0.
    EXPECT_EQ(2, SimStatusOf(*device).powerLed);
    scanner->BlinkPowerLed(FALSE);
    EXPECT_EQ(0, SimStatusOf(*device).powerLed);
    SimStatusOf(*device).statusBit8B = 3;
    // The values 3 and 2 differ only in bit 0, and that bit decides the result here.
    EXPECT_TRUE(scanner->ReadStatusBit8B());
    SimStatusOf(*device).statusBit8B = 2;
    EXPECT_FALSE(scanner->ReadStatusBit8B());
}
} // namespace
