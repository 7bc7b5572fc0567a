// The UI thread: the one application object, posted messages and calls, timers, key input.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "QtInternal.h"
#include "WinThread.h"
#include "WinTime.h"

namespace sxh
{
SxhWindowHook g_createHook = nullptr;
SxhWindowHook g_destroyHook = nullptr;
SxhPreTranslateHook g_preTranslateHook = nullptr;
SxhUiObserver* g_observer = nullptr;
DWORD g_crossThreadLimitMs = 0;
std::atomic<int> g_workerModals{0};

namespace
{
QApplication* g_app = nullptr;
std::atomic<bool> g_appReady{false};
std::thread::id g_uiThread;
std::recursive_mutex g_appMutex;

const QEvent::Type kCallEvent = QEvent::Type(QEvent::User + 101);
const QEvent::Type kPostEvent = QEvent::Type(QEvent::User + 102);

struct CallEvent : QEvent
{
    explicit CallEvent(std::function<void()> f) : QEvent(kCallEvent), fn(std::move(f)) {}
    std::function<void()> fn;
};

struct PostEvent : QEvent
{
    explicit PostEvent(const MSG& m) : QEvent(kPostEvent), msg(m) {}
    MSG msg;
};

struct TimerTarget
{
    HWND h;
    UINT_PTR id;
};

class Dispatcher : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == kCallEvent)
        {
            static_cast<CallEvent*>(e)->fn();
            return true;
        }
        if (e->type() == kPostEvent)
        {
            MSG m = static_cast<PostEvent*>(e)->msg;
            DispatchQueued(m);
            return true;
        }
        return QObject::event(e);
    }

    void timerEvent(QTimerEvent* e) override
    {
        auto it = timers.find(e->timerId());
        if (it == timers.end())
            return;
        TimerTarget t = it->second;
        Window* w = Find(t.h);
        if (!w)
            return;
        auto ti = w->timers.find(t.id);
        if (ti == w->timers.end() || ti->second.qtId != e->timerId())
            return;
        if (ti->second.proc)
        {
            ti->second.proc(t.h, WM_TIMER, t.id, GetTickCount());
            return;
        }
        MSG m{t.h, WM_TIMER, WPARAM(t.id), 0, GetTickCount(), {0, 0}};
        DispatchQueued(m);
    }

    std::map<int, TimerTarget> timers;
};

Dispatcher* g_dispatcher = nullptr;

UINT VirtualKeyOf(int key)
{
    switch (key)
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VK_F1 + UINT(key - Qt::Key_F1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return UINT(key);
    return 0;
}

HWND HwndOfWidget(QObject* o)
{
    for (QObject* p = o; p; p = p->parent())
    {
        QVariant v = p->property("sxhHwnd");
        if (v.isValid())
            return HWND(uintptr_t(v.toULongLong()));
    }
    return NULL;
}

bool EnabledUpToTop(Window* w)
{
    for (; w; w = Find(w->parent))
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

// The letter after a single "&" of a text, upper-cased; 0 for none.
char MnemonicOf(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&')
        {
            if (text[i + 1] != '&')
                return char(toupper(static_cast<unsigned char>(text[i + 1])));
            ++i;
        }
    return 0;
}

bool Takes(Window* w)
{
    return (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

bool HasMnemonic(Window* w, char letter)
{
    if (!Takes(w))
        return false;
    if (w->kind == Kind::Static && (w->style & SS_NOPREFIX))
        return false;
    if (w->kind != Kind::Static && w->kind != Kind::Button)
        return false;
    return MnemonicOf(w->text) == letter;
}

// Alt+letter in a dialog: a label or group box gives the focus to the next control that takes
// it, a button is pressed. Never typed into an edit, found or not.
void Mnemonic(HWND dlg, char letter)
{
    Window* d = Find(dlg);
    if (!d)
        return;
    const std::vector<HWND> kids = d->children;
    for (size_t i = 0; i < kids.size(); ++i)
    {
        Window* w = Find(kids[i]);
        if (!w || !HasMnemonic(w, letter))
            continue;
        bool label = w->kind == Kind::Static || (w->style & BS_TYPEMASK) == BS_GROUPBOX;
        if (!label)
        {
            SetFocus(w->h);
            if ((w = Find(kids[i])) != nullptr)
                ButtonActivated(w);
            return;
        }
        for (size_t j = i + 1; j < kids.size(); ++j)
            if (Window* n = Find(kids[j]); n && Takes(n) && (n->style & WS_TABSTOP) && n->kind != Kind::UpDown)
            {
                SetFocus(n->h);
                return;
            }
        return;
    }
}

// An edit's up-down buddy with UDS_ARROWKEYS steps with the arrow keys.
bool StepBuddy(Window* edit, UINT vk)
{
    if (edit->kind != Kind::Edit || !edit->parent)
        return false;
    Window* p = Find(edit->parent);
    for (HWND c : p ? p->children : std::vector<HWND>{})
        if (Window* u = Find(c); u && u->kind == Kind::UpDown && u->buddy == edit->h && (u->style & UDS_ARROWKEYS))
            return UserSpin(u, vk == VK_UP ? 1 : -1) || true;
    return false;
}

// Keys go through the pre-translation chain before the widget sees them, as the message loop
// hands each WM_KEYDOWN to PreTranslateMessage first.
class KeyFilter : public QObject
{
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        HWND h = HwndOfWidget(o);
        Window* w = Find(h);
        if (!w)
            return false;
        // A disabled window, and every window under a modal one, takes no input.
        if (!EnabledUpToTop(w))
            return true;
        UINT vk = VirtualKeyOf(k->key());
        const bool mnemonic =
            (k->modifiers() & Qt::AltModifier) && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'));
        if (e->type() == QEvent::ShortcutOverride)
        {
            // Mnemonics are the dialog's, never Qt's own shortcuts: the key comes as a press.
            if (mnemonic)
                k->accept();
            return false;
        }
        if (mnemonic)
        {
            if (HWND dlg = DialogOf(h))
                Mnemonic(dlg, char(vk));
            return true;
        }
        if (!vk)
            return false;
        // Shift+Tab and Tab both arrive as VK_TAB; focus moves are Qt's own.
        if (vk == VK_TAB)
            return false;
        if ((vk == VK_UP || vk == VK_DOWN) && !(k->modifiers() & Qt::AltModifier) && StepBuddy(w, vk))
            return true;
        MSG m{h, WM_KEYDOWN, WPARAM(vk), 1, GetTickCount(), {0, 0}};
        return PreTranslate(m) != FALSE;
    }
};

// The UI thread's waits run the carried calls, and while a worker's modal window is up the
// events too: that window lives on this thread, and its user must be able to answer it.
BOOL ServeWhileWaiting()
{
    SxhServeCarriedCalls();
    if (g_workerModals.load() == 0)
        return FALSE;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return TRUE;
}

void WakeLoopForCalls()
{
    if (g_dispatcher)
        QCoreApplication::postEvent(g_dispatcher, new CallEvent([] { SxhServeCarriedCalls(); }));
}

LRESULT DispatchFromThreadQueue(const MSG* m)
{
    return SendMessageA(m->hwnd, m->message, m->wParam, m->lParam);
}

void ApplyClassicPalette(QApplication* app)
{
    QPalette p = app->palette();
    p.setColor(QPalette::Window, Color(SysColor(COLOR_BTNFACE)));
    p.setColor(QPalette::Button, Color(SysColor(COLOR_BTNFACE)));
    p.setColor(QPalette::Base, Color(SysColor(COLOR_WINDOW)));
    p.setColor(QPalette::Text, Color(SysColor(COLOR_WINDOWTEXT)));
    p.setColor(QPalette::WindowText, Color(SysColor(COLOR_WINDOWTEXT)));
    p.setColor(QPalette::ButtonText, Color(SysColor(COLOR_BTNTEXT)));
    p.setColor(QPalette::Highlight, Color(SysColor(COLOR_HIGHLIGHT)));
    p.setColor(QPalette::HighlightedText, Color(SysColor(COLOR_HIGHLIGHTTEXT)));
    p.setColor(QPalette::Disabled, QPalette::Text, Color(SysColor(COLOR_GRAYTEXT)));
    p.setColor(QPalette::Disabled, QPalette::WindowText, Color(SysColor(COLOR_GRAYTEXT)));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Color(SysColor(COLOR_GRAYTEXT)));
    app->setPalette(p);
}
} // namespace

void EnsureApp()
{
    if (g_appReady.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::recursive_mutex> lock(g_appMutex);
    if (g_app)
        return;
    if (!QCoreApplication::instance())
    {
        // Without a display only a test driver may run the windows unseen; the program would
        // run invisibly, so it stops and says why.
        if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        {
            if (!g_observer)
            {
                fprintf(stderr, "SXH480Tool: no display to show its windows on (neither DISPLAY nor "
                                "WAYLAND_DISPLAY is set); start it on a desktop, or with ./run, which "
                                "uses a virtual display\n");
                fflush(stderr);
                _exit(2);
            }
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        }
        static int argc = 1;
        static char arg0[] = "SXH480Tool";
        static char* argv[] = {arg0, nullptr};
        // Reading the font configuration is a good part of the start; it runs beside the window
        // system's own start, which does not need it, and is over before the first font is asked for.
        std::future<void> fonts;
        try
        {
            fonts = std::async(std::launch::async, [] { FcInit(); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the font configuration is read when the first font is.
        }
        // Never deleted: windows may live until the process ends.
        g_app = new QApplication(argc, argv);
        if (fonts.valid())
            fonts.wait();
    }
    else
        g_app = qobject_cast<QApplication*>(QCoreApplication::instance());
    g_uiThread = std::this_thread::get_id();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    ApplyClassicPalette(g_app);
    QApplication::setFont(DialogFont("MS Sans Serif", 8));
    QApplication::setQuitOnLastWindowClosed(false);
    g_dispatcher = new Dispatcher;
    g_app->installEventFilter(new KeyFilter);
    SxhSetWindowDispatcher(&DispatchFromThreadQueue);
    SxhSetUiWaitServer(GetCurrentThreadId(), &ServeWhileWaiting, &WakeLoopForCalls);
    InstallDeviceChangeSink();
    g_appReady.store(true, std::memory_order_release);
}

BOOL PreTranslate(MSG& msg)
{
    if (g_preTranslateHook)
        return g_preTranslateHook(&msg);
    if (msg.message == WM_KEYDOWN)
    {
        HWND top = TopLevelOf(msg.hwnd);
        Window* t = Find(top);
        if (t && t->kind == Kind::Dialog)
            return IsDialogMessageA(top, &msg);
    }
    return FALSE;
}

void DispatchQueued(MSG& msg)
{
    if (!Find(msg.hwnd))
        return;
    if (PreTranslate(msg))
        return;
    SendMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

int StartQtTimer(DWORD realMs, HWND h, UINT_PTR id)
{
    int qtId = g_dispatcher->startTimer(int(realMs ? realMs : 1), Qt::PreciseTimer);
    if (qtId)
        g_dispatcher->timers[qtId] = {h, id};
    return qtId;
}

void StopQtTimer(int qtId)
{
    if (!qtId || !g_dispatcher)
        return;
    g_dispatcher->killTimer(qtId);
    g_dispatcher->timers.erase(qtId);
}

bool PostWindowMessage(const MSG& m)
{
    if (!g_appReady.load(std::memory_order_acquire))
        return false;
    QCoreApplication::postEvent(g_dispatcher, new PostEvent(m));
    return true;
}
} // namespace sxh

using namespace sxh;

// Read by the leak checker of sanitizer builds: fontconfig keeps its caches for the life of the
// process, which the checker would report at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

BOOL SxhIsUiThread()
{
    return g_appReady.load(std::memory_order_acquire) && std::this_thread::get_id() == g_uiThread;
}

void SxhStartUiThread()
{
    EnsureApp();
}

void SxhRunOnUiThread(const std::function<void()>& fn)
{
    if (!g_appReady.load(std::memory_order_acquire))
        EnsureApp();
    if (SxhIsUiThread())
    {
        fn();
        return;
    }
    struct State
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto st = std::make_shared<State>();
    SxhCarryToUiThread(
        [st, &fn]
        {
            fn();
            std::lock_guard<std::mutex> l(st->m);
            st->done = true;
            st->cv.notify_all();
        });
    std::unique_lock<std::mutex> l(st->m);
    if (g_crossThreadLimitMs == 0)
    {
        st->cv.wait(l, [&] { return st->done; });
        return;
    }
    if (!st->cv.wait_for(l, std::chrono::milliseconds(g_crossThreadLimitMs), [&] { return st->done; }))
    {
        // The waiting call's frame is referenced by the queued call: stopping is the only safe end.
        fprintf(stderr,
                "window layer: a call from thread %u waited %u ms for the UI thread, which did not run it\n",
                unsigned(GetCurrentThreadId()), unsigned(g_crossThreadLimitMs));
        fflush(stderr);
        std::abort();
    }
}

void SxhPostToUiThread(std::function<void()> fn)
{
    EnsureApp();
    QCoreApplication::postEvent(g_dispatcher, new CallEvent(std::move(fn)));
}

void SxhAfter(DWORD ms, std::function<void()> fn)
{
    EnsureApp();
    DWORD real = SxhScaledMs(ms);
    SxhPostToUiThread([real, f = std::move(fn)]() mutable
                      { QTimer::singleShot(int(real), g_dispatcher, std::move(f)); });
}

void SxhAfterRealTime(DWORD realMs, std::function<void()> fn)
{
    EnsureApp();
    SxhPostToUiThread([realMs, f = std::move(fn)]() mutable
                      { QTimer::singleShot(int(realMs), g_dispatcher, std::move(f)); });
}

BOOL SxhPumpUntil(const std::function<bool()>& done, DWORD realMs)
{
    EnsureApp();
    QElapsedTimer t;
    t.start();
    // A short tick keeps WaitForMoreEvents from sleeping past the deadline.
    QTimer tick;
    tick.start(5);
    while (!done())
    {
        if (t.elapsed() >= qint64(realMs))
            return done();
        // Inside a posted call the event loop wakes only for what is posted after that call began, so
        // the wake of a worker's call queued before it would wait for the call to end: the queue is
        // served here as well.
        if (SxhServeCarriedCalls() && done())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return TRUE;
}

void SxhSetCrossThreadWaitLimit(DWORD realMs)
{
    g_crossThreadLimitMs = realMs;
}

void SxhSetCreateWindowHook(SxhWindowHook hook)
{
    g_createHook = hook;
}
void SxhSetDestroyWindowHook(SxhWindowHook hook)
{
    g_destroyHook = hook;
}
void SxhSetPreTranslateHook(SxhPreTranslateHook hook)
{
    g_preTranslateHook = hook;
}
void SxhSetUiObserver(SxhUiObserver* observer)
{
    g_observer = observer;
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return PostThreadMessageA(GetCurrentThreadId(), Msg, wParam, lParam);
    if (!Alive(hWnd))
        return FALSE;
    MSG m{hWnd, Msg, wParam, lParam, GetTickCount(), {0, 0}};
    return PostWindowMessage(m) ? TRUE : FALSE;
}
