/*
 * Drives modal UI in tests. It installs the layer's hooks and registers itself as the UI observer,
 * so each dialog, property sheet and message box that starts a modal loop reaches OnModalStart,
 * where rules registered beforehand answer it or act on it and a deadline is armed. Each running
 * loop is kept in m_running under a serial taken from m_serial, and OnModalEnd drops it along with
 * its watchdog entry. The first failure abandons the run and ends every open loop with a default
 * answer, while a separate thread aborts the process when a loop outlives its deadline by
 * kLoopGrace. The remaining methods act on and read controls, and CheckLayout reports controls
 * that spill out, clip their text or overlap.
 */
#include "SxhTestDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace
{
// The one installed driver; the constructor aborts when it is already set and the destructor
// clears it.
SxhTestDriver* g_driver = nullptr;

// Class name of h, cut to what fits in 63 characters; stays empty when nothing is copied.
std::string ClassOf(HWND h)
{
    char cls[64] = "";
    ::GetClassNameA(h, cls, sizeof cls);
    return cls;
}

// The buffer is sized from the reported length plus the terminator, then trimmed at the first
// zero, since the copied text can be shorter than the reported length.
std::string TextOf(HWND h)
{
    int n = ::GetWindowTextLengthA(h);
    std::string s(size_t(n) + 1, '\0');
    ::GetWindowTextA(h, s.data(), n + 1);
    s.resize(strlen(s.c_str()));
    return s;
}

// The answer an unattended message box gets: IDOK for MB_OK, IDNO for MB_YESNO, IDABORT for
// MB_ABORTRETRYIGNORE, and IDCANCEL for any other button set such as MB_OKCANCEL or
// MB_YESNOCANCEL.
int DefaultAnswer(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

// True only for an overlap with area: frames (0,0)-(10,10) and (10,0)-(20,10) give a max left of
// 10 and a min right of 10, and 10 < 10 fails, so touching edges do not count.
bool Intersects(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Group boxes and frames hold other controls by design.
bool IsContainer(HWND h)
{
    std::string c = ClassOf(h);
    DWORD s = DWORD(::GetWindowLongA(h, GWL_STYLE));
    if (c == SXH_CLASS_BUTTON)
        return (s & BS_TYPEMASK) == BS_GROUPBOX;
    if (c == SXH_CLASS_STATIC)
    {
        UINT t = s & SS_TYPEMASK;
        return t == SS_ETCHEDFRAME || t == SS_BLACKFRAME || t == SS_GRAYFRAME || t == SS_WHITEFRAME ||
               t == SS_BLACKRECT || t == SS_GRAYRECT || t == SS_WHITERECT;
    }
    return false;
}

// One-line label for reports; window text longer than 40 characters is cut to 40 plus "...".
std::string Describe(HWND h)
{
    char buf[256];
    std::string t = TextOf(h);
    if (t.size() > 40)
        t = t.substr(0, 40) + "...";
    snprintf(buf, sizeof buf, "control %d (%s \"%s\")", ::GetDlgCtrlID(h), ClassOf(h).c_str(), t.c_str());
    return buf;
}
} // namespace

// m_serial is both the loop counter and a liveness token: callbacks hold weak pointers to it and
// do nothing once the driver and its m_serial are gone.
SxhTestDriver::SxhTestDriver()
    : m_modalTimeoutMs(20000), m_serial(std::make_shared<unsigned>(0)), m_boundDialog(nullptr), m_boundMs(0),
      m_refuseUnanswered(false), m_abandoned(false)
{
    if (g_driver)
    {
        fprintf(stderr, "test driver: only one may be installed at a time\n");
        std::abort();
    }
    g_driver = this;
    SxhInstallMfcHooks();
    SxhSetUiObserver(this);
    SxhSetCrossThreadWaitLimit(60000);
    // The watchdog runs on its own thread so that it can still act when the test's thread never
    // returns to a loop that would fire the in-loop deadline.
    m_watchdog = std::thread([this] { Watch(); });
}

SxhTestDriver::~SxhTestDriver()
{
    {
        // The flag is set under the mutex so Watch cannot miss it between its check and its wait;
        // the thread is then woken and joined before the observer is cleared.
        std::lock_guard<std::mutex> l(m_watchMutex);
        m_stopWatch = true;
    }
    m_watchCv.notify_all();
    m_watchdog.join();
    SxhSetUiObserver(nullptr);
    SxhSetCrossThreadWaitLimit(0);
    g_driver = nullptr;
}

// Rules run in the order they were added, and every rule whose template id matches runs, not only
// the first.
void SxhTestDriver::OnModal(UINT templateId, std::function<void(CDialog&)> step)
{
    m_modal.push_back({templateId, std::move(step)});
}

void SxhTestDriver::OnPropertySheet(std::function<void(CPropertySheet&)> step)
{
    m_sheets.push_back(std::move(step));
}

// Rules are tried in order, and the first one whose match accepts the box decides its answer.
void SxhTestDriver::AnswerMessageBox(std::function<bool(const SxhMessageBoxInfo&)> match, int result)
{
    m_boxRules.push_back({std::move(match), result});
}

void SxhTestDriver::AnswerMessageBoxContaining(const std::string& textPart, int result)
{
    AnswerMessageBox([textPart](const SxhMessageBoxInfo& i)
                     { return i.text.find(textPart) != std::string::npos; },
                     result);
}

void SxhTestDriver::AnswerFileDialog(std::function<bool(const SxhFileDialogInfo&)> match,
                                     const std::string& path)
{
    m_pickerRules.push_back({std::move(match), path});
}

// Each failure is printed at once and kept; the first one also abandons the run.
void SxhTestDriver::AddFailure(const std::string& what)
{
    fprintf(stderr, "test driver: %s\n", what.c_str());
    fflush(stderr);
    m_failures.push_back(what);
    Abandon();
}

// After the first fault the run no longer goes as the test meant: every loop still open ends now,
// innermost first, and every later one as it starts, so that the test ends within moments and its
// first report is the fault itself, not a deadline that a loop left waiting runs into.
void SxhTestDriver::Abandon()
{
    // Repeated calls do nothing, so only the first failure ends loops.
    if (m_abandoned)
        return;
    m_abandoned = true;
    // Walks a copy, since ending the dialogs may change m_running while this loop runs.
    const std::vector<std::pair<HWND, unsigned>> running = m_running;
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        EndUnattended(it->first);
}

// Message boxes get their button set's default answer; any other modal window gets IDCANCEL.
void SxhTestDriver::EndUnattended(HWND h)
{
    const SxhMessageBoxInfo* mb = SxhGetMessageBoxInfo(h);
    ::EndDialog(h, mb ? DefaultAnswer(mb->type) : IDCANCEL);
}

namespace
{
// How long past its deadline a loop may stay unserved before the test is stopped.
const auto kLoopGrace = std::chrono::milliseconds(2000);
} // namespace

// Checks every 50 ms, or sooner when woken, whether any watched loop has passed its deadline plus
// kLoopGrace. The wait releases the mutex so ArmDeadline and Unwatch can change m_watched in the
// meantime. Aborting is the only way out here, because the in-loop deadline can fire only while
// the loop runs.
void SxhTestDriver::Watch()
{
    std::unique_lock<std::mutex> l(m_watchMutex);
    while (!m_stopWatch)
    {
        const auto now = std::chrono::steady_clock::now();
        for (const auto& [serial, due] : m_watched)
            if (now >= due.first)
            {
                fprintf(stderr, "test driver: %s, and its loop does not run to end it; stopping\n",
                        due.second.c_str());
                fflush(stderr);
                std::abort();
            }
        m_watchCv.wait_for(l, std::chrono::milliseconds(50));
    }
}

// Called from OnModalEnd once the loop with this serial has ended, so the watchdog forgets it.
void SxhTestDriver::Unwatch(unsigned serial)
{
    std::lock_guard<std::mutex> l(m_watchMutex);
    m_watched.erase(serial);
}

// Two deadlines guard the loop with the serial OnModalStart just took. After realMs the in-loop
// callback fails the test and ends the window; if that callback never gets to run, the watchdog
// aborts at realMs plus kLoopGrace. With the default of 20000 ms, the failure comes at 20 s and
// the abort at 22 s.
void SxhTestDriver::ArmDeadline(HWND h, DWORD realMs, int answer)
{
    unsigned serial = *m_serial;
    {
        char what[128];
        snprintf(what, sizeof what, "window %p still open %u ms after its deadline", static_cast<void*>(h),
                 unsigned(std::chrono::duration_cast<std::chrono::milliseconds>(kLoopGrace).count()));
        std::lock_guard<std::mutex> l(m_watchMutex);
        m_watched[serial] = {
            std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs) + kLoopGrace, what};
    }
    std::weak_ptr<unsigned> alive = m_serial;
    SxhAfterRealTime(
        realMs,
        [this, alive, h, serial, answer, realMs]
        {
            // Skipped when the driver is gone, or when this exact window and serial pair no longer
            // runs; the serial keeps this older deadline from ending a later loop that reuses the
            // handle.
            if (alive.expired())
                return;
            auto it = std::find(m_running.begin(), m_running.end(), std::make_pair(h, serial));
            if (it == m_running.end())
                return;
            char buf[512];
            if (const SxhMessageBoxInfo* mb = SxhGetMessageBoxInfo(h))
                snprintf(buf, sizeof buf, "message box \"%s\": \"%s\" not answered within %u ms",
                         mb->caption.c_str(), mb->text.c_str(), unsigned(realMs));
            else
                snprintf(buf, sizeof buf, "dialog %u \"%s\" still open after %u ms",
                         unsigned(SxhGetDialogTemplateId(h)), TextOf(h).c_str(), unsigned(realMs));
            AddFailure(buf);
            // Already ended when the failure abandoned the run.
            if (std::find(m_running.begin(), m_running.end(), std::make_pair(h, serial)) != m_running.end())
                ::EndDialog(h, answer);
        });
}

// The serial is taken first so that ArmDeadline, called below, keys its entries to this loop.
void SxhTestDriver::OnModalStart(HWND h)
{
    unsigned serial = ++*m_serial;
    m_running.push_back({h, serial});
    if (const SxhMessageBoxInfo* mb = SxhGetMessageBoxInfo(h))
    {
        // m_opened records 0 for message boxes and property sheets, and the template id for
        // dialogs.
        m_opened.push_back(0);
        MessageBoxSeen seen{mb->text, mb->caption, mb->type, mb->fromWorker, mb->owner, 0};
        // After a failure, every new box is still recorded and closes at once with its default
        // answer.
        if (m_abandoned)
        {
            seen.answer = DefaultAnswer(mb->type);
            m_boxes.push_back(seen);
            EndUnattended(h);
            return;
        }
        // The first matching rule wins: the box is recorded with that rule's answer and closed
        // with it.
        for (const BoxRule& r : m_boxRules)
            if (r.match(*mb))
            {
                seen.answer = r.result;
                m_boxes.push_back(seen);
                ::EndDialog(h, r.result);
                return;
            }
        // No deadline is armed on this path: AddFailure abandons the run, and since this box is
        // already in m_running, it is ended there with its default answer.
        if (m_refuseUnanswered)
        {
            // The fault, told as the box appears; the run ends with it.
            seen.answer = DefaultAnswer(mb->type);
            m_boxes.push_back(seen);
            AddFailure("unexpected message box \"" + mb->caption + "\": \"" + mb->text + "\"");
            return;
        }
        // Left to the test's own steps, which may press its buttons.
        m_boxes.push_back(seen);
        // Recorded with answer 0, as no rule chose one.
        ArmDeadline(h, m_modalTimeoutMs, DefaultAnswer(mb->type));
        return;
    }
    // w may be NULL; dynamic_cast of NULL gives NULL, so such a window takes the dialog path
    // below, gets the default deadline and runs no steps.
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (m_abandoned)
    {
        m_opened.push_back(dynamic_cast<CPropertySheet*>(w) ? 0 : SxhGetDialogTemplateId(h));
        EndUnattended(h);
        return;
    }
    if (auto* sheet = dynamic_cast<CPropertySheet*>(w))
    {
        m_opened.push_back(0);
        ArmDeadline(h, m_modalTimeoutMs, IDCANCEL);
        // Every sheet step runs in order, each only while the sheet window still exists, since an
        // earlier step may close it.
        for (auto& step : m_sheets)
            if (::IsWindow(h))
                step(*sheet);
        return;
    }
    UINT id = SxhGetDialogTemplateId(h);
    m_opened.push_back(id);
    // The bound time applies only when this window's object is the dialog RunModal is running;
    // dialogs nested inside it get the default.
    ArmDeadline(h, w && w == m_boundDialog ? m_boundMs : m_modalTimeoutMs, IDCANCEL);
    auto* dlg = dynamic_cast<CDialog*>(w);
    if (!dlg)
        return;
    // A copy: a step may add rules while it runs.
    std::vector<ModalRule> rules = m_modal;
    // A rule runs only while the window lives and is still attached to the same object, since an
    // earlier step may end the dialog.
    for (const ModalRule& r : rules)
        if (r.id == id && ::IsWindow(h) && CWnd::FromHandlePermanent(h) == dlg)
            r.step(*dlg);
}

// Removes the first running entry for h and drops its watchdog deadline; a window that is not in
// the list is ignored.
void SxhTestDriver::OnModalEnd(HWND h)
{
    for (auto it = m_running.begin(); it != m_running.end(); ++it)
        if (it->first == h)
        {
            Unwatch(it->second);
            m_running.erase(it);
            break;
        }
}

// Always returns TRUE. An empty path is the cancelled answer, given when the run is abandoned or
// when no rule matches; the no-match case is also recorded as a failure.
BOOL SxhTestDriver::OnFileDialog(const SxhFileDialogInfo& info, std::string& path)
{
    m_pickers.push_back(info);
    path.clear();
    if (m_abandoned)
        return TRUE; // cancelled, as the run is ending
    for (const PickerRule& r : m_pickerRules)
        if (r.match(info))
        {
            path = r.path;
            return TRUE;
        }
    AddFailure("file picker \"" + info.title + "\" (" + info.filter + ") not answered");
    path.clear();
    return TRUE;
}

// Binds realMs to this dialog only for the duration of DoModal and restores the outer binding
// afterwards, so nested RunModal calls each get their own limit.
INT_PTR SxhTestDriver::RunModal(CDialog& dlg, DWORD realMs)
{
    CWnd* savedDlg = m_boundDialog;
    DWORD savedMs = m_boundMs;
    m_boundDialog = &dlg;
    m_boundMs = realMs;
    INT_PTR r = dlg.DoModal();
    m_boundDialog = savedDlg;
    m_boundMs = savedMs;
    return r;
}

// ---- Acting ----
bool SxhTestDriver::Click(HWND h) const
{
    return SxhUserClick(h) != FALSE;
}
bool SxhTestDriver::SetText(HWND h, const std::string& text) const
{
    return SxhUserType(h, text.c_str()) != FALSE;
}
bool SxhTestDriver::SelectItem(HWND h, int index) const
{
    return SxhUserSelect(h, index) != FALSE;
}
bool SxhTestDriver::Scroll(HWND h, int code, int pos) const
{
    return SxhUserScroll(h, code, pos) != FALSE;
}
bool SxhTestDriver::Spin(HWND h, int steps) const
{
    return SxhUserSpin(h, steps) != FALSE;
}
bool SxhTestDriver::DoubleClickItem(HWND h, int index) const
{
    return SxhUserDoubleClickItem(h, index) != FALSE;
}
bool SxhTestDriver::PressKey(HWND h, UINT vk) const
{
    return SxhUserKey(h, vk) != FALSE;
}
bool SxhTestDriver::PressKey(HWND h, UINT vk, UINT modifiers) const
{
    return SxhUserKeyEx(h, vk, modifiers) != FALSE;
}
bool SxhTestDriver::Close(HWND dialog) const
{
    return SxhUserClose(dialog) != FALSE;
}
bool SxhTestDriver::SysCommand(HWND dialog, UINT id) const
{
    return SxhUserSysCommand(dialog, id) != FALSE;
}

// Clicks at most three times. A box cycling 0, 1, 2 that is at 0 and wanted at 2 takes two clicks.
// A two-state box asked for 2 never reaches it and returns false after the third click.
bool SxhTestDriver::SetCheck(HWND h, int state) const
{
    for (int i = 0; i < 3; ++i)
    {
        if (GetCheck(h) == state)
            return true;
        if (!Click(h))
            return false;
    }
    return GetCheck(h) == state;
}

// ---- Reading ----
std::string SxhTestDriver::GetText(HWND h) const
{
    return h ? TextOf(h) : std::string();
}
// Reads only the window's own WS_VISIBLE bit, so a control inside a hidden parent still counts as
// visible; a null handle gives false.
bool SxhTestDriver::IsVisible(HWND h) const
{
    return h && (::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE);
}
// Reads only the window's own WS_DISABLED bit; a disabled parent is not considered.
bool SxhTestDriver::IsEnabled(HWND h) const
{
    return h && !(::GetWindowLongA(h, GWL_STYLE) & WS_DISABLED);
}
int SxhTestDriver::GetCheck(HWND h) const
{
    return int(::SendMessageA(h, BM_GETCHECK, 0, 0));
}

// Combo boxes and list boxes are read entry by entry, with a negative length treated as empty
// text. List views give their first-column text, and any other class gives an empty list.
std::vector<std::string> SxhTestDriver::Items(HWND h) const
{
    std::vector<std::string> out;
    std::string c = ClassOf(h);
    if (c == SXH_CLASS_COMBOBOX || c == SXH_CLASS_COMBOBOXEX || c == SXH_CLASS_LISTBOX)
    {
        bool combo = c != SXH_CLASS_LISTBOX;
        int n = int(::SendMessageA(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
        {
            int len = int(::SendMessageA(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0));
            std::string s(size_t(std::max(len, 0)) + 1, '\0');
            ::SendMessageA(h, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
            s.resize(strlen(s.c_str()));
            out.push_back(s);
        }
    }
    else if (c == SXH_CLASS_LISTVIEW)
    {
        int n = int(::SendMessageA(h, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            out.push_back(ItemText(h, i, 0));
    }
    return out;
}

// Classes without a selection give -1.
int SxhTestDriver::GetCurSel(HWND h) const
{
    std::string c = ClassOf(h);
    if (c == SXH_CLASS_COMBOBOX || c == SXH_CLASS_COMBOBOXEX)
        return int(::SendMessageA(h, CB_GETCURSEL, 0, 0));
    if (c == SXH_CLASS_LISTBOX)
        return int(::SendMessageA(h, LB_GETCURSEL, 0, 0));
    if (c == SXH_CLASS_LISTVIEW)
        return int(::SendMessageA(h, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    return -1;
}

// Other classes give 0, which is also a valid position.
int SxhTestDriver::GetPos(HWND h) const
{
    std::string c = ClassOf(h);
    if (c == SXH_CLASS_SCROLLBAR)
        return int(::SendMessageA(h, SBM_GETPOS, 0, 0));
    if (c == SXH_CLASS_TRACKBAR)
        return int(::SendMessageA(h, TBM_GETPOS, 0, 0));
    if (c == SXH_CLASS_PROGRESS)
        return int(::SendMessageA(h, PBM_GETPOS, 0, 0));
    if (c == SXH_CLASS_UPDOWN)
        return int(::SendMessageA(h, UDM_GETPOS32, 0, 0));
    return 0;
}

// Column 0 is the item's own text; longer text is cut to fit the 1024-byte buffer.
std::string SxhTestDriver::ItemText(HWND h, int row, int column) const
{
    char buf[1024] = "";
    LVITEMA it{};
    it.iSubItem = column;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    ::SendMessageA(h, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&it));
    return buf;
}

// ---- Time, messages, pictures ----
void SxhTestDriver::After(DWORD ms, std::function<void()> fn)
{
    // The callback is dropped when the driver is gone before it fires.
    std::weak_ptr<unsigned> alive = m_serial;
    SxhAfter(ms,
             [alive, f = std::move(fn)]
             {
                 if (!alive.expired())
                     f();
             });
}

bool SxhTestDriver::PumpUntil(const std::function<bool()>& done, DWORD realMs) const
{
    return SxhPumpUntil(done, realMs) != FALSE;
}

// The data is copied, at least a header's worth even when dbch_size is smaller, into a buffer kept
// in m_deviceData for the driver's lifetime. Posted messages are handled later, when the caller's
// data may already be gone. Without a target, the message goes to each top-level window the layer
// lists, and all of them share the one copy.
void SxhTestDriver::PostDeviceChange(UINT event, const DEV_BROADCAST_HDR* data, HWND target)
{
    LPARAM lp = 0;
    if (data)
    {
        size_t n = std::max<size_t>(data->dbch_size, sizeof(DEV_BROADCAST_HDR));
        auto copy = std::make_unique<std::vector<BYTE>>(n);
        memcpy(copy->data(), data, n);
        lp = LPARAM(copy->data());
        m_deviceData.push_back(std::move(copy));
    }
    if (target)
    {
        ::PostMessageA(target, WM_DEVICECHANGE, event, lp);
        return;
    }
    for (HWND h : SxhTopLevelWindows())
        ::PostMessageA(h, WM_DEVICECHANGE, event, lp);
}

bool SxhTestDriver::RenderToPng(HWND h, const std::string& path) const
{
    return SxhRenderWindowToPng(h, path.c_str()) != FALSE;
}

// Reports three kinds of problem among the dialog's direct visible children that have a layout:
// frames outside the client area, text wider than its room (or taller, for wrapping text), and
// overlaps between controls that are not containers.
std::vector<std::string> SxhTestDriver::CheckLayout(HWND dialog)
{
    std::vector<std::string> problems;
    WORD tid = SxhGetDialogTemplateId(dialog);
    std::set<int> shared;
    // The template's shared place ids end at a zero entry. When both controls of an overlapping
    // pair are listed there, the overlap is not reported.
    if (const SXH_DLGTEMPLATE* t = SxhFindDialogTemplate(tid))
        for (const WORD* p = t->sharedPlaceIds; p && *p; ++p)
            shared.insert(*p);
    char prefix[64];
    snprintf(prefix, sizeof prefix, "template %u: ", unsigned(tid));
    // The client rect starts at 0,0, so right and bottom are the width and height the frames are
    // checked against.
    RECT client{};
    ::GetClientRect(dialog, &client);
    struct Placed
    {
        HWND h;
        RECT frame;
    };
    std::vector<Placed> visible;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        if (!(::GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE))
            continue;
        SxhControlLayout lay{};
        if (!SxhGetControlLayout(c, &lay))
            continue;
        const RECT& f = lay.frame;
        char buf[512];
        if (f.left < 0 || f.top < 0 || f.right > client.right || f.bottom > client.bottom)
        {
            snprintf(buf, sizeof buf, "%s%s lies outside the dialog: (%d,%d)-(%d,%d) in %dx%d", prefix,
                     Describe(c).c_str(), int(f.left), int(f.top), int(f.right), int(f.bottom),
                     int(client.right), int(client.bottom));
            problems.push_back(buf);
        }
        if (lay.hasText)
        {
            std::string text = TextOf(c);
            int roomW = lay.textRoom.right - lay.textRoom.left,
                roomH = lay.textRoom.bottom - lay.textRoom.top;
            // Wrapping text is measured with the room's width as its limit and then checked for
            // height; other text gets 0, and only its width is checked.
            SIZE need = SxhMeasureWindowText(c, text.c_str(), lay.wraps ? roomW : 0);
            // Width overflow is reported first; height is checked only when the width fits.
            if (need.cx > roomW)
            {
                snprintf(buf, sizeof buf, "%s%s: the text needs %d pixels, the control has %d", prefix,
                         Describe(c).c_str(), int(need.cx), roomW);
                problems.push_back(buf);
            }
            else if (lay.wraps && need.cy > roomH)
            {
                snprintf(buf, sizeof buf,
                         "%s%s: the wrapped text needs %d pixels of height, the control has %d", prefix,
                         Describe(c).c_str(), int(need.cy), roomH);
                problems.push_back(buf);
            }
        }
        // Containers are left out of the overlap check, since their frames enclose the controls
        // they hold.
        if (!IsContainer(c))
            visible.push_back({c, f});
    }
    // Each pair is checked once; touching edges do not count as overlap.
    for (size_t i = 0; i < visible.size(); ++i)
        for (size_t j = i + 1; j < visible.size(); ++j)
        {
            if (!Intersects(visible[i].frame, visible[j].frame))
                continue;
            int a = ::GetDlgCtrlID(visible[i].h), b = ::GetDlgCtrlID(visible[j].h);
            if (shared.count(a) && shared.count(b))
                continue;
            problems.push_back(std::string(prefix) + Describe(visible[i].h) + " and " +
                               Describe(visible[j].h) + " overlap");
        }
    return problems;
}
