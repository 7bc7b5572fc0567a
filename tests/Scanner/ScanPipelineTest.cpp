// The scan reader and image builder threads against the simulated unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "CCmdError.h"
#include "CMessageEnd.h"
#include "CMessageImage.h"
#include "CMessageLong.h"
#include "CMessageStart.h"
#include "ScannerFixture.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimScanState.h"
#include "SimSense.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The page a test requests and checks against; a duplex page carries both sides in each line, so
// its image comes out twice as wide and BytesPerLine doubles its bits.
struct PageFormat
{
    int pixels;
    int lines;
    int bits;
    int channels;
    BOOL duplex;
    int resolution;
};

// What the consumer saw in the images queue, in order.
struct Outcome
{
    std::vector<int> types;
    // Images are moved here and owned; every other message is deleted once recorded.
    std::vector<std::unique_ptr<CMessageImage>> images;
    std::vector<std::string> errors;
    // Each long as its (code, value) pair in arrival order, so the last two can be compared with
    // the format announcement.
    std::vector<std::pair<int, int>> longs;
    bool ended = false;

    // Sums the heights of every image, to compare with the lines the page asked for.
    int Lines() const
    {
        int n = 0;
        for (const auto& i : images)
            n += i->GetHeight();
        return n;
    }
    // The image bytes of every line joined, as the raw page came.
    std::vector<BYTE> Bytes() const
    {
        // Each image adds bytes-per-line times height bytes, so the joined bytes have the page's
        // size only when no line is lost or doubled.
        std::vector<BYTE> all;
        for (const auto& i : images)
            all.insert(all.end(), i->GetData(), i->GetData() + size_t(i->GetBytesPerLine()) * i->GetHeight());
        return all;
    }
};

class ScanPipelineTest : public ScannerTest
{
protected:
    // OpenScanner clears the device records, so Count and Records see only the commands a test
    // causes.
    void SetUp() override { OpenScanner(); }
    // Runs before ScannerTest's destructor closes the device and drops the scanner.
    void TearDown() override
    {
        // The queues own nothing: whatever a test left is deleted here.
        for (CMessageQueue* q : {&scanner->m_CommandList, &scanner->m_RawData, &scanner->m_Images})
            q->RemoveAll();
    }

    // Queues one CMessageLong per setting in table order, mode first; for {2552, 300, 8, 1, TRUE,
    // 300} that is codes 11, 1, 2, 3, 4, 5, 6, 7, 8, 9 with values 254, 1, 300, 300, 2552, 300, 0,
    // 0, 8, 1.
    void Request(const PageFormat& f, int mode = 254)
    {
        // The entry with code 13 is filtered out by the loop below and never queued.
        const int settings[][2] = {{11, mode}, {1, f.duplex},      {2, f.resolution}, {3, f.resolution},
                                   {4, f.pixels}, {5, f.lines},    {6, 0},            {7, 0},
                                   {8, f.bits},   {9, f.channels}, {13 + 0, 0}};
        for (const auto& s : settings)
            if (s[0] != 13)
                scanner->m_CommandList.Put(new CMessageLong(s[0], s[1]));
        // Composition is set on the scanner directly, not through the queue: 5 for three channels,
        // 2 otherwise.
        scanner->nComposition = f.channels == 3 ? 5 : 2;
    }

    // Takes everything up to the end message; a pipeline that stalls fails the test within the limit.
    Outcome Consume(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        Outcome out;
        const auto until = Clock::now() + limit;
        // Polls until the end message or the deadline; on timeout ended stays false, which the
        // tests assert on.
        while (Clock::now() < until)
        {
            // A null result means nothing is queued yet; the loop sleeps 1 ms and polls again.
            std::unique_ptr<CMessage> m(scanner->m_Images.Get(FALSE));
            if (!m)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            out.types.push_back(m->GetType());
            // The type is read before release, since m is null afterwards; taking this branch
            // skips the others.
            if (m->GetType() == MSGTYPE_IMAGE)
                out.images.emplace_back(static_cast<CMessageImage*>(m.release()));
            else if (m->GetType() == MSGTYPE_LONG)
            {
                auto* l = static_cast<CMessageLong*>(m.get());
                out.longs.emplace_back(l->GetCode(), l->GetValue());
            }
            else if (m->GetType() == MSGTYPE_ERROR)
            {
                CString text;
                out.errors.push_back(static_cast<CCmdError*>(m.get())->GetErrorMessage(text).Str());
            }
            else if (m->GetType() == MSGTYPE_END)
            {
                out.ended = true;
                // Messages after the end stay queued for TearDown or a later Consume.
                break;
            }
        }
        return out;
    }

    // Threads gone within the limit; they are then joined and forgotten.
    bool ThreadsEndWithin(std::chrono::milliseconds limit)
    {
        const auto until = Clock::now() + limit;
        // Polls IsReaderBusy every millisecond and answers false once the deadline passes with the
        // reader still busy.
        while (scanner->IsReaderBusy())
        {
            if (Clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int Count(BYTE opcode, int byte2 = -1) const
    {
        int n = 0;
        // Counts recorded commands whose first byte is the opcode and, when byte2 is non-negative,
        // whose third byte equals it; Count(0x28, 0x80) counts only reads with 0x80 there, and
        // records with no command bytes never count.
        for (const SimRecord& r : Records())
            n += !r.cdb.empty() && r.cdb[0] == opcode && (byte2 < 0 || r.cdb[2] == byte2);
        return n;
    }
};

// Asks the reader for the next page.
class NextPage : public CMessage
{
public:
    // Queued on the command list between two starts to ask for a second page.
    int GetType() const override { return MSGTYPE_NEXTPAGE; }
};

// Collects each text handed to the scan message proc while RecordShown is installed; tests clear
// it before use.
std::vector<std::string> g_shown;
// The second argument is ignored; only the text is compared.
void RecordShown(LPCSTR text, LPCSTR) { g_shown.push_back(text); }

int BytesPerLine(const PageFormat& f)
{
    // One channel's line bits, doubled for duplex, are rounded up to a multiple of 16, then
    // multiplied by channels and divided by 8: 1701 pixels, 12 bits, 3 channels, duplex gives
    // 40824 bits, rounded to 40832, times 3 is 122496, over 8 is 15312 bytes.
    return f.channels * ((((f.duplex ? 2 : 1) * f.bits * f.pixels) + 15) & ~15) / 8;
}
} // namespace

TEST_F(ScanPipelineTest, OnePageEndsInsideABlockAndLosesNoLine)
{
    // 5104 bytes a line: neither the 1 MiB blocks nor the page end fall on a line boundary.
    const PageFormat f{2552, 300, 8, 1, TRUE, 300};
    Request(f);
    scanner->m_CommandList.Put(new CMessageStart);
    scanner->m_CommandList.Put(new CMessageEnd);
    // The requests are queued before the threads start, so start and end are already there when
    // the reader first looks.
    scanner->StartReaderThreads();
    Outcome out = Consume();
    ASSERT_TRUE(out.ended);
    EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
    EXPECT_TRUE(out.errors.empty());

    EXPECT_EQ(out.Lines(), f.lines);
    ASSERT_FALSE(out.images.empty());
    // A duplex page's width is twice the requested pixels.
    EXPECT_EQ(out.images[0]->GetWidth(), 2 * f.pixels);
    EXPECT_EQ(out.images[0]->GetBytesPerLine(), BytesPerLine(f));
    const std::vector<BYTE> bytes = out.Bytes();
    EXPECT_EQ(bytes.size(), size_t(BytesPerLine(f)) * f.lines);

    // The format is announced once before the first image, then the page end and the end follow.
    const std::pair<int, int> bitsFirst{8, 8}, lineBytes{10, BytesPerLine(f)};
    ASSERT_GE(out.longs.size(), 2u);
    EXPECT_EQ(out.longs[out.longs.size() - 2], bitsFirst);
    EXPECT_EQ(out.longs.back(), lineBytes);
    ASSERT_GE(out.types.size(), 2u);
    // The last type is the end, so the page end must be the one just before it.
    EXPECT_EQ(out.types[out.types.size() - 2], MSGTYPE_PAGEEND);

    // Set up once: page 0x32, both windows, SCAN, the reads, then the status read.
    EXPECT_EQ(Count(0xD6), 1);
    EXPECT_EQ(Count(0x24), 2);
    EXPECT_EQ(Count(0x1B), 1);
    // 5104 × 300 = 1,531,200 bytes is more than one 1 MiB block, so two data reads; the read with
    // 0x80 is the status read.
    EXPECT_EQ(Count(0x28, 0x00), 2);
    EXPECT_EQ(Count(0x28, 0x80), 1);
}

TEST_F(ScanPipelineTest, AnEndBeforeAnyStartEndsTheStreamWithoutTouchingTheUnit)
{
    // Code 8 carries the bits per sample, checked below on the scanner.
    scanner->m_CommandList.Put(new CMessageLong(8, 12));
    scanner->m_CommandList.Put(new CMessageEnd);
    scanner->StartReaderThreads();
    Outcome out = Consume(std::chrono::seconds(5));
    EXPECT_TRUE(out.ended);
    EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
    EXPECT_TRUE(out.images.empty());
    EXPECT_EQ(out.types, (std::vector<int>{MSGTYPE_END}));
    EXPECT_EQ(scanner->wBitsPerSample, 12); // the request's settings were applied on the way
    // Records were cleared at open, so empty means the unit got no command at all.
    EXPECT_TRUE(Records().empty());
}

TEST_F(ScanPipelineTest, ADeviceErrorReachesTheConsumerFollowedByTheEnd)
{
    const PageFormat f{2552, 300, 8, 1, TRUE, 300};
    Request(f);
    scanner->m_CommandList.Put(new CMessageStart);
    scanner->m_CommandList.Put(new CMessageEnd);
    // Only the first 0x28 command fails with this sense, so no page data reaches the builder.
    device->FailNext(0x28, 1, SimSense{3, 0x80, 0x00}, 0x00); // a jam at the first read
    scanner->StartReaderThreads();
    Outcome out = Consume();
    ASSERT_TRUE(out.ended);
    EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
    ASSERT_EQ(out.errors.size(), 1u);
    ASSERT_GE(out.types.size(), 2u);
    // The error is the last message before the end.
    EXPECT_EQ(out.types[out.types.size() - 2], MSGTYPE_ERROR);
    EXPECT_EQ(out.Lines(), 0);
}

TEST_F(ScanPipelineTest, TheStopFlagEndsTheWaitForRequestsOnEveryPath)
{
    struct Case
    {
        const char* where;
        bool start;
    } cases[] = {{"before a start", false}, {"after a page", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        // The previous case left the flag set; clearing it lets this case's reader run and wait.
        scanner->SetStopFlag(FALSE);
        if (c.start)
        {
            Request({2552, 64, 8, 1, FALSE, 300});
            scanner->m_CommandList.Put(new CMessageStart);
        }
        scanner->StartReaderThreads();
        if (c.start)
        {
            // The page arrives; then the reader waits for a next-page or end request.
            const auto until = Clock::now() + std::chrono::seconds(5);
            // A 0x28 with 0x80 in its third byte is the status read that follows the page data.
            while (Count(0x28, 0x80) == 0 && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Gives the reader time to reach its wait, so the busy check below tests a real wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_TRUE(scanner->IsReaderBusy()) << "nothing has asked the reader to end yet";

        const auto asked = Clock::now();
        // Only the flag changes and no end message is queued, so the end must come from the stop.
        scanner->SetStopFlag(TRUE);
        Outcome out = Consume(std::chrono::seconds(5));
        EXPECT_TRUE(out.ended);
        EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
        // The stop must be noticed within half a second, well inside Consume's limit.
        EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500));
        EXPECT_EQ(out.Lines(), c.start ? 64 : 0);
        // Leftover images and records would otherwise count in the next case.
        scanner->m_Images.RemoveAll();
        device->ClearRecords();
    }
    scanner->SetStopFlag(FALSE);
}

TEST_F(ScanPipelineTest, AStopAlreadySetReadsNoPageAndReportsNoError)
{
    // A start is queued, but the flag is up before the reader looks: no set-up, no read without a SCAN.
    Request({2552, 64, 8, 1, FALSE, 300});
    scanner->m_CommandList.Put(new CMessageStart);
    // Set before StartReaderThreads, so the reader sees it before acting on the queued start.
    scanner->SetStopFlag(TRUE);
    scanner->StartReaderThreads();
    Outcome out = Consume(std::chrono::seconds(5));
    EXPECT_TRUE(out.ended);
    EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
    EXPECT_TRUE(out.errors.empty());
    EXPECT_EQ(Count(0x28), 0);
    EXPECT_EQ(Count(0x1B), 0);
    scanner->SetStopFlag(FALSE);
}

TEST_F(ScanPipelineTest, ASlowConsumerHoldsTheReaderBackInsteadOfQueueingThePage)
{
    // About 25 blocks of page: more than the two queues and the reader may hold.
    const PageFormat f{2552, 5000, 8, 1, TRUE, 300};
    Request(f);
    scanner->m_CommandList.Put(new CMessageStart);
    scanner->m_CommandList.Put(new CMessageEnd);
    scanner->StartReaderThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int readsWhileIdle = Count(0x28, 0x00);
    // While nothing consumes, the reads must stay within both queue depths plus three, far fewer
    // than the 25 blocks of 5104 × 5000 = 25,520,000 bytes.
    EXPECT_LE(readsWhileIdle, CScanner::RAW_DATA_DEPTH + CScanner::IMAGES_DEPTH + 3);

    Outcome out = Consume();
    ASSERT_TRUE(out.ended);
    EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
    EXPECT_EQ(out.Lines(), f.lines);
}

TEST_F(ScanPipelineTest, WaitingForTheThreadsReleasesABuilderThatNobodyReads)
{
    const PageFormat f{2552, 5000, 8, 1, TRUE, 300};
    Request(f);
    scanner->m_CommandList.Put(new CMessageStart);
    scanner->m_CommandList.Put(new CMessageEnd);
    scanner->StartReaderThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<bool> done{false};
    // The wait runs on another thread, so a hang shows as a failed expectation instead of blocking
    // the test.
    std::thread waiter([&] {
        scanner->WaitReaderThreads();
        done = true;
    });
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(done) << "the wait hung on a full images queue";
    if (!done)
        Consume(); // frees the builder, so the waiter can be joined
    waiter.join();
    // Once the wait returns, the reader must report idle.
    EXPECT_FALSE(scanner->IsReaderBusy());
}

namespace
{
// The unit's own bytes for a page, read block by block without the pipeline.
std::vector<BYTE> ReadDirect(CScannerZelto& s, const PageFormat& f, int mode)
{
    // Sets on the scanner the same values the pipeline's settings carry, then defines the mode and
    // both windows before the scan.
    s.SetResolution(WORD(f.resolution));
    s.SetPixelsPerLine(f.pixels);
    s.SetLineCount(f.lines);
    s.nXOffset = s.nYOffset = 0;
    s.wBitsPerSample = WORD(f.bits);
    s.wChannels = WORD(f.channels);
    s.nComposition = f.channels == 3 ? 5 : 2;
    s.bDuplex = f.duplex;
    s.nScanMode = mode;
    s.DefineScanMode();
    s.SetWindow(0, nullptr);
    s.SetWindow(1, nullptr);
    s.Scan(f.duplex, mode);
    std::vector<BYTE> all;
    // Reads 1 MiB blocks until the unit reports the end of data; at least one read is made, and
    // each block adds only its GetSize bytes.
    do
    {
        CMsgBuffer block(1 << 20);
        s.ReadImageData(block);
        all.insert(all.end(), block.GetData(), block.GetData() + block.GetSize());
    } while (!s.IsEndOfData());
    return all;
}
} // namespace

TEST_F(ScanPipelineTest, EveryLineLayoutComesOutAsTheUnitSentIt)
{
    // Gray and colour, 8 and 12 bits, simplex and duplex; page ends and block ends off line boundaries.
    const PageFormat cases[] = {
        {2552, 450, 8, 1, FALSE, 300}, {2552, 230, 8, 1, TRUE, 300},  {1701, 70, 12, 3, TRUE, 200},
        {5104, 37, 8, 3, TRUE, 600},   {5104, 140, 12, 1, FALSE, 600}, {2552, 50, 12, 3, FALSE, 300},
    };
    for (const PageFormat& f : cases)
    {
        SCOPED_TRACE(testing::Message() << f.resolution << " dpi, " << f.channels << "x" << f.bits
                                        << (f.duplex ? " duplex" : " simplex"));
        // The reference bytes come from a direct read before the pipeline scans the same page.
        const std::vector<BYTE> sent = ReadDirect(*scanner, f, 254);
        ASSERT_EQ(sent.size(), size_t(BytesPerLine(f)) * f.lines);

        Request(f);
        scanner->m_CommandList.Put(new CMessageStart);
        scanner->m_CommandList.Put(new CMessageEnd);
        scanner->StartReaderThreads();
        Outcome out = Consume();
        ASSERT_TRUE(out.ended);
        EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
        EXPECT_TRUE(out.errors.empty());
        EXPECT_EQ(out.Lines(), f.lines);
        ASSERT_FALSE(out.images.empty());
        EXPECT_EQ(out.images[0]->GetBitsPerSample(), f.bits);
        EXPECT_EQ(out.images[0]->GetSamplesPerPixel(), f.channels);
        // The pipeline must pass the unit's bytes through unchanged.
        EXPECT_TRUE(out.Bytes() == sent) << "the pipeline changed the unit's bytes";
    }
}

TEST_F(ScanPipelineTest, AJamInTheMiddleOfAPageEndsTheStreamWithTheError)
{
    SimPaperOf(*device).AddSheets(SimSheet::White());
    // The second read jams; 5104 × 1000 = 5,104,000 bytes is about five 1 MiB blocks, so the page
    // is cut after the first.
    SimFaultsOf(*device).jamAtRead = 2;
    const PageFormat f{2552, 1000, 8, 1, TRUE, 300}; // about five blocks
    Request(f, 0);
    scanner->m_CommandList.Put(new CMessageStart);
    scanner->m_CommandList.Put(new CMessageEnd);
    scanner->StartReaderThreads();
    Outcome out = Consume();
    ASSERT_TRUE(out.ended);
    EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
    ASSERT_EQ(out.errors.size(), 1u);
    ASSERT_GE(out.types.size(), 2u);
    EXPECT_EQ(out.types[out.types.size() - 2], MSGTYPE_ERROR);
    // The lines of the first block came before the error; no page end claims the page complete.
    EXPECT_GT(out.Lines(), 0);
    EXPECT_LT(out.Lines(), f.lines);
    EXPECT_EQ(std::count(out.types.begin(), out.types.end(), MSGTYPE_PAGEEND), 0);
}

TEST_F(ScanPipelineTest, ACutLineAtAPageEndIsReportedAndDoesNotShiftTheNextPage)
{
    const PageFormat f{2552, 120, 8, 1, TRUE, 300};
    // The page as the unit sends it, read before the fault is set.
    const std::vector<BYTE> whole = ReadDirect(*scanner, f, 254);
    // With this fault, each page's data carries a 1000-byte remainder that is shown once per page,
    // as checked below.
    SimFaultsOf(*device).partialLineBytes = 1000;
    g_shown.clear();
    // Routes the scan messages into g_shown until it is reset to null after Consume.
    SetScanMessageProc(&RecordShown);

    Request(f);
    scanner->m_CommandList.Put(new CMessageStart);
    // NextPage between the two starts asks for a second page of the same format.
    scanner->m_CommandList.Put(new NextPage);
    scanner->m_CommandList.Put(new CMessageStart);
    scanner->m_CommandList.Put(new CMessageEnd);
    scanner->StartReaderThreads();
    Outcome out = Consume();
    SetScanMessageProc(nullptr);
    ASSERT_TRUE(out.ended);
    EXPECT_TRUE(ThreadsEndWithin(std::chrono::seconds(2)));
    EXPECT_EQ(g_shown, (std::vector<std::string>{"pData->GetSize() = 1000", "pData->GetSize() = 1000"}));
    EXPECT_EQ(std::count(out.types.begin(), out.types.end(), MSGTYPE_PAGEEND), 2);
    ASSERT_EQ(out.Lines(), 2 * f.lines);
    std::vector<BYTE> both = whole;
    both.insert(both.end(), whole.begin(), whole.end());
    // The uncut page twice: the remainder must neither become a line nor shift the start of the
    // second page.
    EXPECT_TRUE(out.Bytes() == both) << "each page starts on its own first line";
}
