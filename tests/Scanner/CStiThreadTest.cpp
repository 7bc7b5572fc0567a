/*
 * Tests how CStiThread starts and stops its worker thread and how it answers requests. Start can
 * be called again and keeps the same thread id. Call hands a typed request to the worker and gets
 * E_FAIL when the request needs an instance or device that does not exist, when the type is
 * unknown, or when no thread serves it. Stop must return within five seconds, even after the
 * worker's loop was ended from outside. After Stop, IsRunning is false and the thread id is 0.
 */
#include <chrono>

#include "CStiThread.h"
#include "TransportFixture.h"
#include "Windows.h"

namespace
{
class StiThreadTest : public TransportTest
{
};

// Builds a request with only its type set, so the cases below differ by type alone.
HRESULT CallType(CStiThread& t, int type)
{
    tagSTIREQUEST r = {type, NULL, {}};
    return t.Call(&r);
}
} // namespace

TEST_F(StiThreadTest, StartsOnceAndStopsWhenIdle)
{
    CStiThread t;
    ASSERT_TRUE(t.Start());
    DWORD id = t.GetThreadId();
    ASSERT_TRUE(t.Start());
    EXPECT_EQ(t.GetThreadId(), id);
    // Requests that need an instance or a device fail without one; unknown types fail.
    for (int type : {int(STIREQ_RELEASE_INSTANCE), int(STIREQ_GET_DEVICE_LIST), int(STIREQ_REFRESH_BUS),
                     int(STIREQ_LOCK), int(STIREQ_ESCAPE), 15})
        EXPECT_EQ(CallType(t, type), E_FAIL) << type;
    EXPECT_EQ(CallType(t, STIREQ_CREATE_INSTANCE), S_OK);
    EXPECT_NE(t.GetStillImage(), nullptr);
    EXPECT_EQ(CallType(t, STIREQ_RELEASE_INSTANCE), S_OK);
    auto start = std::chrono::steady_clock::now();
    t.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetThreadId(), 0u);
}

TEST_F(StiThreadTest, StopAfterTheWorkerLeftItsLoop)
{
    SxhSetTimeScaleForTest(0.01);
    CStiThread t;
    ASSERT_TRUE(t.Start());
    // Someone else ends the loop: the queue may refuse the quit, and Stop must still come back.
    ASSERT_TRUE(PostThreadMessageA(t.GetThreadId(), WM_STI_QUIT, 0, 0));
    // Posting fails once the worker's queue is gone, so this waits up to 200 tries of 100 ms for
    // the thread to exit.
    for (int i = 0; i < 200 && PostThreadMessageA(t.GetThreadId(), WM_NULL, 0, 0); ++i)
        Sleep(100);
    EXPECT_EQ(CallType(t, STIREQ_CREATE_INSTANCE), E_FAIL) << "a request nobody serves answers E_FAIL";
    auto start = std::chrono::steady_clock::now();
    t.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(t.IsRunning());
}

TEST_F(StiThreadTest, CallWithoutAThreadAnswersAtOnce)
{
    CStiThread t;
    EXPECT_EQ(CallType(t, STIREQ_CREATE_INSTANCE), E_FAIL);
    t.Stop();
    // With the module removed, Start must fail and leave no thread running.
    SxhRemoveModuleForTest("sti.dll");
    EXPECT_FALSE(t.Start());
    EXPECT_FALSE(t.IsRunning());
}
