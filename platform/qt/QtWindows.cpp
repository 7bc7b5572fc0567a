// Window records and the window functions that work on any class.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "QtInternal.h"
#include "WinTime.h"

namespace sxh
{
namespace
{
// Owns every window record, keyed by handle. Find looks records up here, and FreeRecord erases
// them.
std::unordered_map<HWND, std::unique_ptr<Window>> g_windows;
// Handles of windows created without a known parent, in creation order. The scans that look for
// the newest window walk it from the back.
std::vector<HWND> g_topLevels;
// Handles start here and advance by 4 on each creation, and the counter never goes back, so a
// handle is not handed out twice.
uintptr_t g_nextHandle = 0x10000;
// The last focus known for a handle. GetFocus refreshes it from Qt's focus widget.
HWND g_focus = NULL;
HWND g_capture = NULL;
// Changed only through MarkBusy. While it is positive, FreeRecord defers deleting widgets.
int g_busyDepth = 0;

// Copies at most n-1 bytes and a terminator. "Hello" with n=3 gives "He" and copied=2. A null
// buffer or n<=0 writes nothing and reports 0.
void CopyText(const std::string& s, LPSTR buf, int n, int* copied)
{
    int len = 0;
    if (buf && n > 0)
    {
        len = std::min(int(s.size()), n - 1);
        memcpy(buf, s.data(), size_t(len));
        buf[len] = 0;
    }
    if (copied)
        *copied = len;
}
} // namespace

std::recursive_mutex& RecordLock()
{
    // The mutex is allocated once and never deleted, so it stays valid for code that runs during
    // program exit.
    static auto* m = new std::recursive_mutex;
    return *m;
}

Window* Find(HWND h)
{
    // Takes no lock itself. A null handle gives nullptr without a lookup.
    if (!h)
        return nullptr;
    auto it = g_windows.find(h);
    return it == g_windows.end() ? nullptr : it->second.get();
}

bool Alive(HWND h)
{
    // Unlike Find, it takes the record lock, so it can be called from other threads.
    std::lock_guard<std::recursive_mutex> l(RecordLock());
    return h && g_windows.count(h) != 0;
}

QString Q(const std::string& s)
{
    // Passing the size keeps any embedded NUL bytes. The LPCSTR overload turns a null pointer into
    // an empty string.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
QString Q(LPCSTR s)
{
    return QString::fromUtf8(s ? s : "");
}
std::string U(const QString& s)
{
    return s.toUtf8().toStdString();
}

HWND TopLevelOf(HWND h)
{
    Window* w = Find(h);
    // Climbs parent links to the window that has none. An unknown handle, or a parent link to a
    // freed record, gives NULL.
    while (w && w->parent)
    {
        h = w->parent;
        w = Find(h);
    }
    return w ? h : NULL;
}

HWND DialogOf(HWND h)
{
    // Checks the window itself first, then each ancestor, and returns the nearest one of
    // Kind::Dialog.
    for (Window* w = Find(h); w; w = Find(w->parent))
        if (w->kind == Kind::Dialog)
            return w->h;
    return NULL;
}

QRect ScreenRect(Window* w)
{
    QRect r = w->rect;
    // Each ancestor's top-left is added, and a top-level's rect is taken as screen coordinates. A
    // child at (10,20) inside a top-level at (100,200) lands at (110,220).
    for (Window* p = Find(w->parent); p; p = Find(p->parent))
        r.translate(p->rect.topLeft());
    return r;
}

void MarkBusy(HWND, int delta)
{
    // The handle is ignored, and only the global depth changes.
    g_busyDepth += delta;
}

LRESULT Notify(Window* w, int code)
{
    if (!w->parent)
        return 0;
    // Sends WM_COMMAND with the control id in the low word and the code in the high word. A window
    // without a parent gets 0.
    return SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code), LPARAM(w->h));
}

LRESULT NotifyNm(Window* w, NMHDR* hdr)
{
    if (!w->parent)
        return 0;
    // Fills in the sender's handle and id, so callers only set the code and their own fields.
    hdr->hwndFrom = w->h;
    hdr->idFrom = w->id;
    return SendMessageA(w->parent, WM_NOTIFY, WPARAM(w->id), LPARAM(hdr));
}

// A top-level window without a sizing frame has the one size its code gives it.
void ApplyGeometry(Window* w)
{
    // Nothing to place until the window has a widget.
    if (!w->widget)
        return;
    if (!w->parent && !(w->style & WS_THICKFRAME))
        w->widget->setFixedSize(w->rect.size());
    w->widget->setGeometry(w->rect);
}

void SetRect(Window* w, const QRect& asked, bool sendSize)
{
    // The record takes the adjusted rect, not the one asked for. WM_SIZE goes out only when the
    // size really changed and sendSize is set, so a pure move sends nothing.
    QRect r = AdjustedRect(w, asked);
    bool sized = r.size() != w->rect.size();
    Change([&] { w->rect = r; });
    ApplyGeometry(w);
    // Multi-line buttons are resynced on resize so their widget follows the new width.
    if (sized && w->kind == Kind::Button && (w->style & BS_MULTILINE))
        SyncWidget(w);
    if (sized && sendSize)
        SendMessageA(w->h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.width(), r.height()));
}

Window* NewWindow(Kind kind, const std::string& cls, const std::string& text, DWORD style, DWORD exStyle,
                  const QRect& rect, HWND parentOrOwner, UINT id)
{
    // The record is built and linked into the map and lists before any widget exists, so
    // CreateWidget and the create hook can already Find it.
    EnsureApp();
    auto w = std::make_unique<Window>();
    Window* p = w.get();
    p->h = HWND(g_nextHandle);
    g_nextHandle += 4;
    p->kind = kind;
    p->className = cls;
    p->text = text;
    p->style = style;
    p->exStyle = exStyle;
    p->rect = rect;
    p->classProc = ClassProcOf(kind);
    p->proc = p->classProc;
    // New up-downs start with minVal 100 and maxVal 0, a reversed range that UpDownLow and
    // UpDownHigh order when clamping.
    if (kind == Kind::UpDown)
    {
        p->minVal = 100;
        p->maxVal = 0;
    }
    Window* parent = nullptr;
    if (style & WS_CHILD)
    {
        // A child whose parent handle is unknown gets parent NULL and is listed among the
        // top-levels. A non-child's owner is the top-level of the handle given, so naming a
        // control as owner means its top window.
        parent = Find(parentOrOwner);
        p->parent = parent ? parent->h : NULL;
        p->id = id;
    }
    else
        p->owner = TopLevelOf(parentOrOwner);
    QRect adjusted = AdjustedRect(p, rect);
    Change(
        [&]
        {
            p->rect = adjusted;
            // The record and its link in the parent's children or the top-level list are added in
            // one change.
            g_windows[p->h] = std::move(w);
            if (parent)
                parent->children.push_back(p->h);
            else
                g_topLevels.push_back(p->h);
        });
    p->widget = CreateWidget(p, parent ? parent->widget.data() : nullptr);
    if (p->widget)
    {
        // This property lets GetFocus map a focused Qt widget back to its handle.
        p->widget->setProperty("sxhHwnd", qulonglong(uintptr_t(p->h)));
        ApplyGeometry(p);
        p->widget->setEnabled(!(style & WS_DISABLED));
        // Only children take their visibility here. Top-levels are shown later by ShowWindow in
        // CreateWindowExA.
        if (parent)
            p->widget->setVisible(style & WS_VISIBLE);
    }
    return p;
}

namespace
{
void SendDestroy(HWND h)
{
    Window* w = Find(h);
    if (!w)
        return;
    // The destroying flag makes DestroyWindow refuse a second call on this window.
    w->destroying = true;
    for (auto& t : w->timers)
        StopQtTimer(t.second.qtId);
    w->timers.clear();
    w->ended = true;
    if (w->onEnd)
    {
        // The callback is moved out and cleared before it runs, so a nested destroy cannot run it
        // twice.
        auto end = std::move(w->onEnd);
        w->onEnd = nullptr;
        end(w->endResult);
    }
    SendMessageA(h, WM_DESTROY, 0, 0);
    // WM_DESTROY reaches the parent before its children. The record is looked up again, and the
    // child list is copied, because handlers may destroy windows or change the list.
    w = Find(h);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        SendDestroy(c);
}

void FreeRecord(HWND h)
{
    Window* w = Find(h);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    // Children are freed before their parent, each getting WM_NCDESTROY, so the whole subtree goes
    // bottom-up.
    for (HWND c : kids)
        FreeRecord(c);
    SendMessageA(h, WM_NCDESTROY, 0, 0);
    if (g_destroyHook)
        g_destroyHook(h);
    // The WM_NCDESTROY handler or the destroy hook may already have freed this record.
    w = Find(h);
    if (!w)
        return;
    Change(
        [&]
        {
            if (Window* p = Find(w->parent))
                p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
            g_topLevels.erase(std::remove(g_topLevels.begin(), g_topLevels.end(), h), g_topLevels.end());
        });
    if (g_focus == h)
        g_focus = NULL;
    if (g_capture == h)
    {
        g_capture = NULL;
        if (w->widget)
            w->widget->releaseMouse();
    }
    if (w->ownFont)
        DeleteObject(HGDIOBJ(w->ownFont));
    if (w->ownImage)
        DeleteObject(w->ownImage);
    // The widget pointer is taken before the record leaves the map. The record itself lives in rec
    // until this function returns, after the widget has been dealt with.
    QWidget* widget = w->widget.data();
    std::unique_ptr<Window> rec;
    Change(
        [&]
        {
            auto it = g_windows.find(h);
            rec = std::move(it->second);
            g_windows.erase(it);
        });
    if (widget)
    {
        widget->hide();
        // A widget whose signal is being handled further up the stack must outlive it.
        if (g_busyDepth > 0)
            widget->deleteLater();
        else
            delete widget;
    }
}
} // namespace
} // namespace sxh

using namespace sxh;

HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE, LPVOID)
{
    // Runs on the UI thread. An unknown class gives NULL, negative sizes become 0, and hMenu is
    // taken as a child's id.
    return OnUi(
        [&]() -> HWND
        {
            bool known = false;
            Kind k = KindOfClass(lpClassName ? lpClassName : "", &known);
            if (!known)
                return NULL;
            Window* w = NewWindow(k, lpClassName, lpWindowName ? lpWindowName : "", dwStyle, dwExStyle,
                                  QRect(X, Y, std::max(nWidth, 0), std::max(nHeight, 0)), hWndParent,
                                  UINT(uintptr_t(hMenu)));
            HWND h = w->h;
            if (g_createHook)
                g_createHook(h);
            // The create hook or WM_CREATE may destroy the new window, in which case NULL is
            // returned.
            if (!Find(h))
                return NULL;
            SendMessageA(h, WM_CREATE, 0, 0);
            if ((w = Find(h)) == nullptr)
                return NULL;
            SyncWidget(w);
            // Only visible top-levels are shown here. Children already took their visibility in
            // NewWindow.
            if (!(dwStyle & WS_CHILD) && (dwStyle & WS_VISIBLE))
                ShowWindow(h, SW_SHOW);
            return h;
        });
}

BOOL DestroyWindow(HWND hWnd)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            // An unknown window, or one already being destroyed, gives FALSE, so a WM_CLOSE or
            // nested call during teardown does not start it again.
            if (!w || w->destroying)
                return FALSE;
            // Owned windows go first, as on Windows.
            std::vector<HWND> owned;
            // The owned windows are collected first, because destroying them changes g_topLevels.
            for (HWND t : g_topLevels)
                if (Window* o = Find(t); o && o->owner == hWnd)
                    owned.push_back(t);
            for (HWND o : owned)
                DestroyWindow(o);
            // Destruction is two passes: WM_DESTROY down the whole tree, then every record freed
            // children-first.
            SendDestroy(hWnd);
            FreeRecord(hWnd);
            return TRUE;
        });
}

BOOL IsWindow(HWND hWnd)
{
    return Alive(hWnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    return Read(
        [&]() -> BOOL
        {
            // Any ancestor counts, not only the direct parent. A window is not its own child.
            for (Window* w = Find(hWnd); w && w->parent; w = Find(w->parent))
                if (w->parent == hWndParent)
                    return TRUE;
            return FALSE;
        });
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return OnUi(
        [&]() -> LRESULT
        {
            // Calls the current procedure directly on the UI thread, so a subclassed procedure
            // sees every message. An unknown handle or a null procedure gives 0.
            Window* w = Find(hWnd);
            if (!w || !w->proc)
                return 0;
            return w->proc(hWnd, Msg, wParam, lParam);
        });
}

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hWnd);
    if (!w)
        return 0;
    switch (Msg)
    {
    case WM_SETTEXT:
        // A null lParam sets empty text.
        Change([&] { w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : ""; });
        SyncWidget(w);
        return TRUE;
    case WM_GETTEXT:
    {
        int n = 0;
        // wParam is the buffer size, and the bytes copied, without the terminator, are returned.
        CopyText(w->text, reinterpret_cast<LPSTR>(lParam), int(wParam), &n);
        return n;
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_SETFONT:
        w->font = HFONT(wParam);
        SetWidgetFont(w);
        return 0;
    case WM_GETFONT:
        return LRESULT(w->font);
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off before the system command is compared.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_ERASEBKGND:
    case WM_DEVICECHANGE:
        return TRUE;
    case WM_SETICON:
    {
        // The previous icon of that size is returned. The Qt window icon changes only for a
        // top-level with a widget and a non-null icon, so clearing an icon updates the record
        // alone.
        HICON old = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        (wParam == ICON_BIG ? w->iconBig : w->iconSmall) = HICON(lParam);
        if (w->widget && !w->parent && lParam)
            w->widget->setWindowIcon(QIcon(QPixmap::fromImage(IconImage(HICON(lParam)))));
        return LRESULT(old);
    }
    case WM_GETICON:
        return LRESULT(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    default:
        return 0;
    }
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex)
{
    return Read(
        [&]() -> LONG_PTR
        {
            Window* w = Find(hWnd);
            if (!w)
                return 0;
            // GWLP_HWNDPARENT gives the parent for a child and the owner for a top-level. The
            // DWLP_ slots answer only for dialogs, and any other index gives 0.
            switch (nIndex)
            {
            case GWL_STYLE:
                return LONG_PTR(w->style);
            case GWL_EXSTYLE:
                return LONG_PTR(w->exStyle);
            case GWLP_WNDPROC:
                return reinterpret_cast<LONG_PTR>(w->proc);
            case GWLP_ID:
                return LONG_PTR(w->id);
            case GWLP_USERDATA:
                return w->userData;
            case GWLP_HWNDPARENT:
                return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
            case GWLP_HINSTANCE:
                return 0;
            default:
                break;
            }
            if (w->kind == Kind::Dialog)
            {
                if (nIndex == DWLP_MSGRESULT)
                    return w->dlgResult;
                if (nIndex == DWLP_DLGPROC)
                    return reinterpret_cast<LONG_PTR>(w->dlgProc);
                if (nIndex == DWLP_USER)
                    return w->dlgUser;
            }
            return 0;
        });
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR v)
{
    return OnUi(
        [&]() -> LONG_PTR
        {
            Window* w = Find(hWnd);
            if (!w)
                return 0;
            LONG_PTR old = 0;
            switch (nIndex)
            {
            case GWL_STYLE:
            {
                // Enabled state is always reapplied, but visibility only when the WS_VISIBLE bit
                // flips, so an unrelated style change does not show or hide the widget.
                old = LONG_PTR(w->style);
                DWORD s = DWORD(v);
                bool vis = (s & WS_VISIBLE) != (w->style & WS_VISIBLE);
                Change([&] { w->style = s; });
                if (w->widget)
                {
                    w->widget->setEnabled(!(s & WS_DISABLED));
                    if (vis)
                        w->widget->setVisible(s & WS_VISIBLE);
                }
                SyncWidget(w);
                return old;
            }
            case GWL_EXSTYLE:
                old = LONG_PTR(w->exStyle);
                Change([&] { w->exStyle = DWORD(v); });
                return old;
            case GWLP_WNDPROC:
                old = reinterpret_cast<LONG_PTR>(w->proc);
                w->proc = reinterpret_cast<WNDPROC>(v);
                return old;
            case GWLP_ID:
                old = LONG_PTR(w->id);
                Change([&] { w->id = UINT(v); });
                return old;
            case GWLP_USERDATA:
                old = w->userData;
                Change([&] { w->userData = v; });
                return old;
            default:
                break;
            }
            if (w->kind == Kind::Dialog)
            {
                if (nIndex == DWLP_MSGRESULT)
                {
                    old = w->dlgResult;
                    w->dlgResult = v;
                    return old;
                }
                if (nIndex == DWLP_DLGPROC)
                {
                    old = reinterpret_cast<LONG_PTR>(w->dlgProc);
                    w->dlgProc = reinterpret_cast<DLGPROC>(v);
                    return old;
                }
                if (nIndex == DWLP_USER)
                {
                    old = w->dlgUser;
                    w->dlgUser = v;
                    return old;
                }
            }
            // Any other index, GWLP_HWNDPARENT included, changes nothing and returns 0.
            return 0;
        });
}

LONG GetWindowLongA(HWND hWnd, int nIndex)
{
    // The value is cut to LONG, so a handle or pointer does not survive the round trip on a 64-bit
    // build.
    return LONG(GetWindowLongPtrA(hWnd, nIndex));
}
LONG SetWindowLongA(HWND hWnd, int nIndex, LONG v)
{
    return LONG(SetWindowLongPtrA(hWnd, nIndex, v));
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    return Read(
        [&]() -> HWND
        {
            Window* w = Find(hDlg);
            if (!w)
                return NULL;
            // Searches direct children only, in their z-order list, and returns the first whose id
            // matches.
            for (HWND c : w->children)
                if (Window* cw = Find(c); cw && int(cw->id) == nIDDlgItem)
                    return c;
            return NULL;
        });
}

int GetDlgCtrlID(HWND hWnd)
{
    return Read(
        [&]() -> int
        {
            Window* w = Find(hWnd);
            return w ? int(w->id) : 0;
        });
}

HWND GetParent(HWND hWnd)
{
    return Read(
        [&]() -> HWND
        {
            Window* w = Find(hWnd);
            if (!w)
                return NULL;
            // A child reports its parent and a top-level reports its owner.
            return w->parent ? w->parent : w->owner;
        });
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    return Read(
        [&]() -> HWND
        {
            Window* w = Find(hWnd);
            if (!w)
                return NULL;
            if (uCmd == GW_CHILD)
                return w->children.empty() ? NULL : w->children.front();
            if (uCmd == GW_OWNER)
                return w->owner;
            // Siblings come from the parent's children, or from the top-level list for a window
            // without a known parent.
            const std::vector<HWND>* list = &g_topLevels;
            if (Window* p = Find(w->parent))
                list = &p->children;
            auto it = std::find(list->begin(), list->end(), hWnd);
            if (it == list->end())
                return NULL;
            switch (uCmd)
            {
            case GW_HWNDFIRST:
                return list->front();
            case GW_HWNDLAST:
                return list->back();
            case GW_HWNDNEXT:
                return (it + 1) == list->end() ? NULL : *(it + 1);
            case GW_HWNDPREV:
                return it == list->begin() ? NULL : *(it - 1);
            default:
                return NULL;
            }
        });
}

HWND GetTopWindow(HWND hWnd)
{
    if (!hWnd)
        return Read([&]() -> HWND { return g_topLevels.empty() ? NULL : g_topLevels.back(); });
    return GetWindow(hWnd, GW_CHILD);
}

namespace
{
// The newest shown window that owner owns, or that a window it owns but does not show yet (a dialog
// still initialising) owns in turn: the window system keeps such a window with its nearest shown
// owner, so it is that owner's popup too. NULL when there is none.
HWND ShownOwnedBy(HWND owner)
{
    // Scans newest first and looks inside hidden owned windows depth-first. If A owns a hidden
    // dialog D that owns a shown picker P, ShownOwnedBy(A) returns P.
    for (auto it = g_topLevels.rbegin(); it != g_topLevels.rend(); ++it)
        if (Window* o = Find(*it); o && o->owner == owner)
        {
            if (o->style & WS_VISIBLE)
                return *it;
            if (HWND below = ShownOwnedBy(*it))
                return below;
        }
    return NULL;
}
} // namespace

HWND GetLastActivePopup(HWND hWnd)
{
    return Read(
        [&]() -> HWND
        {
            // The newest shown window owned by hWnd, following owners down.
            HWND cur = hWnd;
            // Follows popups down until none is shown, so with no shown popup hWnd itself comes
            // back, or NULL if it is unknown.
            while (HWND next = ShownOwnedBy(cur))
                cur = next;
            return Find(cur) ? cur : NULL;
        });
}

HWND GetActiveWindow()
{
    // Every window belongs to the UI thread: another thread has none active, as on Windows a
    // thread without windows has not.
    if (!SxhIsUiThread())
        return NULL;
    return Read(
        [&]() -> HWND
        {
            // Takes the newest top-level that is both visible and enabled, so a disabled owner
            // behind a shown dialog is skipped.
            for (auto it = g_topLevels.rbegin(); it != g_topLevels.rend(); ++it)
                if (Window* w = Find(*it); w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
                    return *it;
            return NULL;
        });
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR s)
{
    // A null string sets empty text.
    return BOOL(SendMessageA(hWnd, WM_SETTEXT, 0, LPARAM(s ? s : "")));
}

// Another thread reads the text the record holds, never waiting for the UI thread.
int GetWindowTextA(HWND hWnd, LPSTR s, int n)
{
    // A null buffer or n<=0 returns 0 without writing. Otherwise the buffer is emptied first, so
    // an unknown handle leaves it empty.
    if (!s || n <= 0)
        return 0;
    s[0] = 0;
    if (!SxhIsUiThread())
        return Read(
            [&]
            {
                int copied = 0;
                if (Window* w = Find(hWnd))
                    CopyText(w->text, s, n, &copied);
                return copied;
            });
    // On the UI thread the text goes through WM_GETTEXT, so a subclassed procedure can supply it.
    return int(SendMessageA(hWnd, WM_GETTEXT, WPARAM(n), LPARAM(s)));
}

int GetWindowTextLengthA(HWND hWnd)
{
    if (!SxhIsUiThread())
        return Read(
            [&]
            {
                Window* w = Find(hWnd);
                return w ? int(w->text.size()) : 0;
            });
    return int(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassNameA(HWND hWnd, LPSTR s, int n)
{
    return Read(
        [&]() -> int
        {
            Window* w = Find(hWnd);
            int copied = 0;
            if (w)
                CopyText(w->className, s, n, &copied);
            else if (s && n > 0)
                s[0] = 0;
            return copied;
        });
}

BOOL SetDlgItemTextA(HWND hDlg, int id, LPCSTR s)
{
    HWND h = GetDlgItem(hDlg, id);
    return h ? SetWindowTextA(h, s) : FALSE;
}

UINT GetDlgItemTextA(HWND hDlg, int id, LPSTR s, int n)
{
    HWND h = GetDlgItem(hDlg, id);
    if (!h)
    {
        // A missing control empties the buffer and returns 0.
        if (s && n > 0)
            s[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextA(h, s, n));
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT v, BOOL bSigned)
{
    char buf[32];
    if (bSigned)
        snprintf(buf, sizeof buf, "%d", int(v));
    else
        snprintf(buf, sizeof buf, "%u", v);
    return SetDlgItemTextA(hDlg, id, buf);
}

UINT GetDlgItemInt(HWND hDlg, int id, BOOL* ok, BOOL bSigned)
{
    if (ok)
        *ok = FALSE;
    HWND h = GetDlgItem(hDlg, id);
    if (!h)
        return 0;
    // Accepts optional spaces, a '-' only when signed, at least one digit, then optional spaces
    // and nothing else. No '+' is accepted. Any failure returns 0 with *ok FALSE.
    int n = GetWindowTextLengthA(h);
    std::string s(size_t(n) + 1, '\0');
    GetWindowTextA(h, s.data(), n + 1);
    // Shrinks the string to its terminator, since the copy may be shorter than the reported
    // length.
    s.resize(strlen(s.c_str()));
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool neg = false;
    if (bSigned && i < s.size() && s[i] == '-')
    {
        neg = true;
        ++i;
    }
    size_t start = i;
    unsigned long long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    {
        v = v * 10 + unsigned(s[i] - '0');
        // Parsing stops as soon as the digits exceed 32 bits.
        if (v > 0xFFFFFFFFull)
            return 0;
        ++i;
    }
    if (i == start)
        return 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i != s.size())
        return 0;
    if (bSigned)
    {
        // Signed results must lie within 2147483647 up and 2147483648 down. " -42 " gives -42 as
        // UINT bits with *ok TRUE.
        if ((!neg && v > 0x7FFFFFFFull) || (neg && v > 0x80000000ull))
            return 0;
        long long sv = neg ? -(long long)v : (long long)v;
        if (ok)
            *ok = TRUE;
        return UINT(int(sv));
    }
    if (ok)
        *ok = TRUE;
    return UINT(v);
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check)
{
    HWND h = GetDlgItem(hDlg, id);
    if (!h)
        return FALSE;
    // Returns TRUE whenever the control exists, whatever the button does with the message.
    SendMessageA(h, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id)
{
    HWND h = GetDlgItem(hDlg, id);
    return h ? UINT(SendMessageA(h, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int first, int last, int check)
{
    // Every existing id in the inclusive range is set checked or unchecked, and missing ids are
    // skipped. The result is always TRUE, and first>last changes nothing.
    for (int id = first; id <= last; ++id)
        if (HWND h = GetDlgItem(hDlg, id))
            SendMessageA(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND hDlg, int id, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND h = GetDlgItem(hDlg, id);
    return h ? SendMessageA(h, Msg, wParam, lParam) : 0;
}

namespace
{
// The native window of a top-level window, made before it is first mapped: an owned window is
// the window system's transient of its owner, kept above it, never behind.
void PrepareNativeWindow(Window* w)
{
    KeepAboveOwner(w->widget, w->owner);
}

void CentreTopLevel(Window* w)
{
    // The centring area is the owner's rect when the owner is known, else the primary screen's
    // available area, else a fixed 1024x768 area at the origin.
    QRect area(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (Window* o = Find(w->owner))
        area = o->rect;
    QRect r = w->rect;
    r.moveCenter(area.center());
    // After centring, the rect is pushed right or down so its top-left never goes negative, and it
    // is applied without WM_SIZE.
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    SetRect(w, r, false);
}
} // namespace

// The window manager keeps a transient above the window it names only while that one is mapped: a
// window whose owner is not shown yet (a picker opened while its dialog initialises) goes with the
// nearest shown owner above it.
void sxh::KeepAboveOwner(QWidget* mine, HWND owner)
{
    Window* o = Find(owner);
    // Climbs the owner chain to the first window whose widget is visible. With none, the transient
    // parent is cleared.
    while (o && !(o->widget && o->widget->isVisible()))
        o = Find(o->owner);
    QWindow* above = nullptr;
    if (o)
    {
        // winId() makes the native windows exist, so windowHandle() is not null.
        o->widget->winId();
        above = o->widget->windowHandle();
    }
    mine->winId();
    if (QWindow* w = mine->windowHandle())
        w->setTransientParent(above);
}

// Windows leaves an empty caption empty; Qt would name such a window after the program, and a
// window manager names a window without a name itself, so the frame is given one blank instead.
void sxh::ShowCaption(Window* w, QWidget* wd)
{
    wd->setWindowTitle(w->text.empty() ? QStringLiteral(" ") : Q(w->text));
}

BOOL ShowWindow(HWND hWnd, int cmd)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w)
                return FALSE;
            // Returns the previous WS_VISIBLE state. SW_HIDE clears the bit and hides the widget,
            // and every other command sets it.
            BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
            if (cmd == SW_HIDE)
            {
                Change([&] { w->style &= ~WS_VISIBLE; });
                if (w->widget)
                    w->widget->hide();
                return was;
            }
            Change([&] { w->style |= WS_VISIBLE; });
            if (!w->widget)
                return was;
            if (!w->parent)
                PrepareNativeWindow(w);
            // Each time a DS_CENTER top-level dialog goes from hidden to shown, it is centred
            // again.
            if (!w->parent && !was && (w->style & DS_CENTER) && w->kind == Kind::Dialog)
                CentreTopLevel(w);
            switch (cmd)
            {
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE:
                w->widget->showMinimized();
                break;
            case SW_RESTORE:
                w->widget->showNormal();
                break;
            default:
                w->widget->show();
                break;
            }
            // Top-levels are activated, and raised except on the offscreen platform, unless the
            // command is SW_SHOWNA or SW_SHOWNOACTIVATE.
            if (!w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE)
            {
                // The offscreen platform has no stacking to change.
                if (QGuiApplication::platformName() != QLatin1String("offscreen"))
                    w->widget->raise();
                w->widget->activateWindow();
            }
            return was;
        });
}

BOOL EnableWindow(HWND hWnd, BOOL enable)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w)
                return FALSE;
            // Returns the previous disabled state. When nothing changes, no WM_ENABLE is sent.
            BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
            if (bool(enable) == !wasDisabled)
                return wasDisabled;
            Change([&] { w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED); });
            if (w->widget)
                w->widget->setEnabled(enable);
            SendMessageA(hWnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
            return wasDisabled;
        });
}

BOOL IsWindowVisible(HWND hWnd)
{
    return Read(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w)
                return FALSE;
            // Reads only style bits: the window and every ancestor must carry WS_VISIBLE, and
            // owners are not consulted.
            for (; w; w = Find(w->parent))
                if (!(w->style & WS_VISIBLE))
                    return FALSE;
            return TRUE;
        });
}

BOOL IsWindowEnabled(HWND hWnd)
{
    return Read(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            return w && !(w->style & WS_DISABLED);
        });
}

BOOL IsIconic(HWND hWnd)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            // Asks the Qt widget, since minimising is not tracked in the style.
            return w && w->widget && w->widget->isMinimized();
        });
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w)
                return FALSE;
            // The repaint flag is ignored, and WM_SIZE is sent only when the size actually
            // changes.
            SetRect(w, QRect(X, Y, std::max(nWidth, 0), std::max(nHeight, 0)), true);
            return TRUE;
        });
}

BOOL SetWindowPos(HWND hWnd, HWND after, int X, int Y, int cx, int cy, UINT flags)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w)
                return FALSE;
            QRect r = w->rect;
            if (!(flags & SWP_NOMOVE))
                r.moveTo(X, Y);
            if (!(flags & SWP_NOSIZE))
                r.setSize(QSize(std::max(cx, 0), std::max(cy, 0)));
            SetRect(w, r, true);
            // Z-order changes apply only to child windows; top-levels keep their order.
            // HWND_TOPMOST and HWND_NOTOPMOST are treated as HWND_TOP.
            if (!(flags & SWP_NOZORDER) && w->parent)
            {
                Window* p = Find(w->parent);
                auto& list = p->children;
                // One change, so a reader never sees the window missing from its siblings.
                Change(
                    [&]
                    {
                        list.erase(std::remove(list.begin(), list.end(), hWnd), list.end());
                        if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
                            list.insert(list.begin(), hWnd);
                        else if (after == HWND_BOTTOM)
                            list.push_back(hWnd);
                        else
                        {
                            auto it = std::find(list.begin(), list.end(), after);
                            // An after handle not among the siblings puts the window last, and
                            // then no Qt restacking happens because Find finds nothing.
                            list.insert(it == list.end() ? list.end() : it + 1, hWnd);
                        }
                    });
                if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
                {
                    if (w->widget)
                        w->widget->raise();
                }
                else if (after == HWND_BOTTOM)
                {
                    if (w->widget)
                        w->widget->lower();
                }
                else
                {
                    Window* a = Find(after);
                    if (w->widget && a && a->widget)
                        w->widget->stackUnder(a->widget);
                }
            }
            // Shows with SW_SHOWNA, so SWP_SHOWWINDOW never activates.
            if (flags & SWP_SHOWWINDOW)
                ShowWindow(hWnd, SW_SHOWNA);
            if (flags & SWP_HIDEWINDOW)
                ShowWindow(hWnd, SW_HIDE);
            return TRUE;
        });
}

BOOL GetClientRect(HWND hWnd, LPRECT r)
{
    return Read(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w || !r)
                return FALSE;
            *r = {0, 0, w->rect.width(), w->rect.height()};
            return TRUE;
        });
}

BOOL GetWindowRect(HWND hWnd, LPRECT r)
{
    return Read(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w || !r)
                return FALSE;
            QRect s = ScreenRect(w);
            *r = {s.left(), s.top(), s.left() + s.width(), s.top() + s.height()};
            return TRUE;
        });
}

// Moves a point by the window's screen origin: sign +1 to the screen, -1 to the client area.
static BOOL MoveByScreenOrigin(HWND hWnd, LPPOINT p, int sign)
{
    return Read(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w || !p)
                return FALSE;
            QPoint o = ScreenRect(w).topLeft();
            p->x += sign * o.x();
            p->y += sign * o.y();
            return TRUE;
        });
}

BOOL ScreenToClient(HWND hWnd, LPPOINT p) { return MoveByScreenOrigin(hWnd, p, -1); }

BOOL ClientToScreen(HWND hWnd, LPPOINT p) { return MoveByScreenOrigin(hWnd, p, +1); }

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n)
{
    return Read(
        [&]() -> int
        {
            // An unknown or NULL handle counts as origin (0,0), meaning the screen. Mapping from a
            // child at screen (110,220) to NULL moves points by (110,220) and returns dx in the
            // low word and dy in the high word.
            QPoint a, b;
            if (Window* f = Find(from))
                a = ScreenRect(f).topLeft();
            if (Window* t = Find(to))
                b = ScreenRect(t).topLeft();
            int dx = a.x() - b.x(), dy = a.y() - b.y();
            for (UINT i = 0; pts && i < n; ++i)
            {
                pts[i].x += dx;
                pts[i].y += dy;
            }
            return MAKELONG(dx, dy);
        });
}

BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    // Marking a window for repaint never waits for the UI thread, on Windows neither.
    if (!SxhIsUiThread())
    {
        if (!Alive(hWnd))
            return FALSE;
        // Off the UI thread it posts a whole-window invalidate. The rect and erase flag are
        // ignored on both paths.
        SxhPostToUiThread([hWnd] { InvalidateRect(hWnd, nullptr, TRUE); });
        return TRUE;
    }
    Window* w = Find(hWnd);
    if (!w)
        return FALSE;
    if (w->widget)
        w->widget->update();
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w)
                return FALSE;
            if (w->widget && w->widget->isVisible())
                w->widget->repaint();
            return TRUE;
        });
}

BOOL GetCursorPos(LPPOINT p)
{
    if (!p)
        return FALSE;
    // The cursor position is read on the UI thread.
    QPoint c = OnUi([] { return QCursor::pos(); });
    p->x = c.x();
    p->y = c.y();
    return TRUE;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    return OnUi(
        [&]() -> UINT_PTR
        {
            Window* w = Find(hWnd);
            if (!w)
                return 0;
            auto it = w->timers.find(id);
            // Setting an id that already exists stops its old timer and replaces it.
            if (it != w->timers.end())
                StopQtTimer(it->second.qtId);
            // Windows never runs a timer faster than every 10 ms.
            int qtId = StartQtTimer(SxhScaledMs(std::max<UINT>(elapse, 10)), hWnd, id);
            if (!qtId)
                return 0;
            w->timers[id] = {qtId, proc};
            // The timer is stored under id even when id is 0, and 0 is reported back as 1.
            return id ? id : 1;
        });
}

BOOL KillTimer(HWND hWnd, UINT_PTR id)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w)
                return FALSE;
            auto it = w->timers.find(id);
            if (it == w->timers.end())
                return FALSE;
            StopQtTimer(it->second.qtId);
            w->timers.erase(it);
            return TRUE;
        });
}

HWND SetCapture(HWND hWnd)
{
    return OnUi(
        [&]() -> HWND
        {
            HWND old = g_capture;
            Window* w = Find(hWnd);
            if (!w)
                return old;
            // The old window's grab is released before the new one grabs. An unknown target leaves
            // the capture unchanged and still returns the old one.
            if (Window* o = Find(old); o && o->widget)
                o->widget->releaseMouse();
            g_capture = hWnd;
            if (w->widget)
                w->widget->grabMouse();
            return old;
        });
}

BOOL ReleaseCapture()
{
    return OnUi(
        [&]() -> BOOL
        {
            if (Window* o = Find(g_capture); o && o->widget)
                o->widget->releaseMouse();
            g_capture = NULL;
            return TRUE;
        });
}

HWND GetCapture()
{
    // A capture whose record has been freed reads as NULL.
    return OnUi([&]() -> HWND { return Find(g_capture) ? g_capture : NULL; });
}

HWND SetFocus(HWND hWnd)
{
    return OnUi(
        [&]() -> HWND
        {
            // The previous focus is read through GetFocus, so it reflects Qt's current focus. An
            // unknown target changes nothing.
            HWND old = GetFocus();
            Window* w = Find(hWnd);
            if (!w)
                return old;
            g_focus = hWnd;
            if (w->widget)
                w->widget->setFocus(Qt::OtherFocusReason);
            return old;
        });
}

HWND GetFocus()
{
    return OnUi(
        [&]() -> HWND
        {
            // Walks up from Qt's focus widget to the first widget with an sxhHwnd, so a Qt child
            // inside a control maps to that control. g_focus is updated only when that handle
            // still has a record.
            if (QWidget* fw = QApplication::focusWidget())
                for (QWidget* p = fw; p; p = p->parentWidget())
                {
                    QVariant v = p->property("sxhHwnd");
                    if (v.isValid())
                    {
                        HWND h = HWND(uintptr_t(v.toULongLong()));
                        if (Find(h))
                            g_focus = h;
                        break;
                    }
                }
            return Find(g_focus) ? g_focus : NULL;
        });
}

int GetScrollPos(HWND hWnd, int nBar)
{
    // Only SB_CTL is supported. Window scroll bars read as 0 or FALSE.
    return nBar == SB_CTL ? int(SendMessageA(hWnd, SBM_GETPOS, 0, 0)) : 0;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
    return nBar == SB_CTL ? int(SendMessageA(hWnd, SBM_SETPOS, WPARAM(nPos), bRedraw)) : 0;
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lo, LPINT hi)
{
    if (nBar != SB_CTL)
        return FALSE;
    SendMessageA(hWnd, SBM_GETRANGE, WPARAM(lo), LPARAM(hi));
    return TRUE;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int lo, int hi, BOOL bRedraw)
{
    if (nBar != SB_CTL)
        return FALSE;
    // bRedraw chooses SBM_SETRANGEREDRAW instead of SBM_SETRANGE.
    SendMessageA(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(lo), LPARAM(hi));
    return TRUE;
}

int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO si, BOOL redraw)
{
    return nBar == SB_CTL ? int(SendMessageA(hWnd, SBM_SETSCROLLINFO, redraw, LPARAM(si))) : 0;
}

BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO si)
{
    return nBar == SB_CTL ? BOOL(SendMessageA(hWnd, SBM_GETSCROLLINFO, 0, LPARAM(si))) : FALSE;
}

std::vector<HWND> SxhTopLevelWindows()
{
    // Returns a copy, so callers can use it after the lock is released.
    return Read([] { return g_topLevels; });
}

BOOL SxhGetFrameFacts(HWND hWnd, SxhFrameFacts* facts)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w || !w->widget || !facts)
                return FALSE;
            facts->keptAbove = NULL;
            QWindow* mine = w->widget->windowHandle();
            // keptAbove is the top-level whose Qt window is this window's transient parent, and
            // the last match in the list wins.
            if (QWindow* above = mine ? mine->transientParent() : nullptr)
                for (HWND t : g_topLevels)
                    if (Window* o = Find(t); o && o->widget && o->widget->windowHandle() == above)
                        facts->keptAbove = t;
            // Resizable means the minimum and maximum sizes differ, which ApplyGeometry prevents
            // for top-levels without WS_THICKFRAME.
            facts->resizable = w->widget->minimumSize() != w->widget->maximumSize();
            return TRUE;
        });
}

unsigned long SxhNativeWindowId(HWND hWnd)
{
    return OnUi(
        [&]() -> unsigned long
        {
            Window* w = Find(hWnd);
            // Only a top-level whose native window already exists gets an id. The attribute is
            // checked first, so the winId() call below never creates a native window.
            if (!w || !w->widget || w->parent || !w->widget->testAttribute(Qt::WA_WState_Created))
                return 0;
            return (unsigned long)(w->widget->winId());
        });
}
