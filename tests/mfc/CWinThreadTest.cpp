/*
 * Tests AfxBeginThread, the CWinThread it returns, and CCriticalSection. Each worker gets its data
 * through the LPVOID argument and returns a UINT that becomes the thread's exit code. With
 * m_bAutoDelete set, the object deletes itself when the worker returns, so tests that wait
 * afterwards use a duplicated handle taken while the object still exists. Otherwise the test
 * clears m_bAutoDelete before resuming and deletes the object itself.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Afx.h"

namespace
{
struct Job
{
    // Atomic because the worker writes it while the test thread reads it.
    std::atomic<bool> ran{false};
    // RunJob returns this, so it can be matched against the thread's exit code.
    UINT result = 0;
};

UINT RunJob(LPVOID p)
{
    Job* job = static_cast<Job*>(p);
    job->ran = true;
    return job->result;
}

// Gives the caller its own handle that outlives a self-deleting thread object. The caller must
// close it.
HANDLE Duplicate(HANDLE h)
{
    HANDLE dup = NULL;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    return dup;
}
} // namespace

TEST(AfxBeginThread, SuspendedRunsOnlyAfterResumeAndItsDuplicateSignals)
{
    Job job;
    job.result = 42;
    CWinThread* thread = AfxBeginThread(RunJob, &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->m_bAutoDelete);
    EXPECT_NE(thread->m_nThreadID, 0u);
    // Duplicated before ResumeThread: once the thread is resumed, the object may delete itself at
    // any moment.
    HANDLE dup = Duplicate(thread->m_hThread);

    // 100 ms without the thread ending, and ran still false, show that CREATE_SUSPENDED held the
    // worker back.
    EXPECT_EQ(WaitForSingleObject(dup, 100), WAIT_TIMEOUT);
    EXPECT_FALSE(job.ran) << "a suspended thread must not run";

    thread->ResumeThread(); // the object deletes itself when RunJob returns
    ASSERT_EQ(WaitForSingleObject(dup, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(job.ran);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(dup, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(dup));
}

TEST(AfxBeginThread, WithoutAutoDeleteTheOwnerWaitsAndDeletes)
{
    Job job;
    job.result = 7;
    CWinThread* thread = AfxBeginThread(RunJob, &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    // Cleared before resuming. Once the worker runs, the object could delete itself before the
    // flag is read.
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    // Starting at STILL_ACTIVE means a failed query cannot pass for exit code 7.
    DWORD code = STILL_ACTIVE;
    // The CWinThread itself is passed where a HANDLE is expected, through its conversion.
    EXPECT_TRUE(GetExitCodeThread(*thread, &code));
    EXPECT_EQ(code, 7u);
    delete thread;
}

namespace
{
struct Gate
{
    HANDLE started;
    HANDLE release;
};

UINT WaitAtGate(LPVOID p)
{
    Gate* gate = static_cast<Gate*>(p);
    SetEvent(gate->started);
    WaitForSingleObject(gate->release, INFINITE);
    return 3;
}
} // namespace

TEST(AfxBeginThread, StartsAtOnceWithoutCreateSuspended)
{
    // Two manual-reset events, both unsignalled. started tells the test the worker is running, and
    // release lets it return.
    Gate gate{CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL)};
    CWinThread* thread = AfxBeginThread(WaitAtGate, &gate);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(gate.started, 5000), WAIT_OBJECT_0) << "no ResumeThread needed";
    HANDLE dup = Duplicate(thread->m_hThread); // safe: the thread is held at the gate
    SetEvent(gate.release);
    ASSERT_EQ(WaitForSingleObject(dup, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(dup, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(dup);
    CloseHandle(gate.started);
    CloseHandle(gate.release);
}

namespace
{
struct Contender
{
    CCriticalSection* lock;
    std::atomic<bool> got{false};
};

UINT TakeLock(LPVOID p)
{
    Contender* c = static_cast<Contender*>(p);
    c->lock->Lock();
    c->got = true;
    c->lock->Unlock();
    return 0;
}
} // namespace

TEST(CCriticalSection, ReentrantForTheOwnerExclusiveForOthers)
{
    CCriticalSection cs;
    // The same lock is reached through its base class too. Both paths count as the one owning
    // thread.
    CSyncObject& sync = cs;
    ASSERT_TRUE(cs.Lock());
    ASSERT_TRUE(sync.Lock(INFINITE)) << "the owner may take it again";

    Contender c{&cs};
    CWinThread* thread = AfxBeginThread(TakeLock, &c, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    // The worker is blocked in Lock, so its thread cannot end within 100 ms.
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 100), WAIT_TIMEOUT);
    EXPECT_FALSE(c.got);

    cs.Unlock();
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 100), WAIT_TIMEOUT) << "still held once";
    EXPECT_FALSE(c.got);
    // The second Unlock balances the two Locks. Only now can the worker take the section and
    // finish.
    sync.Unlock();
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(c.got);
    delete thread;
}
