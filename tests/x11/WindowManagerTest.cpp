// The windows as a window manager on a real X server sees them: owned windows are transients of
// their owners and stay above them when the owner is clicked, a topmost box stays above a window
// shown after it, captions are the ones given (an empty one stays empty), and the frame offers
// only the buttons that the style asks for. The tool's own dialogs keep their windows above the
// dialog they came from, also where that dialog is nobody's main window or not shown yet.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CFirmLoadDialog.h"
#include "CPropertyPage.h"
#include "CPropertySheet.h"
#include "CZeltoToolApp.h"
#include "LocDialog.h"
#include "SimBus.h"
#include "SxhTestDriver.h"
#include "resource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
const DWORD kRealMs = 10000; // the bound on every wait for the window manager

// The test's own connection to the X server, reading what the window manager keeps.
class XServer
{
public:
    // A window read here may be gone already (the window manager's lists lag behind): the
    // error that gives is no fault of the test, and Xlib's own handler would end the process.
    XServer() : m_d(XOpenDisplay(nullptr))
    {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // The requests to activate a window, which go to the root window, reach this connection too.
        if (m_d)
            XSelectInput(m_d, Root(), StructureNotifyMask | SubstructureNotifyMask);
    }
    ~XServer()
    {
        if (m_d)
            XCloseDisplay(m_d);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Open() const { return m_d != nullptr; }
    ::Window Root() const { return DefaultRootWindow(m_d); }
    Atom A(const char* name) const { return XInternAtom(m_d, name, False); }

    std::vector<unsigned long> Longs(::Window w, const char* prop, Atom type) const
    {
        std::vector<unsigned long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_d, w, A(prop), 0, 1024, False, type, &actual, &format, &n, &after, &data) ==
                Success &&
            data && format == 32)
        {
            auto* v = reinterpret_cast<unsigned long*>(data);
            out.assign(v, v + n);
        }
        if (data)
            XFree(data);
        return out;
    }
    // A text property; false when the window has none.
    bool Text(::Window w, const char* prop, std::string* text) const
    {
        Atom actual = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        bool got = XGetWindowProperty(m_d, w, A(prop), 0, 1024, False, AnyPropertyType, &actual, &format, &n,
                                      &after, &data) == Success &&
                   actual != 0;
        if (got)
            text->assign(reinterpret_cast<char*>(data), n);
        if (data)
            XFree(data);
        return got;
    }
    // The managed windows, bottom first.
    std::vector<unsigned long> Stacking() const
    {
        return Longs(Root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    }
    int StackPos(unsigned long w) const
    {
        std::vector<unsigned long> s = Stacking();
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == w)
                return int(i);
        return -1;
    }
    unsigned long TransientFor(unsigned long w) const
    {
        ::Window t = 0;
        return XGetTransientForHint(m_d, ::Window(w), &t) ? t : 0;
    }
    unsigned long Active() const
    {
        std::vector<unsigned long> a = Longs(Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return a.empty() ? 0 : a[0];
    }
    bool HasAtom(unsigned long w, const char* prop, const char* value) const
    {
        for (unsigned long a : Longs(::Window(w), prop, XA_ATOM))
            if (a == A(value))
                return true;
        return false;
    }
    // Asks the window manager to close the window, as its close box does.
    void Close(unsigned long w) const
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = ::Window(w);
        e.xclient.message_type = A("_NET_CLOSE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[1] = 2;
        XSendEvent(m_d, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(m_d);
    }
    bool WindowManagerRuns() const { return !Longs(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }
    // The window's top-left corner on the screen and its size.
    RECT ScreenRect(unsigned long w) const
    {
        XWindowAttributes at{};
        XGetWindowAttributes(m_d, ::Window(w), &at);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_d, ::Window(w), Root(), 0, 0, &x, &y, &child);
        return RECT{x, y, x + at.width, y + at.height};
    }
    void Click(int x, int y) const
    {
        XTestFakeMotionEvent(m_d, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_d, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_d, 1, False, CurrentTime);
        XSync(m_d, False);
    }
    // Types lower-case letters, digits and dots, then presses Enter, as on the keyboard.
    void TypeLine(const std::string& text) const
    {
        auto press = [&](const char* keysym)
        {
            const KeyCode code = XKeysymToKeycode(m_d, XStringToKeysym(keysym));
            XTestFakeKeyEvent(m_d, code, True, CurrentTime);
            XTestFakeKeyEvent(m_d, code, False, CurrentTime);
        };
        for (char c : text)
            press(c == '.' ? "period" : std::string(1, c).c_str());
        press("Return");
        XSync(m_d, False);
    }
    // Returns once the window manager has handled every event sent before: it answers a frame
    // extents request for a window of ours only after those. The program's own events wait
    // meanwhile, so what it does in answer comes later.
    bool WindowManagerCaughtUp()
    {
        ::Window probe = XCreateSimpleWindow(m_d, Root(), 0, 0, 10, 10, 0, 0, 0);
        XSelectInput(m_d, probe, PropertyChangeMask);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = probe;
        e.xclient.message_type = A("_NET_REQUEST_FRAME_EXTENTS");
        e.xclient.format = 32;
        XSendEvent(m_d, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(m_d);
        bool answered = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRealMs);
        while (!answered && std::chrono::steady_clock::now() < deadline)
        {
            if (!XPending(m_d))
            {
                pollfd fd{ConnectionNumber(m_d), POLLIN, 0};
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                poll(&fd, 1, int(std::max<long long>(left.count(), 0)));
                continue;
            }
            XEvent ev{};
            XNextEvent(m_d, &ev);
            Note(ev);
            answered = ev.type == PropertyNotify && ev.xproperty.window == probe &&
                       ev.xproperty.atom == A("_NET_FRAME_EXTENTS");
        }
        XDestroyWindow(m_d, probe);
        XSync(m_d, False);
        return answered;
    }

    // Whether a program asked the window manager to activate w since the last Forget.
    bool ActivationAsked(unsigned long w)
    {
        while (XPending(m_d))
        {
            XEvent ev{};
            XNextEvent(m_d, &ev);
            Note(ev);
        }
        return std::find(m_asked.begin(), m_asked.end(), w) != m_asked.end();
    }
    // Whether a program asked the window manager to activate any window since the last Forget or
    // Take; forgets them in the same step, so that none comes in between unseen.
    bool TakeActivationsAsked()
    {
        ActivationAsked(0);
        const bool any = !m_asked.empty();
        m_asked.clear();
        return any;
    }
    void ForgetActivationsAsked()
    {
        ActivationAsked(0);
        m_asked.clear();
    }

private:
    void Note(const XEvent& ev)
    {
        if (ev.type == ClientMessage && ev.xclient.message_type == A("_NET_ACTIVE_WINDOW"))
            m_asked.push_back(ev.xclient.window);
    }

    Display* m_d;
    std::vector<unsigned long> m_asked;
};

bool WaitFor(const std::function<bool()>& state, DWORD realMs = kRealMs)
{
    return SxhPumpUntil(state, realMs) != FALSE;
}

// What a picker is asked for: its owner, the folder it starts in (NULL: the current one) and the
// buffer of the chosen path, which the request points into.
struct PickerRequest
{
    explicit PickerRequest(HWND owner, LPCSTR folder = NULL)
    {
        o.lStructSize = sizeof o;
        o.hwndOwner = owner;
        o.lpstrFile = file;
        o.nMaxFile = sizeof file;
        o.lpstrInitialDir = folder;
    }
    PickerRequest(const PickerRequest&) = delete;
    PickerRequest& operator=(const PickerRequest&) = delete;

    char file[260] = "";
    OPENFILENAMEA o{};
};

// Runs pick, which opens a file picker, on a worker of its own while the UI thread goes on. A worker
// still waiting for a picker that nobody can close cannot be joined: the process ends instead.
void PickOnAWorker(const std::function<void()>& pick, DWORD realMs)
{
    std::atomic<bool> done{false};
    std::thread t(
        [&]
        {
            pick();
            done = true;
        });
    if (!WaitFor([&] { return done.load(); }, realMs))
    {
        ADD_FAILURE() << "the file picker never ended";
        fflush(stdout);
        std::_Exit(1);
    }
    t.join();
}

const SXH_DLGITEM kItems[] = {
    {SXH_CLASS_BUTTON, IDOK, "OK", 10, 10, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
const SXH_DLGTEMPLATE kOwnerTemplate = {9990, "Owner",         0, 0,      300, 200, kDialogStyle,
                                        0,    "MS Sans Serif", 8, kItems, 1,   NULL};
const SXH_DLGTEMPLATE kDialogTemplate = {9991, "Owned",         0, 0,      120, 60,  kDialogStyle,
                                         0,    "MS Sans Serif", 8, kItems, 1,   NULL};
// Larger than a file picker, so that a click can meet it beside the picker.
const SXH_DLGTEMPLATE kLargeOwnerTemplate = {9994, "Main",          0, 0,      560, 420, kDialogStyle,
                                             0,    "MS Sans Serif", 8, kItems, 1,   NULL};
const SXH_DLGTEMPLATE kNamelessTemplate = {9992, "",     0, 0,   120, 60, kDialogStyle, 0, "MS Sans Serif",
                                           8,    kItems, 1, NULL};
const SXH_DLGTEMPLATE kResizableTemplate = {9993,
                                            "Sized",
                                            0,
                                            0,
                                            120,
                                            60,
                                            kDialogStyle | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                            0,
                                            "MS Sans Serif",
                                            8,
                                            kItems,
                                            1,
                                            NULL};

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

// Runs step inside every modal loop that starts (dialogs and message boxes), then ends the loop
// with result.
class ModalSpy : public SxhUiObserver
{
public:
    explicit ModalSpy(std::function<void(HWND)> step, std::function<void()> pickerStep = nullptr,
                      INT_PTR result = IDOK)
        : m_step(std::move(step)), m_pickerStep(std::move(pickerStep)), m_result(result)
    {
        SxhSetUiObserver(this);
    }
    ~ModalSpy() override { SxhSetUiObserver(nullptr); }
    void OnModalStart(HWND h) override
    {
        m_step(h);
        ::EndDialog(h, m_result);
    }
    void OnModalEnd(HWND) override {}
    // The real picker is shown; the step runs inside its loop.
    BOOL OnFileDialog(const SxhFileDialogInfo&, std::string&) override
    {
        if (m_pickerStep)
            SxhPostToUiThread(m_pickerStep);
        return FALSE;
    }

private:
    std::function<void(HWND)> m_step;
    std::function<void()> m_pickerStep;
    INT_PTR m_result;
};

class WindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_x.Open()) << "no X server";
        ASSERT_TRUE(WaitFor([&] { return m_x.WindowManagerRuns(); })) << "no window manager came up";
    }
    void TearDown() override
    {
        for (HWND h : m_made)
            if (::IsWindow(h))
                ::DestroyWindow(h);
    }
    // A top-level dialog, shown, once the window manager has taken it in.
    HWND Show(const SXH_DLGTEMPLATE& t, HWND owner = NULL)
    {
        HWND h = ::CreateDialogIndirectParamA(SxhResourceInstance(), &t, owner, &PlainProc, 0);
        if (!h)
            return NULL;
        m_made.push_back(h);
        ::ShowWindow(h, SW_SHOW);
        EXPECT_TRUE(Managed(h)) << "window \"" << t.caption << "\" never managed: " << X(h) << " "
                                << ::testing::PrintToString(m_x.Stacking());
        return h;
    }
    bool Managed(HWND h)
    {
        return WaitFor([&] { return SxhNativeWindowId(h) && m_x.StackPos(SxhNativeWindowId(h)) >= 0; });
    }
    unsigned long X(HWND h) { return SxhNativeWindowId(h); }

    // What a click on the owner's corner leaves of a window above that owner: whether the window
    // manager caught up with the click, and whether the window stayed above and was made active again.
    struct AfterClick
    {
        bool caughtUp = false, above = false, active = false;
    };
    AfterClick ClickOwnersCorner(unsigned long w, unsigned long owner)
    {
        const RECT o = m_x.ScreenRect(owner);
        return ClickOwnerAt(w, owner, POINT{o.left + 4, o.top + 4});
    }
    AfterClick ClickOwnerAt(unsigned long w, unsigned long owner, POINT at)
    {
        // A window that opened is activated once it is mapped, and the toolkit asks for that only
        // then: had the click come first, that late request would move the focus after it.
        WaitFor([&] { return m_x.Active() == w; });
        m_x.ForgetActivationsAsked();
        m_x.Click(int(at.x), int(at.y));
        AfterClick after;
        after.caughtUp = m_x.WindowManagerCaughtUp();
        after.above = m_x.StackPos(w) > m_x.StackPos(owner);
        // The click activates the owner (the window manager does, or the toolkit asks it to), and the
        // program answers that by asking for w. The active window tells what the click left only
        // once the window manager has dealt with that request: before, it may still name w from
        // before the click.
        const bool asked = WaitFor([&] { return m_x.ActivationAsked(w); });
        after.caughtUp = after.caughtUp && m_x.WindowManagerCaughtUp();
        after.active = asked && WaitFor([&] { return m_x.Active() == w; });
        after.above = after.above && m_x.StackPos(w) > m_x.StackPos(owner);
        return after;
    }
    // Whether the keyboard came to rest on w after a click on its owner, so that what is typed next
    // goes to w. The click sets off a few activations in turn: the window manager activates the
    // owner, the program hands that on to w, and the toolkit may ask for the window it was clicked
    // in besides, which the window manager can serve after w was already active; the keyboard then
    // passes through the owner once more. A round is the program dealing with its events and the
    // window manager catching up; at rest, w stays active through two rounds in which nothing is
    // asked for, the second begun only after the program has dealt with what the first one left.
    bool KeyboardSettledOn(unsigned long w)
    {
        int quiet = 0;
        return WaitFor(
            [&]
            {
                const bool asked = m_x.TakeActivationsAsked();
                const bool still = m_x.WindowManagerCaughtUp() && !asked && m_x.Active() == w;
                quiet = still ? quiet + 1 : 0;
                return quiet >= 2;
            });
    }
    // A corner of the owner well clear of the window w and its frame, where a click meets the owner
    // alone: a window placed before its dialog, or larger than that dialog, need not be centred on it.
    std::optional<POINT> CornerClearOf(unsigned long owner, unsigned long w)
    {
        const RECT o = m_x.ScreenRect(owner), b = m_x.ScreenRect(w);
        const int margin = 40;
        for (const POINT& p : {POINT{o.left + 4, o.top + 4}, POINT{o.right - 5, o.top + 4},
                               POINT{o.left + 4, o.bottom - 5}, POINT{o.right - 5, o.bottom - 5}})
            if (p.x < b.left - margin || p.x >= b.right + margin || p.y < b.top - margin ||
                p.y >= b.bottom + margin)
                return p;
        return std::nullopt;
    }

    XServer m_x;
    std::vector<HWND> m_made;
};

struct OwnedKind
{
    const char* name;
    std::function<void(HWND owner)> open; // opens one modal window owned by owner, returns after it
};

TEST_F(WindowManager, EveryOwnedWindowIsATransientOfItsOwner)
{
    HWND owner = Show(kOwnerTemplate);
    ASSERT_NE(owner, nullptr);
    const OwnedKind kinds[] = {
        {"modal dialog", [](HWND o)
         { ::DialogBoxIndirectParamA(SxhResourceInstance(), &kDialogTemplate, o, &PlainProc, 0); }},
        {"message box", [](HWND o) { ::MessageBoxA(o, "Text", "Box", MB_OK); }},
        {"message box of a worker",
         [](HWND o)
         {
             int answer = 0;
             std::thread t([&] { answer = ::MessageBoxA(o, "Text", "Box", MB_OK); });
             SxhPumpUntil([&] { return answer != 0; }, kRealMs);
             t.join();
         }},
        {"property sheet",
         [](HWND o)
         {
             CPropertyPage page(IDD_SAMPLE_PAGE1);
             CPropertySheet sheet("", CWnd::FromHandle(o));
             sheet.AddPage(&page);
             sheet.DoModal();
         }},
        {"box of an owned control's window",
         [](HWND o) { ::MessageBoxA(::GetDlgItem(o, IDOK), "Text", "", MB_OK | MB_TOPMOST); }},
    };
    for (const OwnedKind& k : kinds)
    {
        SCOPED_TRACE(k.name);
        unsigned long seen = 0;
        bool opened = false;
        ModalSpy spy(
            [&](HWND h)
            {
                opened = true;
                WaitFor([&] { return Managed(h) && (seen = m_x.TransientFor(X(h))) == X(owner); });
            });
        k.open(owner);
        EXPECT_TRUE(opened);
        EXPECT_EQ(seen, X(owner)) << "WM_TRANSIENT_FOR does not name the owner";
    }
    // The file picker, from a worker as the firmware load opens it.
    {
        unsigned long picker = 0;
        // Windows closed before may still be listed for a while.
        const std::vector<unsigned long> before = m_x.Stacking();
        auto isNew = [&](unsigned long w)
        { return std::find(before.begin(), before.end(), w) == before.end(); };
        ModalSpy spy([](HWND) {},
                     [&]
                     {
                         WaitFor(
                             [&]
                             {
                                 for (unsigned long w : m_x.Stacking())
                                     if (isNew(w) && m_x.TransientFor(w) == X(owner))
                                         picker = w;
                                 return picker != 0;
                             });
                         // Without an owner relation it is closed all the same, so the worker ends.
                         for (unsigned long w : m_x.Stacking())
                             if (w == picker || (!picker && isNew(w)))
                                 m_x.Close(w);
                     });
        BOOL chosen = TRUE;
        // Longer than the picker step's own wait, which runs inside this one.
        PickOnAWorker(
            [&]
            {
                PickerRequest r(owner);
                chosen = ::GetOpenFileNameA(&r.o);
            },
            3 * kRealMs);
        EXPECT_FALSE(chosen) << "closed without a choice";
        EXPECT_NE(picker, 0ul) << "no picker transient for the owner";
    }
    // A modeless window with an owner, as the wait dialogs are.
    HWND wait = Show(kDialogTemplate, owner);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(m_x.TransientFor(X(wait)), X(owner));
    // A window without owner belongs to nobody.
    EXPECT_EQ(m_x.TransientFor(X(owner)), 0ul);
}

TEST_F(WindowManager, AClickOnTheDisabledOwnerLeavesItsModalDialogAboveAndActive)
{
    HWND owner = Show(kOwnerTemplate);
    ASSERT_NE(owner, nullptr);
    AfterClick after;
    ModalSpy spy(
        [&](HWND h)
        {
            ASSERT_TRUE(Managed(h));
            ASSERT_TRUE(WaitFor([&] { return m_x.StackPos(X(h)) > m_x.StackPos(X(owner)); }));
            // The owner's corner lies outside the dialog, which is centred on it.
            after = ClickOwnersCorner(X(h), X(owner));
        });
    ::DialogBoxIndirectParamA(SxhResourceInstance(), &kDialogTemplate, owner, &PlainProc, 0);
    EXPECT_TRUE(after.caughtUp);
    EXPECT_TRUE(after.above) << "the owner came up over its modal dialog";
    EXPECT_TRUE(after.active) << "the modal dialog was not activated again";
}

// A dialog that tells a fault from its initialisation (a read that failed), before it is shown.
INT_PTR CALLBACK TellsOnInitProc(HWND h, UINT msg, WPARAM, LPARAM)
{
    if (msg != WM_INITDIALOG)
        return FALSE;
    ::MessageBoxA(h, "The unit does not answer.", "Box", MB_OK);
    return TRUE;
}

// The box of a dialog not shown yet goes with that dialog's shown owner: a click on the owner
// leaves the box above and active.
TEST_F(WindowManager, ABoxWhoseDialogIsNotShownYetStaysAboveTheShownOwner)
{
    HWND owner = Show(kOwnerTemplate);
    ASSERT_NE(owner, nullptr);
    int modals = 0;
    unsigned long transientFor = 0;
    AfterClick after;
    ModalSpy spy(
        [&](HWND h)
        {
            // The box comes first; the dialog's own loop, after it, only ends.
            if (modals++ != 0)
                return;
            ASSERT_TRUE(Managed(h));
            ASSERT_TRUE(WaitFor([&] { return m_x.StackPos(X(h)) > m_x.StackPos(X(owner)); }));
            transientFor = m_x.TransientFor(X(h));
            const std::optional<POINT> clear = CornerClearOf(X(owner), X(h));
            ASSERT_TRUE(clear) << "the box covers every corner of its owner";
            after = ClickOwnerAt(X(h), X(owner), *clear);
        });
    ::DialogBoxIndirectParamA(SxhResourceInstance(), &kDialogTemplate, owner, &TellsOnInitProc, 0);
    EXPECT_EQ(modals, 2) << "the box and then its dialog";
    EXPECT_TRUE(after.caughtUp);
    EXPECT_EQ(transientFor, X(owner)) << "WM_TRANSIENT_FOR does not name the shown owner";
    EXPECT_TRUE(after.above) << "the owner came up over the box";
    EXPECT_TRUE(after.active) << "the box was not activated again";
}

// A picker that a shown modal dialog opens (the firmware load's "Open" button) runs outside the
// layer's own windows, yet a click on the disabled main dialog below that dialog makes the picker the
// active window again, and what the user types next lands in its file-name field: Enter then picks
// the typed file. The open and the save picker alike.
TEST_F(WindowManager, AClickOnTheMainDialogGivesTheKeyboardBackToThePickerOfItsDialog)
{
    HWND owner = Show(kLargeOwnerTemplate);
    ASSERT_NE(owner, nullptr);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "picked";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "keys.txt") << "firmware\n";
    struct Case
    {
        const char* name;
        bool open, fromWorker;
        const char* typed;
    } cases[] = {{"open picker", true, false, "keys.txt"},
                 {"save picker", false, false, "saved.dat"},
                 {"open picker of a worker", true, true, "keys.txt"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Windows closed before may still be listed for a while.
        const std::vector<unsigned long> before = m_x.Stacking();
        auto isNew = [&](unsigned long w)
        { return std::find(before.begin(), before.end(), w) == before.end(); };
        unsigned long picker = 0, dialogWindow = 0;
        bool corner = false, settled = false, picked = false;
        AfterClick after;
        BOOL chosen = FALSE;
        std::string path;
        ModalSpy spy(
            [&](HWND dialog)
            {
                ASSERT_TRUE(Managed(dialog));
                dialogWindow = X(dialog);
                // Its activation, which the toolkit asks for once the window is mapped, comes before
                // the picker's, so that nothing but the click moves the focus afterwards.
                ASSERT_TRUE(WaitFor([&] { return m_x.Active() == dialogWindow; }))
                    << "the dialog never became active";
                PickerRequest r(dialog, folder.c_str());
                auto pick = [&] { chosen = c.open ? ::GetOpenFileNameA(&r.o) : ::GetSaveFileNameA(&r.o); };
                if (c.fromWorker)
                    // Longer than the picker step's own waits, which end the picker or the process.
                    PickOnAWorker(pick, 8 * kRealMs);
                else
                    pick();
                path = r.file;
            },
            [&]
            {
                WaitFor(
                    [&]
                    {
                        for (unsigned long w : m_x.Stacking())
                            if (isNew(w) && w != X(owner) && w != dialogWindow)
                                picker = w;
                        return picker != 0 && m_x.StackPos(picker) > m_x.StackPos(X(owner));
                    });
                if (const std::optional<POINT> at = picker ? CornerClearOf(X(owner), picker) : std::nullopt)
                {
                    corner = true;
                    after = ClickOwnerAt(picker, X(owner), *at);
                    settled = KeyboardSettledOn(picker);
                    m_x.TypeLine(c.typed);
                    picked = WaitFor([&] { return m_x.StackPos(picker) < 0; });
                }
                if (picker && !picked)
                    m_x.Close(picker);
                // The picker runs on this thread: one that is not gone can never end.
                if (!picker || !WaitFor([&] { return m_x.StackPos(picker) < 0; }))
                {
                    ADD_FAILURE() << "the picker never came or never went";
                    fflush(stdout);
                    std::_Exit(1);
                }
            });
        ::DialogBoxIndirectParamA(SxhResourceInstance(), &kDialogTemplate, owner, &PlainProc, 0);
        ASSERT_TRUE(corner) << "the picker covers every corner of the main dialog";
        EXPECT_TRUE(after.caughtUp);
        EXPECT_TRUE(after.above) << "the main dialog came up over the picker";
        EXPECT_TRUE(after.active) << "the disabled main dialog kept the focus";
        EXPECT_TRUE(settled) << "the keyboard did not stay with the picker after the click";
        EXPECT_TRUE(picked) << "Enter never reached the picker";
        EXPECT_TRUE(chosen) << "nothing was picked";
        EXPECT_EQ(path, (folder / c.typed).string()) << "the typed name did not land in the file-name field";
    }
}

TEST_F(WindowManager, ATopmostBoxStaysAboveAWindowShownAfterIt)
{
    HWND owner = Show(kOwnerTemplate);
    ASSERT_NE(owner, nullptr);
    int boxPos = -1, laterPos = -1;
    bool flagged = false;
    ModalSpy spy(
        [&](HWND h)
        {
            ASSERT_TRUE(Managed(h));
            HWND later = Show(kResizableTemplate);
            ASSERT_NE(later, nullptr);
            ASSERT_TRUE(m_x.WindowManagerCaughtUp());
            flagged = m_x.HasAtom(X(h), "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
            boxPos = m_x.StackPos(X(h));
            laterPos = m_x.StackPos(X(later));
        });
    ::MessageBoxA(owner, "Put the plate on the glass.", "", MB_OK | MB_TOPMOST);
    EXPECT_TRUE(flagged);
    EXPECT_GT(boxPos, laterPos);
}

// What the window manager draws in the frame, blanks trimmed.
std::string Shown(XServer& x, unsigned long w)
{
    std::string name = "(none)";
    if (!x.WindowManagerCaughtUp() || !x.Text(w, "_NET_WM_VISIBLE_NAME", &name))
        return name;
    size_t a = name.find_first_not_of(' '), b = name.find_last_not_of(' ');
    return a == std::string::npos ? "" : name.substr(a, b - a + 1);
}

TEST_F(WindowManager, CaptionsAreTheOnesGivenAndAnEmptyOneStaysEmpty)
{
    HWND owner = Show(kOwnerTemplate);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(Shown(m_x, X(owner)), "Owner");
    HWND nameless = Show(kNamelessTemplate);
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(Shown(m_x, X(nameless)), "") << "a dialog without caption";
    char text[8] = "?";
    EXPECT_EQ(::GetWindowTextA(nameless, text, sizeof text), 0);

    struct Box
    {
        const char* caption;
        const char* shown;
    } boxes[] = {{"", ""}, {nullptr, "Error"}, {"Failure", "Failure"}};
    for (const Box& b : boxes)
    {
        SCOPED_TRACE(b.shown);
        std::string shown = "?";
        ModalSpy spy(
            [&](HWND h)
            {
                ASSERT_TRUE(Managed(h));
                shown = Shown(m_x, X(h));
            });
        ::MessageBoxA(owner, "Text", b.caption, MB_OK);
        EXPECT_EQ(shown, b.shown);
    }
    // A wizard without title, as the board check runs outside the checker's mode.
    std::string sheetShown = "?";
    {
        ModalSpy spy(
            [&](HWND h)
            {
                ASSERT_TRUE(Managed(h));
                sheetShown = Shown(m_x, X(h));
            });
        CPropertyPage page(IDD_SAMPLE_PAGE1);
        CPropertySheet sheet("", CWnd::FromHandle(owner));
        sheet.SetWizardMode();
        sheet.AddPage(&page);
        sheet.DoModal();
    }
    EXPECT_EQ(sheetShown, "");
}

TEST_F(WindowManager, AMessageBoxIsCentredOnItsOwnerAndWideEnoughForItsCaption)
{
    HWND owner = Show(kOwnerTemplate);
    ASSERT_NE(owner, nullptr);
    ::SetWindowPos(owner, NULL, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT o{}, b{};
    int captionWidth = 0;
    const char* caption = "A caption far longer than the box's one short line of text";
    ModalSpy spy(
        [&](HWND h)
        {
            ASSERT_TRUE(Managed(h));
            o = m_x.ScreenRect(X(owner));
            b = m_x.ScreenRect(X(h));
            captionWidth = int(SxhMeasureWindowText(h, caption, 0).cx);
        });
    ::MessageBoxA(owner, "Short.", caption, MB_OK);
    EXPECT_NEAR((o.left + o.right) / 2, (b.left + b.right) / 2, 2);
    EXPECT_NEAR((o.top + o.bottom) / 2, (b.top + b.bottom) / 2, 2);
    EXPECT_GT(o.left, 100) << "the owner did not move";
    EXPECT_GT(b.right - b.left, captionWidth);
}

TEST_F(WindowManager, TheFrameOffersOnlyTheButtonsTheStyleAsksFor)
{
    struct Case
    {
        const SXH_DLGTEMPLATE* t;
        bool minimize, maximize;
    } cases[] = {{&kOwnerTemplate, false, false}, {&kResizableTemplate, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t->caption);
        HWND h = Show(*c.t);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(m_x.WindowManagerCaughtUp());
        // What the window asks the window manager for, in the Motif hints: the functions (8
        // minimise, 16 maximise) and the frame's buttons (32 minimise, 64 maximise).
        std::vector<unsigned long> hints = m_x.Longs(X(h), "_MOTIF_WM_HINTS", m_x.A("_MOTIF_WM_HINTS"));
        ASSERT_GE(hints.size(), 3u);
        ASSERT_EQ(hints[0] & 3, 3u) << "no functions or decorations given";
        EXPECT_EQ((hints[1] & 8) != 0, c.minimize);
        EXPECT_EQ((hints[1] & 16) != 0, c.maximize);
        EXPECT_EQ((hints[2] & 32) != 0, c.minimize);
        EXPECT_EQ((hints[2] & 64) != 0, c.maximize);
        // The window manager's own verdict (this one offers minimising to every window).
        EXPECT_EQ(m_x.HasAtom(X(h), "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_VERT"), c.maximize);
    }
}
// The tool's own dialogs: its application object, and the simulated unit for those that talk to it.
class WindowManagerWithTool : public WindowManager
{
protected:
    void OpenUnit()
    {
        m_sim.emplace(m_device);
        ASSERT_TRUE(m_app.m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }

    std::shared_ptr<SimDevice> m_device = std::make_shared<SimDevice>();
    std::optional<SimInstallGuard> m_sim;
    CZeltoToolApp m_app;
};

// Factory QA Mode is nobody's main window, yet the serial number dialog that its step 1 opens
// without a parent belongs to it: a click on Factory QA Mode leaves that dialog above and active.
TEST_F(WindowManagerWithTool, TheSerialNumberDialogStaysAboveFactoryQAModeAfterAClickOnIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenUnit());
    HWND qa = NULL;
    unsigned long qaWindow = 0, transientFor = 0;
    bool opened = false;
    AfterClick after;
    ModalSpy spy(
        [&](HWND h)
        {
            switch (SxhGetDialogTemplateId(h))
            {
            case IDD_FACTORY_QA:
                qa = h;
                ASSERT_TRUE(Managed(h));
                qaWindow = X(h);
                ::SendMessageA(::GetDlgItem(h, IDC_QA_SERIAL_INPUT), BM_CLICK, 0, 0);
                break;
            case IDD_SERIAL_INPUT:
            {
                opened = true;
                ASSERT_TRUE(Managed(h));
                ASSERT_TRUE(WaitFor([&] { return m_x.StackPos(X(h)) > m_x.StackPos(qaWindow); }));
                transientFor = m_x.TransientFor(X(h));
                // The corner of Factory QA Mode lies outside the smaller serial number dialog.
                after = ClickOwnersCorner(X(h), qaWindow);
                break;
            }
            default:
                ADD_FAILURE() << "a window of template " << SxhGetDialogTemplateId(h) << " opened";
            }
        },
        nullptr, IDCANCEL);
    m_app.RunFactoryQAMode();
    ASSERT_NE(qa, nullptr) << "Factory QA Mode never ran";
    EXPECT_TRUE(opened) << "no serial number dialog";
    EXPECT_TRUE(after.caughtUp);
    EXPECT_EQ(transientFor, qaWindow) << "WM_TRANSIENT_FOR does not name Factory QA Mode";
    EXPECT_TRUE(after.above) << "Factory QA Mode came up over the serial number dialog";
    EXPECT_TRUE(after.active) << "the serial number dialog was not activated again";
}

// The firmware load opens its "Open" picker while its dialog initialises, before that dialog is
// shown: the picker goes with the main dialog instead, and stays above it and active after a click
// on it.
TEST_F(WindowManagerWithTool, TheFirmwarePickerOpenedBeforeItsDialogIsShownStaysAboveTheMainDialog)
{
    CDialog mainDialog; // stands in for the main dialog, the application's main window
    ASSERT_TRUE(mainDialog.CreateIndirect(&kLargeOwnerTemplate));
    mainDialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(Managed(mainDialog.m_hWnd));
    m_app.m_pMainWnd = &mainDialog;
    const unsigned long main = X(mainDialog.m_hWnd);
    // Windows closed before may still be listed for a while.
    const std::vector<unsigned long> before = m_x.Stacking();
    auto isNew = [&](unsigned long w) { return std::find(before.begin(), before.end(), w) == before.end(); };
    unsigned long picker = 0, transientFor = 0;
    AfterClick after;
    ModalSpy spy([](HWND h)
                 { ADD_FAILURE() << "a window of template " << SxhGetDialogTemplateId(h) << " opened"; },
                 [&]
                 {
                     WaitFor(
                         [&]
                         {
                             for (unsigned long w : m_x.Stacking())
                                 if (isNew(w))
                                     picker = w;
                             return picker != 0;
                         });
                     if (picker && WaitFor([&] { return m_x.StackPos(picker) > m_x.StackPos(main); }))
                     {
                         transientFor = m_x.TransientFor(picker);
                         // The picker is larger than the dialog and may cover some of its corners.
                         if (const std::optional<POINT> at = CornerClearOf(main, picker))
                             after = ClickOwnerAt(picker, main, *at);
                         else
                             ADD_FAILURE() << "the picker covers every corner of the main dialog";
                     }
                     if (picker)
                         m_x.Close(picker);
                     // The picker runs on this thread: one that is not gone can never end.
                     if (!picker || !WaitFor([&] { return m_x.StackPos(picker) < 0; }))
                     {
                         ADD_FAILURE() << "the picker never came or never went";
                         fflush(stdout);
                         std::_Exit(1);
                     }
                 });
    CFirmLoadDialog dlg;
    EXPECT_EQ(LocDoModal(dlg, IDD_FIRM_LOAD), 1) << "the picker was not cancelled";
    m_app.m_pMainWnd = NULL;
    EXPECT_TRUE(after.caughtUp);
    EXPECT_EQ(transientFor, main) << "WM_TRANSIENT_FOR does not name the main dialog";
    EXPECT_TRUE(after.above) << "the main dialog came up over the picker";
    EXPECT_TRUE(after.active) << "the disabled main dialog kept the focus";
}
} // namespace
