/*
 * Tests the scanner's message types and the queue that carries them between threads. Messages are
 * heap objects passed by pointer; a queue built with TRUE deletes what is left at destruction,
 * while RemoveAll and SkipUntilType delete what they drop either way. Data blocks (type 5,
 * CMsgBuffer) are counted and joined by GetDataSize, ReadData and ReadAllData, and they are what a
 * depth limit holds back. Waiting and stoppable Gets, plus a round-trip timing check, cover the
 * cross-thread wakeups.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "CCmdError.h"
#include "CMessageEnd.h"
#include "CMessageLong.h"
#include "CMessagePageEnd.h"
#include "CMessagePageStart.h"
#include "CMessageQueue.h"
#include "CMessageStart.h"
#include "CMessageString.h"
#include "CMsgBuffer.h"

namespace
{
// Counts its deletions, so a test sees who freed what.
class Tracked : public CMessage
{
public:
    // Reports whatever type it is given, so a test can queue it as any kind of message, and bumps
    // the shared counter when deleted.
    Tracked(int type, int* deaths) : m_type(type), m_deaths(deaths) {}
    ~Tracked() override { ++*m_deaths; }
    int GetType() const override { return m_type; }

private:
    int m_type;
    int* m_deaths;
};

// Returns a new CMsgBuffer holding these bytes; the queue or the consumer must delete it.
CMsgBuffer* Data(std::vector<BYTE> bytes)
{
    auto* b = new CMsgBuffer;
    b->SetData(bytes.data(), int(bytes.size()));
    return b;
}

// Puts the taken message in a unique_ptr so it is freed at the end of its scope; null when the
// queue is empty and wait is FALSE.
std::unique_ptr<CMessage> Take(CMessageQueue& q, BOOL wait = FALSE)
{
    return std::unique_ptr<CMessage>(q.Get(wait));
}
} // namespace

TEST(CMessage, TypesAndPayloads)
{
    struct Case
    {
        std::unique_ptr<CMessage> msg;
        int type;
    };
    // The type numbers these cases fix: start 0, end 1, long 2, page start 8, page end 9, string
    // 11.
    Case cases[] = {
        {std::make_unique<CMessageStart>(), 0},    {std::make_unique<CMessageEnd>(), 1},
        {std::make_unique<CMessageLong>(8, 1), 2}, {std::make_unique<CMessagePageStart>(), 8},
        {std::make_unique<CMessagePageEnd>(), 9},  {std::make_unique<CMessageString>(57, "x"), 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.msg->GetType(), c.type);

    CMessageLong l(10, 15312);
    EXPECT_EQ(l.GetCode(), 10);
    EXPECT_EQ(l.GetValue(), 15312);
    CMessageString s(56, "Loading...");
    const CMessageAny& any = s;
    EXPECT_EQ(any.GetCode(), 56);
    EXPECT_EQ(s.GetText(), "Loading...");
}

TEST(CMessageQueue, FirstInFirstOutAndEmptyAnswersNull)
{
    CMessageQueue q(TRUE);
    EXPECT_EQ(q.Get(FALSE), nullptr);
    q.Put(new CMessageLong(1, 100));
    q.PutMessage(new CMessageEnd);
    // PutString wraps the text as a type-11 string message with code 56, as the reads below show.
    q.PutString("Writing flash");
    q.Put(NULL); // refused: it would look like an empty queue to the consumer
    EXPECT_EQ(q.GetCount(), 3);

    auto m = Take(q);
    ASSERT_EQ(m->GetType(), 2);
    EXPECT_EQ(static_cast<CMessageLong*>(m.get())->GetValue(), 100);
    EXPECT_EQ(Take(q)->GetType(), 1);
    m = Take(q);
    ASSERT_EQ(m->GetType(), 11);
    auto* s = static_cast<CMessageString*>(m.get());
    EXPECT_EQ(s->GetCode(), 56);
    EXPECT_EQ(s->GetText(), "Writing flash");
    EXPECT_EQ(q.Get(FALSE), nullptr);
}

TEST(CMessageQueue, WaitingGetReturnsWhenAnotherThreadPuts)
{
    CMessageQueue q(TRUE);
    std::thread producer(
        [&q]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            q.Put(new CMessagePageEnd);
        });
    auto m = Take(q, TRUE);
    producer.join();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetType(), 9);
}

TEST(CMessageQueue, OwningQueueDeletesLeftoversAndNonOwningDoesNot)
{
    int deaths = 0;
    {
        CMessageQueue owning(TRUE);
        owning.RemoveAll(); // empty: returns at once
        owning.Put(new Tracked(0, &deaths));
        owning.Put(new Tracked(1, &deaths));
    }
    EXPECT_EQ(deaths, 2);

    deaths = 0;
    std::vector<std::unique_ptr<Tracked>> kept;
    kept.emplace_back(new Tracked(0, &deaths));
    kept.emplace_back(new Tracked(1, &deaths));
    {
        // A queue built with FALSE leaves deletion to the caller at destruction, so the vector
        // still owns both messages.
        CMessageQueue borrowing(FALSE);
        for (auto& t : kept)
            borrowing.Put(t.get());
    }
    EXPECT_EQ(deaths, 0);
    kept.clear();
    EXPECT_EQ(deaths, 2);

    CMessageQueue q(FALSE);
    deaths = 0;
    q.Put(new Tracked(0, &deaths));
    q.Put(new Tracked(5, &deaths));
    q.RemoveAll(); // deletes even when the queue does not own at destruction
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(q.GetCount(), 0);
}

TEST(CMessageQueue, SkipUntilTypeDeletesThroughTheMatchAndKeepsTheRest)
{
    int deaths = 0;
    CMessageQueue q(TRUE);
    q.Put(new Tracked(5, &deaths));
    q.Put(new Tracked(2, &deaths));
    q.Put(new Tracked(9, &deaths));
    q.Put(new Tracked(9, &deaths));
    // Deletes the 5, the 2 and the first 9, leaving the second 9 queued.
    q.SkipUntilType(9);
    EXPECT_EQ(deaths, 3);
    ASSERT_EQ(q.GetCount(), 1);
    EXPECT_EQ(Take(q)->GetType(), 9);
}

TEST(CMessageQueue, DataSizeCountsOnlyDataMessages)
{
    CMessageQueue q(TRUE);
    q.Put(Data({1, 2, 3}));
    const BYTE sense[14] = {0x70, 0, 3};
    q.Put(new CCmdError(sense, 14)); // 80 bytes, but an error, not data
    q.Put(new CMessageLong(4, 7));
    q.Put(Data({4, 5}));
    // Only data messages count: 3 + 2 = 5 bytes.
    EXPECT_EQ(q.GetDataSize(), 5);
    // The long with value 7 sits at index 2, counting from 0, so 7 gives 2; no long has the value
    // 4, although one has code 4, so 4 gives -1.
    EXPECT_EQ(q.FindLongValue(7), 2);
    EXPECT_EQ(q.FindLongValue(4), -1);
}

TEST(CMessageQueue, ReadAllDataJoinsBlocksAndDeletesWhatItTakes)
{
    int deaths = 0;
    CMessageQueue q(TRUE);
    q.Put(Data({1, 2, 3}));
    q.Put(new Tracked(2, &deaths)); // a settings message between the blocks
    q.Put(Data({4, 5}));
    q.Put(new Tracked(1, &deaths)); // after the last block: not taken
    CByteArray out;
    // Joins both blocks and deletes them along with the settings message between them, stopping
    // after the last block, so one Tracked dies and the other stays queued.
    EXPECT_TRUE(q.ReadAllData(out));
    EXPECT_EQ(out.Vector(), (std::vector<BYTE>{1, 2, 3, 4, 5}));
    EXPECT_EQ(deaths, 1);
    ASSERT_EQ(q.GetCount(), 1);
    EXPECT_EQ(Take(q)->GetType(), 1);

    CByteArray none;
    none.SetSize(3);
    // With no data queued it still succeeds and empties the output array.
    EXPECT_TRUE(q.ReadAllData(none));
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(CMessageQueue, ReadDataCopiesAtMostSizeButConsumesEveryBlock)
{
    CMessageQueue q(TRUE);
    q.Put(Data({1, 2, 3}));
    q.Put(Data({4, 5, 6}));
    BYTE out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // Only 1 2 3 and then the 4 of the second block fit the 4-byte room, yet both blocks leave the
    // queue.
    EXPECT_TRUE(q.ReadData(out, 4));
    EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(q.GetCount(), 0);

    q.Put(Data({7}));
    // Only as many bytes as the block holds are written, so out[1] keeps the 2 from the earlier
    // read.
    EXPECT_TRUE(q.ReadData(out, 8));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 2);
}

TEST(CMessageQueue, OneProducerOneConsumerLoseNothingAndKeepOrder)
{
    // Every thousandth message is a two-byte data block carrying the index and the rest are longs
    // whose value is the index, so the consumer checks order by counting.
    const int kCount = 300000;
    CMessageQueue q(TRUE);
    std::thread producer(
        [&q]
        {
            for (int i = 0; i < kCount; ++i)
            {
                if (i % 1000 == 999)
                    q.Put(Data({BYTE(i), BYTE(i >> 8)}));
                else
                    q.Put(new CMessageLong(i & 0x3F, i));
            }
            q.Put(new CMessageEnd);
        });
    int expected = 0;
    bool inOrder = true;
    for (;;)
    {
        std::unique_ptr<CMessage> m(q.Get(TRUE));
        // Type 1, the end message the producer sends last, ends the loop.
        if (m->GetType() == 1)
            break;
        if (m->GetType() == 2)
            inOrder = inOrder && static_cast<CMessageLong*>(m.get())->GetValue() == expected;
        else
        {
            const auto* b = static_cast<CMsgBuffer*>(m.get());
            inOrder = inOrder && b->GetByte(0) == BYTE(expected) && b->GetByte(1) == BYTE(expected >> 8);
        }
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, kCount);
    EXPECT_EQ(q.GetCount(), 0);
}

namespace
{
// Runs f on a thread and tells whether it finished within ms; a hung call fails, not hangs, the test.
template <class F> bool FinishesWithin(std::thread& t, std::atomic<bool>& done, int ms, F f)
{
    // f is copied into the thread, which sets done when f returns; the caller polls every 2 ms for
    // up to ms and must still join the thread.
    t = std::thread(
        [&done, f]
        {
            f();
            done = true;
        });
    for (int waited = 0; waited < ms && !done; waited += 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done;
}
} // namespace

TEST(CMessageQueue, DepthLimitHoldsTheProducerBackUntilTheConsumerTakesABlock)
{
    CMessageQueue q(TRUE);
    q.SetDepthLimit(2);
    q.Put(Data({1}));
    q.Put(Data({2}));
    q.Put(new CMessageLong(4, 1)); // settings and markers are never held back
    q.Put(new CMessagePageEnd);

    std::atomic<bool> done{false};
    std::thread producer;
    // A third data block is over the limit of 2, so this Put blocks while four messages sit in the
    // queue.
    EXPECT_FALSE(FinishesWithin(producer, done, 60, [&q] { q.Put(Data({3})); }));
    EXPECT_EQ(q.GetCount(), 4);

    // Taking a data block off frees room and lets the waiting Put finish.
    auto first = Take(q);
    ASSERT_EQ(first->GetType(), 5);
    for (int i = 0; i < 1000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(done);
    producer.join();

    // Order is kept across the wait: the held block comes after what was queued before it.
    const int expected[] = {5, 2, 9, 5};
    for (int type : expected)
        EXPECT_EQ(Take(q)->GetType(), type);
}

TEST(CMessageQueue, LiftingTheLimitReleasesAWaitingProducer)
{
    CMessageQueue q(TRUE);
    q.SetDepthLimit(1);
    q.Put(Data({1}));
    std::atomic<bool> done{false};
    std::thread producer;
    EXPECT_FALSE(FinishesWithin(producer, done, 40, [&q] { q.Put(Data({2})); }));
    // A limit of 0 lifts the limit and must wake the blocked Put.
    q.SetDepthLimit(0);
    for (int i = 0; i < 1000 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(done);
    producer.join();
    EXPECT_EQ(q.GetDataSize(), 2);
}

TEST(CMessageQueue, StoppableGetEndsOnTheFlagAndThenTakesNothing)
{
    CMessageQueue q(TRUE);
    int stop = 0;
    q.Put(new CMessageStart);
    EXPECT_EQ(Take(q, FALSE)->GetType(), 0);

    q.Put(new CMessageEnd);
    std::unique_ptr<CMessage> m(q.GetUnlessStopped(stop));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetType(), 1);

    std::atomic<bool> done{false};
    std::thread waiter;
    // A non-null starting value, so the null check below shows the call really returned null.
    CMessage* got = reinterpret_cast<CMessage*>(1);
    EXPECT_FALSE(FinishesWithin(waiter, done, 40, [&] { got = q.GetUnlessStopped(stop); }));
    // Stored atomically because the waiter reads it on another thread; WakeWaiters makes the
    // blocked Get check it again.
    std::atomic_ref<int>(stop).store(1);
    q.WakeWaiters();
    const auto asked = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - asked < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done);
    waiter.join();
    EXPECT_EQ(got, nullptr);
    // Once stopped, a queued request is left where it is.
    q.Put(new CMessagePageEnd);
    EXPECT_EQ(q.GetUnlessStopped(stop), nullptr);
    EXPECT_EQ(q.GetCount(), 1);
}

TEST(CMessageQueue, AnIdleConsumerWakesAtOnceAndARoundTripIsFast)
{
    // Two queues played back and forth: with a 1 ms poll each hop costs about a millisecond.
    CMessageQueue there(TRUE), back(TRUE);
    const int kTrips = 200;
    std::thread echo(
        [&]
        {
            // Each message moves from there to back undeleted, so the main loop frees it.
            for (int i = 0; i < kTrips; ++i)
                back.Put(there.Get(TRUE));
        });
    std::vector<std::chrono::steady_clock::duration> trips;
    for (int i = 0; i < kTrips; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        there.Put(new CMessageLong(2, i));
        std::unique_ptr<CMessage> m(back.Get(TRUE));
        trips.push_back(std::chrono::steady_clock::now() - start);
        ASSERT_EQ(static_cast<CMessageLong*>(m.get())->GetValue(), i);
    }
    echo.join();
    // The median, so a busy machine's stray delays do not count.
    std::nth_element(trips.begin(), trips.begin() + kTrips / 2, trips.end());
    const auto perTrip = trips[kTrips / 2];
    // Half a millisecond at the median; a consumer that only woke on a 1 ms poll would miss it.
    EXPECT_LT(perTrip, std::chrono::microseconds(500));
}
