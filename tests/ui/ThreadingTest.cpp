// Workers talk to windows: posted messages in order, sent messages and message boxes that wait
// for the UI thread; timers on the scaled clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "SampleDialog.h"
#include "SxhTestDriver.h"
#include "WinTime.h"

namespace
{
struct ScaleGuard
{
    explicit ScaleGuard(double s) { SxhSetTimeScaleForTest(s); }
    ~ScaleGuard() { SxhSetTimeScaleForTest(1.0); }
};
} // namespace

TEST(Threading, PostedMessagesFromAWorkerArriveInOrderOnTheUiThread)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    const int kCount = 200;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  HWND h = dlg.m_hWnd;
                  std::thread worker(
                      [h]
                      {
                          for (int i = 0; i < kCount; ++i)
                              ::PostMessageA(h, WM_APP + 1, WPARAM(i), LPARAM(1000 + i));
                      });
                  worker.join();
                  d.PumpUntil([&] { return dlg.events.size() >= size_t(kCount); }, 5000);
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    ASSERT_EQ(dlg.events.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(dlg.events[size_t(i)].id, UINT(i));
        EXPECT_EQ(dlg.handlerThreads[size_t(i)], dlg.initThread);
    }
    // A handle that is gone takes no post.
    EXPECT_FALSE(::PostMessageA(dlg.m_hWnd, WM_APP + 1, 0, 0));
}

TEST(Threading, SendMessageAndMessageBoxFromAWorkerWaitForTheUiThread)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    std::atomic<int> stage{0};
    LRESULT sent = 0, dispatched = 0;
    int answer = 0;
    DWORD workerThread = 0;
    HWND shown = NULL;
    d.AnswerMessageBox([](const SxhMessageBoxInfo& i) { return i.text == "Retry the step?"; }, IDRETRY);
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  HWND h = dlg.m_hWnd;
                  shown = h;
                  std::thread worker(
                      [&, h]
                      {
                          workerThread = GetCurrentThreadId();
                          sent = ::SendMessageA(h, WM_APP + 1, 21, 0);
                          // A window message taken from a thread's own queue reaches the window too.
                          MSG m{h, WM_APP + 1, 5, 0, 0, {0, 0}};
                          dispatched = ::DispatchMessageA(&m);
                          stage = 1;
                          answer = ::MessageBoxA(h, "Retry the step?", "", MB_RETRYCANCEL | MB_TOPMOST);
                          stage = 2;
                      });
                  // Nothing is answered while the UI thread does not run its loop.
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  EXPECT_EQ(stage.load(), 0);
                  d.PumpUntil([&] { return stage.load() == 2; }, 5000);
                  worker.join();
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    EXPECT_EQ(sent, 42);
    EXPECT_EQ(dispatched, 10);
    EXPECT_EQ(answer, IDRETRY);
    ASSERT_EQ(dlg.handlerThreads.size(), 2u);
    EXPECT_EQ(dlg.handlerThreads[0], dlg.initThread);
    EXPECT_EQ(dlg.handlerThreads[1], dlg.initThread);
    EXPECT_NE(workerThread, dlg.initThread);
    ASSERT_EQ(d.MessageBoxes().size(), 1u);
    EXPECT_TRUE(d.MessageBoxes()[0].fromWorker);
    EXPECT_EQ(d.MessageBoxes()[0].owner, shown);
    EXPECT_TRUE(d.Failures().empty());
}

TEST(Threading, AnUnansweredMessageBoxFailsLoudlyInsteadOfHanging)
{
    SxhTestDriver d;
    d.SetModalTimeout(300);
    auto start = std::chrono::steady_clock::now();
    int r = ::MessageBoxA(NULL, "Nobody answers this", NULL, MB_YESNO);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r, IDNO);
    EXPECT_LT(waited, std::chrono::seconds(5));
    ASSERT_EQ(d.Failures().size(), 1u);
    EXPECT_NE(d.Failures()[0].find("Nobody answers this"), std::string::npos);
    // No caption gives the system's default one.
    ASSERT_EQ(d.MessageBoxes().size(), 1u);
    EXPECT_EQ(d.MessageBoxes()[0].caption, "Error");
}

// Once a test refuses boxes that no rule answers, such a box is its fault as it appears, not at a
// deadline: it is answered with its default, and the run ends, the dialog it came up in and every
// later one at once.
TEST(Threading, ARefusedMessageBoxIsReportedAsItAppearsAndEndsTheRun)
{
    SxhTestDriver d;
    d.SetModalTimeout(60000);
    d.RefuseUnansweredMessageBoxes();
    d.AnswerMessageBoxContaining("Expected", IDYES);
    CSampleDialog dlg, later;
    std::atomic<int> expected{0}, answer{0};
    bool laterStepRan = false;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog& now)
              {
                  if (&now != &dlg)
                  {
                      laterStepRan = true;
                      return;
                  }
                  std::thread worker(
                      [&]
                      {
                          expected = ::MessageBoxA(NULL, "Expected question", "", MB_YESNO);
                          answer = ::MessageBoxA(NULL, "Nobody answers this", NULL, MB_YESNO);
                      });
                  d.PumpUntil([&] { return answer != 0; }, 5000);
                  worker.join();
              });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(d.RunModal(dlg, 60000), IDCANCEL);
    EXPECT_EQ(later.DoModal(), IDCANCEL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(expected, IDYES) << "the rules before the refusal still answer";
    EXPECT_EQ(answer, IDNO);
    EXPECT_FALSE(laterStepRan);
    EXPECT_EQ(d.OpenedDialogs(), (std::vector<UINT>{IDD_CONTROL_SAMPLE, 0, 0, IDD_CONTROL_SAMPLE}));
    ASSERT_EQ(d.Failures().size(), 1u);
    EXPECT_EQ(d.Failures()[0], "unexpected message box \"Error\": \"Nobody answers this\"");
    ASSERT_EQ(d.MessageBoxes().size(), 2u);
    EXPECT_EQ(d.MessageBoxes()[1].answer, IDNO);
}

TEST(Threading, TimersFireAtTheirScaledPeriodUntilKilled)
{
    ScaleGuard scale(0.02); // 1000 ms become 20 ms
    SxhTestDriver d;
    CSampleDialog dlg;
    size_t ticksAtKill = 0, ticksLater = 0;
    std::chrono::steady_clock::duration elapsed{};
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  auto start = std::chrono::steady_clock::now();
                  dlg.SetTimer(7, 1000, NULL);
                  d.PumpUntil([&] { return dlg.events.size() >= 10; }, 5000);
                  elapsed = std::chrono::steady_clock::now() - start;
                  dlg.KillTimer(7);
                  ticksAtKill = dlg.events.size();
                  d.PumpUntil([] { return false; }, 150);
                  ticksLater = dlg.events.size();
                  dlg.EndDialog(IDOK);
              });
    d.RunModal(dlg, 10000);
    ASSERT_GE(ticksAtKill, 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(dlg.events[i], (SampleEvent{WM_TIMER, 0, 7, dlg.events[i].value}));
    // Ten periods of 20 ms: not faster than the period, and far from the unscaled 10 s.
    EXPECT_GE(elapsed, std::chrono::milliseconds(180));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
    EXPECT_EQ(ticksLater, ticksAtKill);
}

TEST(Threading, AWorkerSetsTextsAndEndsTheDialogWhileTheUiThreadWaitsForIt)
{
    SxhTestDriver d;
    CSampleDialog dlg;
    std::string shown;
    d.OnModal(IDD_CONTROL_SAMPLE,
              [&](CDialog&)
              {
                  HWND h = dlg.m_hWnd;
                  std::thread texts([&] { dlg.SetDlgItemText(IDC_SAMPLE_TEXT, "from the worker"); });
                  // A text set from a worker waits for the UI thread, as WM_SETTEXT does.
                  d.PumpUntil([&] { return d.GetText(dlg, IDC_SAMPLE_TEXT) == "from the worker"; }, 5000);
                  texts.join();
                  shown = d.GetText(dlg, IDC_SAMPLE_TEXT);
                  // Ending the dialog and repainting are queued: the UI thread may wait for the worker.
                  std::thread ender(
                      [h]
                      {
                          ::InvalidateRect(h, NULL, TRUE);
                          ::EndDialog(h, 9);
                      });
                  ender.join();
              });
    EXPECT_EQ(d.RunModal(dlg, 10000), 9);
    EXPECT_EQ(shown, "from the worker");
    EXPECT_TRUE(d.Failures().empty());
}
