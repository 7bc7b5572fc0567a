// The UI thread and its workers never deadlock: workers read windows without the UI thread, a
// waiting UI thread still serves what workers carry to it, worker modal windows end on their own,
// and dialogs run from workers. Each probe is bounded: a broken rule fails, it does not hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "CCriticalSection.h"
#include "SampleDialog.h"
#include "SxhTestDriver.h"
#include "WinThread.h"

namespace
{
using Clock = std::chrono::steady_clock;

// A stalled carried call stops the process with a message instead of hanging the suite.
struct CrossThreadBound
{
    // Lowers the limit for the lifetime of the guard; the destructor always sets 60000 ms back,
    // whatever the limit was before, so later tests run with that value.
    explicit CrossThreadBound(DWORD ms) { SxhSetCrossThreadWaitLimit(ms); }
    ~CrossThreadBound() { SxhSetCrossThreadWaitLimit(60000); }
};

// Runs *fn on a new thread through a capture-less lambda, which converts to a plain thread
// routine. The std::function is passed by pointer, so the caller must keep it alive until the
// thread has ended; every caller here waits on the returned handle before its body goes out of
// scope, and closes the handle itself.
HANDLE StartThread(std::function<void()>* fn)
{
    return ::CreateThread(
        NULL, 0,
        [](LPVOID p) -> DWORD
        {
            (*static_cast<std::function<void()>*>(p))();
            return 0;
        },
        fn, 0, NULL);
}

// Scans the top-level windows for a message box whose text equals the given one exactly; windows
// that are not message boxes give no info and are skipped. NULL means no such box is up yet, or it
// has already closed.
HWND FindBox(const std::string& text)
{
    for (HWND h : SxhTopLevelWindows())
        if (const SxhMessageBoxInfo* i = SxhGetMessageBoxInfo(h); i && i->text == text)
            return h;
    return NULL;
}
} // namespace

// The UI thread is parked in the step's own future wait while the worker calls window functions on
// the shown dialog, so each read must be answered without the UI thread's help.
TEST(ThreadRules, AWorkerReadsWindowsWhileTheUiThreadIsBusyElsewhere)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    bool readInTime = false;
    HWND item = NULL, parent = NULL, shown = NULL;
    RECT client{};
    char cls[32] = "", text[64] = "";
    BOOL enabled = FALSE;
    CWnd* object = nullptr;
    LONG style = 0;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  dlg.SetDlgItemText(IDC_SAMPLE_TEXT, "shown");
                  HWND h = dlg.m_hWnd;
                  shown = h;
                  auto reads = std::async(std::launch::async,
                                          [&, h]
                                          {
                                              item = ::GetDlgItem(h, IDC_SAMPLE_EDIT);
                                              parent = ::GetParent(item);
                                              ::GetClientRect(item, &client);
                                              ::GetClassNameA(item, cls, sizeof cls);
                                              enabled = ::IsWindowEnabled(item);
                                              style = ::GetWindowLongA(item, GWL_STYLE);
                                              // Resolving the handle from a worker must still
                                              // yield the dialog's own object, as checked below.
                                              object = CWnd::FromHandle(h);
                                              ::GetWindowTextA(::GetDlgItem(h, IDC_SAMPLE_TEXT), text,
                                                               sizeof text);
                                          });
                  // The UI thread blocks in a wait of its own that serves nothing.
                  readInTime = reads.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
                  // Waits for the reads even once the bound has passed, so they never run after
                  // EndDialog has started taking the dialog down.
                  reads.wait();
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    // Asserted first, since the values below mean nothing if the reads did not finish while the UI
    // thread was blocked.
    ASSERT_TRUE(readInTime);
    EXPECT_NE(item, HWND(NULL));
    EXPECT_EQ(parent, shown);
    EXPECT_STREQ(cls, "Edit");
    EXPECT_GT(client.right, 0);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_EQ(object, static_cast<CWnd*>(&dlg));
    EXPECT_STREQ(text, "shown");
}

// Each row: how the UI thread waits for a worker that needs it meanwhile.
enum class Wait
{
    Single,      // WaitForSingleObject on the worker
    MultipleAll, // WaitForMultipleObjects on the worker and its event, all of them
    Sleeping,    // Sleep in steps until the worker is done
    Section,     // CCriticalSection::Lock while the worker holds it
    Win32Section // EnterCriticalSection while the worker holds it
};

struct WaitCase
{
    const char* name;
    Wait wait;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class UiThreadWaits : public ::testing::TestWithParam<WaitCase>
{
};

TEST_P(UiThreadWaits, AndStillServesTheWorkersWindowCalls)
{
    // Any carried call that stalls for 5 s stops the process with a message, instead of hanging
    // the suite.
    CrossThreadBound bound(5000);
    SxhTestDriver d;
    d.AnswerMessageBoxContaining("from the worker", IDOK);
    CSampleDialog dlg;
    const Wait kind = GetParam().wait;
    bool inTime = false;
    LRESULT sent = 0;
    int answer = 0;
    std::string text;
    CCriticalSection section;
    CRITICAL_SECTION win32Section;
    ::InitializeCriticalSection(&win32Section);
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  HWND h = dlg.m_hWnd;
                  // Both events are manual-reset and start unset: done marks the end of the body,
                  // holding marks that the worker has taken its lock.
                  HANDLE done = ::CreateEventA(NULL, TRUE, FALSE, NULL);
                  HANDLE holding = ::CreateEventA(NULL, TRUE, FALSE, NULL);
                  // Captured by reference and run on the worker; it lives in this step's frame,
                  // which the step keeps until its 5 s wait on the worker has returned.
                  std::function<void()> body = [&, h, done, holding]
                  {
                      if (kind == Wait::Section)
                          section.Lock();
                      if (kind == Wait::Win32Section)
                          ::EnterCriticalSection(&win32Section);
                      ::SetEvent(holding);
                      ::SetDlgItemTextA(h, IDC_SAMPLE_TEXT, "set by the worker");
                      // Judging by the tests, the sample dialog answers WM_APP + 1 with twice its
                      // wParam, so 4 must come back as 8.
                      sent = ::SendMessageA(h, WM_APP + 1, 4, 0);
                      // Answered with IDOK by the rule set at the start of the test; an unanswered
                      // box would show up in Failures.
                      answer = ::MessageBoxA(h, "from the worker", "Worker", MB_OK);
                      if (kind == Wait::Section)
                          section.Unlock();
                      if (kind == Wait::Win32Section)
                          ::LeaveCriticalSection(&win32Section);
                      ::SetEvent(done);
                  };
                  HANDLE worker = StartThread(&body);
                  // The worker's handle becomes signalled when its thread ends; with the all flag
                  // set, WAIT_OBJECT_0 comes back only once the thread has ended and done is set.
                  HANDLE both[] = {worker, done};
                  const auto start = Clock::now();
                  switch (kind)
                  {
                  case Wait::Single:
                      inTime = ::WaitForSingleObject(worker, 3000) == WAIT_OBJECT_0;
                      break;
                  case Wait::MultipleAll:
                      inTime = ::WaitForMultipleObjects(2, both, TRUE, 3000) == WAIT_OBJECT_0;
                      break;
                  case Wait::Sleeping:
                      // Sixty steps of 50 ms give the same 3 s bound as the other cases; done is
                      // polled with a zero timeout, so it never blocks between sleeps.
                      for (int i = 0; i < 60 && !inTime; ++i)
                      {
                          ::Sleep(50);
                          inTime = ::WaitForSingleObject(done, 0) == WAIT_OBJECT_0;
                      }
                      break;
                  case Wait::Section:
                      ::WaitForSingleObject(holding, 3000);
                      section.Lock();
                      section.Unlock();
                      // A lock has no timeout of its own, so the lock cases measure time instead:
                      // taking the lock must end within 3 s of the worker's start.
                      inTime = Clock::now() - start < std::chrono::seconds(3);
                      break;
                  case Wait::Win32Section:
                      ::WaitForSingleObject(holding, 3000);
                      ::EnterCriticalSection(&win32Section);
                      ::LeaveCriticalSection(&win32Section);
                      inTime = Clock::now() - start < std::chrono::seconds(3);
                      break;
                  }
                  ::WaitForSingleObject(worker, 5000);
                  ::CloseHandle(worker);
                  ::CloseHandle(done);
                  ::CloseHandle(holding);
                  // Read only after the worker has ended, so the text set by the worker must
                  // already be in place.
                  text = d.GetText(dlg, IDC_SAMPLE_TEXT);
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    ::DeleteCriticalSection(&win32Section);
    EXPECT_TRUE(inTime);
    EXPECT_EQ(text, "set by the worker");
    EXPECT_EQ(sent, 8);
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(d.Failures().empty());
}

// The generator turns each case's name into the test name suffix, as in
// Kinds/UiThreadWaits.AndStillServesTheWorkersWindowCalls/Sleep.
INSTANTIATE_TEST_SUITE_P(Kinds, UiThreadWaits,
                         ::testing::Values(WaitCase{"WaitForSingleObject", Wait::Single},
                                           WaitCase{"WaitForMultipleObjectsAll", Wait::MultipleAll},
                                           WaitCase{"Sleep", Wait::Sleeping},
                                           WaitCase{"CCriticalSection", Wait::Section},
                                           WaitCase{"EnterCriticalSection", Wait::Win32Section}),
                         [](const ::testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

// Created as already owned by this thread, so the worker's wait blocks until this thread releases
// it.
TEST(ThreadRules, AWorkerBlockedOnAMutexGetsItWhenTheUiThreadReleasesIt)
{
    SxhTestDriver d;
    HANDLE mutex = ::CreateMutexA(NULL, TRUE, NULL);
    std::atomic<DWORD> got{WAIT_FAILED};
    std::function<void()> body = [&]
    {
        // Bounded to 3 s, so a mutex that is never handed over fails the test instead of hanging
        // it.
        got = ::WaitForSingleObject(mutex, 3000);
        if (got == WAIT_OBJECT_0)
            ::ReleaseMutex(mutex);
    };
    HANDLE worker = StartThread(&body);
    ::Sleep(20);
    // WAIT_FAILED is only the starting value; it is still there while the worker's wait has not
    // yet returned.
    EXPECT_EQ(got.load(), WAIT_FAILED); // still blocked
    ::ReleaseMutex(mutex);
    EXPECT_EQ(::WaitForSingleObject(worker, 3000), WAIT_OBJECT_0);
    EXPECT_EQ(got.load(), WAIT_OBJECT_0);
    ::CloseHandle(worker);
    ::CloseHandle(mutex);
}

// Two workers' boxes are up at once; answering either releases its own worker at once.
class TwoWorkerBoxes : public ::testing::TestWithParam<bool>
{
};

// The parameter picks which box is answered first: true answers box A, the older one, first.
TEST_P(TwoWorkerBoxes, EachAnswerReleasesItsOwnWorker)
{
    CrossThreadBound bound(5000);
    SxhTestDriver d;
    const bool firstOpenedFirst = GetParam();
    CSampleDialog dlg;
    std::atomic<int> answerA{0}, answerB{0};
    bool bothOpen = false, firstReleasedAlone = false, secondReleased = false;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  HWND h = dlg.m_hWnd;
                  std::thread a([&, h] { answerA = ::MessageBoxA(h, "box A", "A", MB_YESNO); });
                  // Box B is started only once box A is up, so the two boxes open in a known order
                  // while the UI thread keeps pumping.
                  d.PumpUntil([] { return FindBox("box A") != NULL; }, 3000);
                  std::thread b([&, h] { answerB = ::MessageBoxA(h, "box B", "B", MB_YESNO); });
                  bothOpen = d.PumpUntil([] { return FindBox("box A") && FindBox("box B"); }, 3000);
                  // Answer one; only its worker goes on.
                  std::atomic<int>& first = firstOpenedFirst ? answerA : answerB;
                  std::atomic<int>& second = firstOpenedFirst ? answerB : answerA;
                  const char* firstBox = firstOpenedFirst ? "box A" : "box B";
                  const char* secondBox = firstOpenedFirst ? "box B" : "box A";
                  ::EndDialog(FindBox(firstBox), IDYES);
                  // True only if the first answer arrives within 2 s while the other worker still
                  // reads 0, meaning its call has not returned, and its box is still on screen.
                  firstReleasedAlone = d.PumpUntil([&] { return first.load() == IDYES; }, 2000) &&
                                       second.load() == 0 && FindBox(secondBox) != NULL;
                  ::EndDialog(FindBox(secondBox), IDNO);
                  secondReleased = d.PumpUntil([&] { return second.load() == IDNO; }, 2000);
                  // Whatever happened, no worker is left waiting.
                  for (const char* box : {"box A", "box B"})
                      if (HWND left = FindBox(box))
                          ::EndDialog(left, IDNO);
                  // Pumps until both calls have returned, so the joins below only wait for threads
                  // that have finished their boxes.
                  d.PumpUntil([&] { return answerA.load() && answerB.load(); }, 3000);
                  a.join();
                  b.join();
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 15000);
    EXPECT_TRUE(bothOpen);
    EXPECT_TRUE(firstReleasedAlone);
    EXPECT_TRUE(secondReleased);
    EXPECT_TRUE(d.Failures().empty());
}

// true becomes "OlderFirst" and false "NewerFirst", the test name suffixes.
INSTANTIATE_TEST_SUITE_P(Orders, TwoWorkerBoxes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i)
                         { return std::string(i.param ? "OlderFirst" : "NewerFirst"); });

// Both dialogs use the same template, so this one step runs for each of them and tells them apart
// by the address of the dialog shown.
TEST(ThreadRules, ADialogRunFromAWorkerInitialisesAndEndsAsOnTheUiThread)
{
    CrossThreadBound bound(5000);
    SxhTestDriver d;
    CSampleDialog owner, fromWorker;
    INT_PTR result = 0;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog& shown)
              {
                  if (&shown == &fromWorker)
                  {
                      fromWorker.SetDlgItemText(IDC_SAMPLE_TEXT, "inside");
                      // 7 becomes the worker's DoModal result, checked after the run.
                      fromWorker.EndDialog(7);
                      return;
                  }
                  HANDLE worker = NULL;
                  // DoModal runs on the worker while the UI thread waits on the worker's handle
                  // below.
                  std::function<void()> body = [&] { result = fromWorker.DoModal(); };
                  worker = StartThread(&body);
                  // The UI thread waits for the worker; the worker's dialog runs meanwhile.
                  EXPECT_EQ(::WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
                  ::CloseHandle(worker);
                  owner.EndDialog(IDOK);
              });
    d.RunModal(owner, 15000);
    EXPECT_EQ(result, 7);
    EXPECT_NE(fromWorker.initThread, 0u);
    EXPECT_EQ(fromWorker.initThread, owner.initThread); // on the UI thread, like every window
    EXPECT_TRUE(d.Failures().empty());
}

namespace
{
// Records the thread on which OnInitDialog runs, after the base class has done its own setup.
class CInitRecorder : public CDialog
{
public:
    CInitRecorder() : CDialog(IDD_SAMPLE_CHILD) {}
    DWORD initThread = 0;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        initThread = GetCurrentThreadId();
        return TRUE;
    }
};
} // namespace

TEST(ThreadRules, AModelessChildCreatedByAWorkerIsInitialisedOnTheUiThread)
{
    CrossThreadBound bound(5000);
    SxhTestDriver d;
    CSampleDialog dlg;
    CInitRecorder child;
    BOOL made = FALSE;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  // Create runs on the worker; the checks afterwards compare the thread that ran
                  // OnInitDialog with the dialog's.
                  std::function<void()> body = [&] { made = child.Create(IDD_SAMPLE_CHILD, &dlg); };
                  HANDLE worker = StartThread(&body);
                  EXPECT_EQ(::WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
                  ::CloseHandle(worker);
                  // The worker has ended by now, so the child must exist as a child of dlg, with
                  // its edit control already made.
                  EXPECT_EQ(child.GetParent(), &dlg);
                  EXPECT_NE(child.GetDlgItem(IDC_SAMPLE_CHILD_EDIT), nullptr);
                  // The child is destroyed before its parent ends, while the parent is still up.
                  child.DestroyWindow();
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    EXPECT_TRUE(made);
    EXPECT_EQ(child.initThread, dlg.initThread);
}

TEST(ThreadRulesDeathTest, ALoopThatDoesNotRunFailsItsTestInsteadOfHanging)
{
    // The threadsafe style re-runs the test binary for the child, which suits a process that
    // already has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The modal timeout is 100 ms while the step sleeps 30 s without serving anything; the child
    // must die with a message matching this text.
    EXPECT_DEATH(
        {
            SxhTestDriver d;
            d.SetModalTimeout(100);
            CSampleDialog dlg;
            // The step stalls the UI thread past the deadline without serving anything.
            d.OnModal(IDD_CONTROL_SAMPLE, [](CDialog&) { std::this_thread::sleep_for(std::chrono::seconds(30)); });
            dlg.DoModal();
        },
        "its loop does not run");
}

// A pump inside a posted call, as the scripted user runs its steps: a worker's window call queued
// behind that call, before the UI thread got to either, is served while the pump waits for it.
TEST(ThreadRules, AWorkerCallQueuedBehindAPostedCallIsServedByAPumpInThatCall)
{
    SxhTestDriver d;
    std::atomic<bool> ran{false}, ended{false};
    BOOL served = FALSE;
    // The posted call runs later on the UI thread and pumps inside itself until the worker's call
    // has run.
    SxhPostToUiThread(
        [&]
        {
            served = d.PumpUntil([&] { return ran.load(); }, 3000);
            ended = true;
        });
    // The worker carries its call only after the post, so that call is queued behind the posted
    // one.
    std::thread worker([&] { SxhCarryToUiThread([&] { ran = true; }); });
    worker.join();
    // Pumps until the posted call has finished; served then shows whether its inner pump reached
    // the carried call within 3 s.
    ASSERT_TRUE(d.PumpUntil([&] { return ended.load(); }, 10000));
    EXPECT_TRUE(served);
}
