/*
 * Tests the thread, synchronisation, time and message-queue calls against Win32 results.
 * SxhSetTimeScaleForTest shrinks every wait and sleep, and ScaledTime restores real time. Events
 * are checked with real blocked threads built from Waiter and WaitOnEvent. Threads, critical
 * sections, interlocked calls and mutexes are checked directly, including a named mutex held by a
 * forked process. QueueLog and MessageWorker run a thread message loop that records requests and
 * the quit code. WaitUntil polls a condition for up to five seconds, so a result depends on the
 * other threads rather than on a fixed sleep.
 */
#include "WinMessages.h"
#include "WinModule.h"
#include "WinThread.h"
#include "WinTime.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Scales every duration for one test and puts the real clock back afterwards.
class ScaledTime
{
public:
    explicit ScaledTime(double scale) { SxhSetTimeScaleForTest(scale); }
    // Restoring scale 1.0 in the destructor puts real time back even when a failed ASSERT leaves
    // the test early.
    ~ScaledTime() { SxhSetTimeScaleForTest(1.0); }
};

// Shared by all threads of one round: the event they block on, and a counter each thread
// increments after its wait returns.
struct Waiter
{
    HANDLE event;
    std::atomic<int>* woken;
};

DWORD WINAPI WaitOnEvent(LPVOID parameter)
{
    auto* waiter = static_cast<Waiter*>(parameter);
    const DWORD result = WaitForSingleObject(waiter->event, INFINITE);
    ++*waiter->woken;
    return result;
}

// The condition is checked once more after the loop, so the result reflects the condition itself
// rather than which bound ended the loop; false means five seconds passed without it holding.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!condition() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

TEST(TimeTest, WaitsAndSleepsAreScaledAndTheTickCountStaysLogical)
{
    ScaledTime scale(0.01);
    // With scale 0.01, 12000 ms becomes 120 ms; INFINITE passes through unchanged, and 1 ms stays
    // 1 instead of rounding down to 0.
    EXPECT_EQ(120u, SxhScaledMs(12000));
    EXPECT_EQ(INFINITE, SxhScaledMs(INFINITE));
    EXPECT_EQ(1u, SxhScaledMs(1));

    HANDLE event = CreateEventA(NULL, TRUE, FALSE, NULL);
    const DWORD ticks = GetTickCount();
    const auto start = Clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 12000));
    const auto real = Clock::now() - start;
    EXPECT_GE(real, std::chrono::milliseconds(110));
    EXPECT_LT(real, std::chrono::seconds(3));
    // The tick count advances by logical time: the roughly 120 ms real wait counts as about 12000
    // ticks, so at least 11000 are expected.
    EXPECT_GE(GetTickCount() - ticks, 11000u);

    const auto sleepStart = Clock::now();
    // 5000 ms scaled by 0.01 is about 50 ms of real time.
    Sleep(5000);
    EXPECT_LT(Clock::now() - sleepStart, std::chrono::seconds(2));
    CloseHandle(event);
}

TEST(TimeTest, BadScaleMeansOne)
{
    // A zero scale and a negative scale must both read back as 1.0.
    for (double bad : {0.0, -2.0})
    {
        SxhSetTimeScaleForTest(bad);
        EXPECT_EQ(1.0, SxhTimeScale());
    }
    SxhSetTimeScaleForTest(1.0);
}

TEST(EventTest, AutoResetWakesOneWaiterManualResetWakesAll)
{
    for (BOOL manual : {FALSE, TRUE})
    {
        std::atomic<int> woken{0};
        Waiter waiter{CreateEventA(NULL, manual, FALSE, NULL), &woken};
        HANDLE threads[3];
        for (HANDLE& thread : threads)
            thread = CreateThread(NULL, 0, WaitOnEvent, &waiter, 0, NULL);
        // Gives the three threads time to block; none may wake before SetEvent.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(0, woken.load());
        SetEvent(waiter.event);
        // Auto-reset: one SetEvent must wake exactly one thread and leave the event unsignalled,
        // so the zero wait times out; two more SetEvent calls then release the other two, one by
        // one.
        if (!manual)
        {
            EXPECT_TRUE(WaitUntil([&] { return woken.load() == 1; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(1, woken.load()) << "an auto-reset event woke more than one waiter";
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(waiter.event, 0));
            SetEvent(waiter.event);
            EXPECT_TRUE(WaitUntil([&] { return woken.load() == 2; }));
            SetEvent(waiter.event);
        }
        // In the manual-reset round, the single SetEvent must have released all three threads, so
        // waiting for all their handles succeeds.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(3, threads, TRUE, INFINITE));
        EXPECT_EQ(3, woken.load());
        for (HANDLE thread : threads)
            CloseHandle(thread);
        CloseHandle(waiter.event);
    }
}

TEST(EventTest, WaitForMultipleObjectsAnyAndAll)
{
    HANDLE events[2] = {CreateEventA(NULL, FALSE, FALSE, NULL), CreateEventA(NULL, FALSE, FALSE, NULL)};
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, events, FALSE, 10));
    SetEvent(events[1]);
    // Only events[1] is set, so the wait-any returns index 1 and consumes it.
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, events, FALSE, 0));
    SetEvent(events[0]);
    SetEvent(events[1]);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, events, FALSE, 0)); // the lowest index first
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, events, FALSE, 0));

    SetEvent(events[0]);
    // Only events[0] is set, so the wait-all times out and must leave events[0] signalled, which
    // the following zero wait then consumes.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, events, TRUE, 10));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(events[0], 0)) << "a failed wait-all consumed a signal";
    SetEvent(events[0]);
    SetEvent(events[1]);
    // With both events set, the wait-all takes both auto-reset events, so a wait-any straight
    // after it times out.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, events, TRUE, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, events, FALSE, 0));

    // An arbitrary handle value in the array makes the whole wait fail with ERROR_INVALID_HANDLE.
    HANDLE bad[2] = {events[0], (HANDLE)(uintptr_t)0x7FFFFF00};
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, bad, FALSE, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

DWORD WINAPI SetFlag(LPVOID parameter)
{
    // Returns 17, which the tests read back as the thread's exit code.
    static_cast<std::atomic<bool>*>(parameter)->store(true);
    return 17;
}

TEST(ThreadTest, SuspendedThreadRunsOnlyAfterResumeAndItsHandleSignalsAtItsEnd)
{
    std::atomic<bool> ran{false};
    DWORD id = 0;
    HANDLE thread = CreateThread(NULL, 0, SetFlag, &ran, CREATE_SUSPENDED, &id);
    ASSERT_NE(nullptr, thread);
    EXPECT_NE(0u, id);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ran.load());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // A thread created suspended reports STILL_ACTIVE, and its handle is not yet signalled.
    EXPECT_EQ(STILL_ACTIVE, code);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 0));

    // The duplicate stays valid after the original handle is closed.
    HANDLE duplicate = NULL;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &duplicate, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    // ResumeThread returns the previous suspend count, which is 1 for a thread created suspended.
    EXPECT_EQ(1u, ResumeThread(thread));
    EXPECT_TRUE(CloseHandle(thread));
    // Closing the same handle value a second time fails.
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(duplicate, INFINITE));
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(GetExitCodeThread(duplicate, &code));
    EXPECT_EQ(17u, code);
    CloseHandle(duplicate);
}

TEST(ThreadTest, TerminatedSuspendedThreadNeverRunsItsFunction)
{
    std::atomic<bool> ran{false};
    HANDLE thread = CreateThread(NULL, 0, SetFlag, &ran, CREATE_SUSPENDED, NULL);
    // Terminating before the resume ends the thread with code DWORD(-1) and signals its handle at
    // once; the 20 ms pause lets the check catch a flag set late.
    EXPECT_TRUE(TerminateThread(thread, DWORD(-1)));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(DWORD(-1), code);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ran.load());
    CloseHandle(thread);
}

TEST(LockTest, CriticalSectionIsReentrantOnItsOwner)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // Entered twice, so another thread stays out after one Leave and gets in only after the
    // second.
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    auto othersCanEnter = [&] {
        bool entered = false;
        std::thread([&] {
            // TryEnterCriticalSection is called from a separate thread, because the owner itself
            // would always re-enter.
            entered = TryEnterCriticalSection(&section);
            if (entered)
                LeaveCriticalSection(&section);
        }).join();
        return entered;
    };
    EXPECT_FALSE(othersCanEnter());
    LeaveCriticalSection(&section);
    EXPECT_FALSE(othersCanEnter());
    LeaveCriticalSection(&section);
    EXPECT_TRUE(othersCanEnter());
    DeleteCriticalSection(&section);
}

TEST(LockTest, InterlockedOperationsLoseNoUpdate)
{
    volatile LONG counter = 0;
    volatile LONG spin = 0;
    LONG plain = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                InterlockedIncrement(&counter);
                // A spin lock built from InterlockedExchange guards plain, a non-atomic counter,
                // so 80000 there shows that the exchange gives mutual exclusion; Sleep(0) yields
                // while spinning.
                while (InterlockedExchange(&spin, 1) != 0)
                    Sleep(0);
                ++plain;
                InterlockedExchange(&spin, 0);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(80000, counter);
    EXPECT_EQ(80000, plain);
    // CompareExchange returns the old value 80000 and stores 5; ExchangeAdd returns 5 and leaves
    // 8; Decrement returns the new value 7.
    EXPECT_EQ(80000, InterlockedCompareExchange(&counter, 5, 80000));
    EXPECT_EQ(5, InterlockedExchangeAdd(&counter, 3));
    EXPECT_EQ(7, InterlockedDecrement(&counter));
}

TEST(LockTest, MutexIsOwnedRecursivelyAndAbandonedWhenItsOwnerEnds)
{
    // Created owned, so the owner's zero wait succeeds and raises its ownership count to two.
    HANDLE mutex = CreateMutexA(NULL, TRUE, NULL);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, 0));
    BOOL releasedByOther = TRUE;
    std::thread([&] {
        // Another thread can neither release the mutex nor take it while it is owned here.
        releasedByOther = ReleaseMutex(mutex);
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(mutex, 0));
    }).join();
    EXPECT_FALSE(releasedByOther);
    // Two releases undo the create and the wait; a third has nothing left to release.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));

    // The helper thread takes the mutex and ends without releasing it, so the next wait here
    // returns WAIT_ABANDONED and gains ownership.
    std::thread([&] { EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, 0)); }).join();
    EXPECT_EQ(WAIT_ABANDONED, WaitForSingleObject(mutex, 0));

    // A waiter wakes at the release, long before its time-out.
    std::atomic<bool> started{false};
    DWORD result = WAIT_FAILED;
    Clock::duration took{};
    std::thread waiter([&] {
        started = true;
        const auto start = Clock::now();
        result = WaitForSingleObject(mutex, 3000);
        took = Clock::now() - start;
        if (result == WAIT_OBJECT_0)
            ReleaseMutex(mutex);
    });
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // into its wait
    // Releases the ownership gained from the abandoned wait, which must wake the waiting thread
    // well before its 3000 ms time-out.
    EXPECT_TRUE(ReleaseMutex(mutex));
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0, result);
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "woken by the release, not by its time-out";
    CloseHandle(mutex);
}

TEST(LockTest, NamedMutexReportsAnExistingName)
{
    const char name[] = "QOZ_MUTEX_SX-H480-Morva SX-H480 test";
    HANDLE first = CreateMutexA(NULL, TRUE, name);
    ASSERT_NE(nullptr, first);
    // Before the first create, only the absence of ERROR_ALREADY_EXISTS is checked.
    EXPECT_NE((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    HANDLE second = CreateMutexA(NULL, TRUE, name);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    std::thread([&] { EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(second, 10)); }).join();
    // A single release of first is enough for another thread to take the mutex, so the owned
    // second create added no ownership.
    EXPECT_TRUE(ReleaseMutex(first));
    std::thread([&] {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second, 1000));
        ReleaseMutex(second);
    }).join();
    CloseHandle(second);
    CloseHandle(first);
}

TEST(LockTest, NamedMutexOfAnotherProcessIsTakenSoonAfterItsRelease)
{
    // Another process's release reaches a waiter here only through its polling.
    const char name[] = "QOZ_MUTEX_SX-H480-Morva SX-H480 other process";
    // held carries the child's 'y' or 'n' after its create; release is the parent's signal for the
    // child to give the mutex up.
    int held[2], release[2];
    ASSERT_EQ(0, pipe(held));
    ASSERT_EQ(0, pipe(release));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        HANDLE mine = CreateMutexA(NULL, TRUE, name);
        char c = mine ? 'y' : 'n';
        // The child reports its result, then blocks until the parent writes to release.
        if (write(held[1], &c, 1) != 1 || read(release[0], &c, 1) != 1)
            _exit(2);
        ReleaseMutex(mine);
        CloseHandle(mine);
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(1, read(held[0], &answer, 1));
    ASSERT_EQ('y', answer);
    HANDLE theirs = CreateMutexA(NULL, FALSE, name);
    ASSERT_NE(nullptr, theirs);
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    // The child still owns the mutex, so a short wait from this process times out.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(theirs, 10));

    DWORD result = WAIT_FAILED;
    Clock::duration took{};
    std::thread waiter([&] {
        const auto start = Clock::now();
        result = WaitForSingleObject(theirs, 3000);
        took = Clock::now() - start;
        if (result == WAIT_OBJECT_0)
            ReleaseMutex(theirs);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // into its wait
    EXPECT_EQ(1, write(release[1], "r", 1));
    waiter.join();
    int status = -1;
    EXPECT_EQ(child, waitpid(child, &status, 0));
    // A status of 0 means the child exited normally with code 0.
    EXPECT_EQ(0, status);
    EXPECT_EQ(WAIT_OBJECT_0, result);
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "the wait stopped looking";
    CloseHandle(theirs);
    for (int fd : {held[0], held[1], release[0], release[1]})
        close(fd);
}

struct QueueLog
{
    HANDLE ready;
    std::vector<LPARAM> requests;
    int quitCode = -1;
};

DWORD WINAPI MessageWorker(LPVOID parameter)
{
    auto* log = static_cast<QueueLog*>(parameter);
    MSG msg;
    // PeekMessageA with PM_NOREMOVE gives the thread its queue; ready is set only afterwards, so
    // posts made after waiting on ready cannot fail for lack of a queue.
    PeekMessageA(&msg, NULL, WM_USER, WM_USER, PM_NOREMOVE);
    SetEvent(log->ready);
    BOOL got;
    // GetMessageA returns 0 on WM_QUIT, ending the loop with msg.wParam holding the code given to
    // PostQuitMessage.
    while ((got = GetMessageA(&msg, NULL, 0, 0)) > 0)
    {
        if (msg.message == WM_APP + 1)
            PostQuitMessage(5);
        else if (msg.message == WM_APP + 2)
            log->requests.push_back(msg.lParam);
        else
        {
            // Any other message, such as WM_USER + 9, goes through translation and dispatch and is
            // not recorded.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    log->quitCode = int(msg.wParam);
    return 0;
}

std::atomic<int> g_dispatched{0};
// Returns the new count, which DispatchMessageA passes back to its caller.
LRESULT CountDispatch(const MSG*)
{
    return ++g_dispatched;
}

TEST(MessageQueueTest, ThreadMessagesArriveInOrderAndQuitEndsTheLoop)
{
    QueueLog log;
    log.ready = CreateEventA(NULL, TRUE, FALSE, NULL);
    DWORD id = 0;
    HANDLE thread = CreateThread(NULL, 0, MessageWorker, &log, CREATE_SUSPENDED, &id);
    EXPECT_FALSE(PostThreadMessageA(id, WM_APP + 2, 0, 1)); // no queue before the thread asks for one
    EXPECT_EQ((DWORD)ERROR_INVALID_THREAD_ID, GetLastError());
    ResumeThread(thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(log.ready, INFINITE));
    for (LPARAM i = 1; i <= 3; ++i)
        EXPECT_TRUE(PostThreadMessageA(id, WM_APP + 2, 0, i));
    // WM_USER + 9 goes to dispatch and not into requests, so requests holds only 1, 2, 3 in
    // posting order.
    EXPECT_TRUE(PostThreadMessageA(id, WM_USER + 9, 0, 0));
    EXPECT_TRUE(PostThreadMessageA(id, WM_APP + 1, 0, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    EXPECT_EQ((std::vector<LPARAM>{1, 2, 3}), log.requests);
    EXPECT_EQ(5, log.quitCode);
    EXPECT_FALSE(PostThreadMessageA(id, WM_APP + 2, 0, 4)); // the queue went with the thread
    CloseHandle(thread);
    CloseHandle(log.ready);
}

TEST(MessageQueueTest, OnlyWindowMessagesReachTheDispatcher)
{
    MSG msg{};
    msg.message = WM_TIMER;
    // An arbitrary non-null window value is enough to make this a window message.
    msg.hwnd = reinterpret_cast<HWND>(uintptr_t(0x1234));
    EXPECT_EQ(0, DispatchMessageA(&msg)); // no dispatcher: dropped
    SxhSetWindowDispatcher(CountDispatch);
    g_dispatched = 0;
    EXPECT_EQ(1, DispatchMessageA(&msg));
    // With a NULL hwnd the message is not sent to the dispatcher, so the count stays at 1.
    msg.hwnd = NULL;
    EXPECT_EQ(0, DispatchMessageA(&msg));
    EXPECT_EQ(1, g_dispatched.load());
    // Clears the dispatcher, so later code sees none installed.
    SxhSetWindowDispatcher(nullptr);

    // PM_NOREMOVE leaves the message; the filter picks by value.
    PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 7, 8));
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0));
    // The filtered peek finds WM_APP past the earlier WM_USER + 1 and leaves both messages queued,
    // so the next unfiltered removal returns WM_USER + 1 first.
    EXPECT_TRUE(PeekMessageA(&msg, NULL, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(WM_APP, msg.message);
    EXPECT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_USER + 1, msg.message);
    EXPECT_EQ(7u, msg.wParam);
    EXPECT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_APP, msg.message);
    // Both messages have been removed, so the queue is empty.
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
}

} // namespace
