// Dialogs: fonts and dialog units, building from templates, the dialog procedure and keys,
// modal loops, message boxes, and what the template check looks at.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <strings.h>

#include "QtInternal.h"

namespace sxh
{
namespace
{
// Looks the family up in the font database's list, ignoring case, so a substitute face is returned
// only when it is installed.
bool HasFamily(const QString& f)
{
    // The list is read once, on the first call, and kept for the life of the program; fonts
    // installed later are not seen.
    static QStringList families = QFontDatabase::families();
    return families.contains(f, Qt::CaseInsensitive);
}

int PixelsOfPoints(int pt)
{
    // Converts points to pixels at 96 per inch, rounding to nearest: 8 pt gives (768 + 36) / 72 =
    // 11, where 8 × 96 / 72 is about 10.67.
    return (pt * 96 + 36) / 72;
}

// Applies the same test as GetNextDlgTabItem, so the control that gets the initial focus is the
// one Tab would reach first.
HWND FirstTabStop(Window* dlg)
{
    // Children are tried in creation order; the first visible, enabled tab stop that is not an
    // up-down control wins.
    for (HWND c : dlg->children)
        if (Window* w = Find(c); w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) &&
                                 !(w->style & WS_DISABLED) && w->kind != Kind::UpDown)
            return c;
    return NULL;
}

// A control described in pixels (message boxes and code that builds a dialog by hand).
HWND CreateChild(Window* parent, const char* cls, const std::string& text, UINT id, DWORD style,
                 const QRect& r)
{
    // A class that KindOfClass does not know creates nothing and yields NULL, which the template
    // builder reports and skips.
    bool known = false;
    Kind k = KindOfClass(cls, &known);
    if (!known)
        return NULL;
    Window* w = NewWindow(k, cls, text, style | WS_CHILD, 0, r, parent->h, id);
    HWND h = w->h;
    // The create hook may destroy the new window, so the handle is looked up again before anything
    // more is sent to it.
    if (g_createHook)
        g_createHook(h);
    if ((w = Find(h)) == nullptr)
        return NULL;
    // The child takes the parent's own font when it has one, so controls measure with the dialog's
    // template font.
    SendMessageA(h, WM_SETFONT, WPARAM(parent->ownFont ? parent->ownFont : parent->font), TRUE);
    // The font handler may destroy the window too; the widget is synced only if it still exists.
    if ((w = Find(h)) != nullptr)
        SyncWidget(w);
    return h;
}

int MulDivRound(int a, int b, int c)
{
    // The product is taken in 64 bits so it cannot overflow int, and the division truncates: 10
    // dialog units at a base width of 6 give 60 / 4 = 15.
    return int((long long)a * b / c);
}
} // namespace

std::string SubstituteFace(const std::string& face)
{
    // The lowered copy is used only for the table lookup; an unmatched face is returned in its
    // original case.
    std::string f = face;
    for (char& c : f)
        c = char(tolower(static_cast<unsigned char>(c)));
    // The dialog faces and the Japanese ones map to faces of the Windows widths and heights, so
    // that texts break and fit where they do on Windows: dialog units follow the average width
    // and the height of the face.
    static const struct
    {
        const char* from;
        const char* to;
    } kTable[] = {
        {"", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"verdana", "DejaVu Sans"},
        {"fixedsys", "DejaVu Sans Mono"},
        {"courier", "DejaVu Sans Mono"},
        {"courier new", "DejaVu Sans Mono"},
        {"terminal", "DejaVu Sans Mono"},
        {"lucida console", "DejaVu Sans Mono"},
        {"times new roman", "DejaVu Serif"},
        {"ms ui gothic", "IPAPGothic"},
        {"ms pgothic", "IPAPGothic"},
        {"ms gothic", "IPAGothic"},
        {"ms mincho", "IPAGothic"},
        {"meiryo", "IPAPGothic"},
    };
    // The comparison is exact on the lowered name, so "MS Shell Dlg 2" hits its own entry, not the
    // "ms shell dlg" entry.
    for (const auto& e : kTable)
        if (f == e.from)
        {
            // A face that is not installed falls back to the sans face, which Qt completes
            // with whatever font has the glyphs.
            if (!HasFamily(e.to))
                return "DejaVu Sans";
            return e.to;
        }
    // Faces not in the table are passed through, so Qt resolves them itself.
    return face;
}

double WindowsCellOf(const std::string& face)
{
    // The Japanese faces' cells are exactly one em; their substitutes' are taller.
    static const char* const kOneEm[] = {"ms ui gothic", "ms pgothic", "ms gothic", "ms mincho"};
    // strcasecmp compares without regard to case; any other face gives 0.
    for (const char* f : kOneEm)
        if (strcasecmp(face.c_str(), f) == 0)
            return 1.0;
    return 0;
}

QFont MakeFont(const std::string& face, int pixelHeight, int weight, bool italic)
{
    EnsureApp();
    QFont f(Q(SubstituteFace(face)));
    f.setPixelSize(std::max(1, pixelHeight));
    // Weights round to the nearest hundred and are kept within 100 to 900: 550 becomes 600 and
    // 1000 becomes 900; a weight of zero or less keeps Qt's default.
    if (weight > 0)
        f.setWeight(QFont::Weight(std::clamp((weight + 50) / 100 * 100, 100, 900)));
    f.setItalic(italic);
    // Full hinting keeps glyph widths on whole pixels, which the base-unit and text measurements
    // depend on.
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QFont DialogFont(const std::string& face, int pointSize)
{
    // A point size of zero or less is taken as 8, as for a template without a font size.
    return MakeFont(face, PixelsOfPoints(pointSize > 0 ? pointSize : 8), FW_NORMAL, false);
}

// Ascent and descent, each rounded up as Windows does; their sum is the cell height.
SIZE CellOf(const QFont& f)
{
    QFontMetricsF fm(f);
    // Subtracting 0.01 before rounding up keeps a metric that is an integer plus rounding noise
    // from gaining a pixel: 10.005 stays 10, 10.3 becomes 11.
    int ascent = int(std::ceil(fm.ascent() - 0.01)), descent = int(std::ceil(fm.descent() - 0.01));
    // cx holds the ascent, not a width; cy holds the full cell height.
    return SIZE{ascent, ascent + descent};
}

// The average character width and the height, as Windows takes them for dialog units.
SIZE BaseUnitsOf(const QFont& f)
{
    QFontMetrics fm(f);
    // The advance of the 52 letters is twice 26 average widths, so w / 26 is twice the average.
    int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 1 before halving rounds the average: a 52-letter advance of 312 gives 312 / 26 = 12,
    // then 13 / 2 = 6.
    return SIZE{(w / 26 + 1) / 2, CellOf(f).cy};
}

LRESULT DefDlgProcImpl(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    if (w->dlgProc)
    {
        // Cleared before each call, so a result stored while handling an earlier message cannot be
        // returned for this one.
        w->dlgResult = 0;
        INT_PTR r = w->dlgProc(h, msg, wp, lp);
        // The dialog procedure may destroy its window; its return is then passed back untouched.
        if ((w = Find(h)) == nullptr)
            return r;
        // For the listed messages the procedure's own return is the answer; for any other message
        // a nonzero return means handled, and the answer is whatever dlgResult was set to during
        // the call.
        if (r)
            return (msg == WM_INITDIALOG || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC ||
                    msg == WM_CTLCOLORBTN || msg == WM_CTLCOLOREDIT || msg == WM_QUERYDRAGICON)
                       ? r
                       : w->dlgResult;
    }
    // Reached when there is no dialog procedure or it returned zero.
    switch (msg)
    {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
    {
        // The close box is Cancel, unless the dialog's Cancel is disabled.
        HWND cancel = GetDlgItem(h, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
            return 0;
        // Posted, not sent, so the command runs after the close handling returns; cancel is NULL
        // when the dialog has no Cancel control.
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
        return 0;
    }
    case DM_GETDEFID:
        // The high word carries DC_HASDEFID only when a default id is set; with none the answer is
        // 0.
        return w->defId ? MAKELRESULT(w->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
    {
        int old = w->defId;
        w->defId = int(wp);
        // The old default button is demoted only when the id changes and it is a default push
        // button; other controls keep their styles.
        if (HWND ob = GetDlgItem(h, old); ob && old != int(wp))
        {
            Window* b = Find(ob);
            if (b && b->kind == Kind::Button && (b->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                SendMessageA(ob, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        // Only a plain push button is promoted, so setting the id of a check box or a static
        // stores the id without restyling anything.
        if (HWND nb = GetDlgItem(h, int(wp)))
        {
            Window* b = Find(nb);
            if (b && b->kind == Kind::Button && (b->style & BS_TYPEMASK) == BS_PUSHBUTTON)
                SendMessageA(nb, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
    }
    case WM_NEXTDLGCTL:
        // A nonzero lParam means wParam is the control to focus; otherwise wParam nonzero moves
        // backward and zero forward through the tab stops.
        if (lp)
            SetFocus(HWND(wp));
        else
            SetFocus(GetNextDlgTabItem(h, GetFocus(), wp != 0));
        return 0;
    case WM_GETDLGCODE:
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}
} // namespace sxh

using namespace sxh;

HWND CreateDialogIndirectParamA(HINSTANCE, LPCDLGTEMPLATE t, HWND hWndParent, DLGPROC proc, LPARAM init)
{
    if (!t)
        return NULL;
    // The whole build runs on the UI thread; OnUi returns its handle to the calling thread.
    return OnUi(
        [&]() -> HWND
        {
            EnsureApp();
            QFont font =
                DialogFont(t->fontFace ? t->fontFace : "MS Sans Serif", t->fontSize ? t->fontSize : 8);
            SIZE bu = BaseUnitsOf(font);
            // Converts dialog units to pixels with the template font's base units; with units of 6
            // by 13, a control at 7,7 sized 50 by 14 lands at 10,11 sized 75 by 22.
            auto px = [&](short x, short y, short cx, short cy)
            {
                return QRect(MulDivRound(x, bu.cx, 4), MulDivRound(y, bu.cy, 8), MulDivRound(cx, bu.cx, 4),
                             MulDivRound(cy, bu.cy, 8));
            };
            DWORD style = t->style;
            // A child-style template with no parent is built as a top-level window instead.
            if ((style & WS_CHILD) && !hWndParent)
                style &= ~WS_CHILD;
            QRect r = px(t->x, t->y, t->cx, t->cy);
            // The window starts hidden whatever the template says; it is shown only after
            // WM_INITDIALOG, and only if the template asked for it.
            Window* dlg = NewWindow(Kind::Dialog, SXH_CLASS_DIALOG, t->caption ? t->caption : "",
                                    style & ~WS_VISIBLE, t->exStyle, r, hWndParent, 0);
            HWND h = dlg->h;
            dlg->templateId = t->id;
            dlg->baseUnits = bu;
            dlg->dlgProc = proc;
            LOGFONTA lf{};
            // A negative height asks for that character height in pixels, the size DialogFont
            // chose.
            lf.lfHeight = -font.pixelSize();
            lf.lfWeight = FW_NORMAL;
            // The template's own face is stored, not its substitute; the zeroed struct and the
            // LF_FACESIZE − 1 limit keep the name terminated.
            strncpy(lf.lfFaceName, t->fontFace ? t->fontFace : "MS Sans Serif", LF_FACESIZE - 1);
            dlg->ownFont = CreateFontIndirectA(&lf);
            // The hook may destroy the dialog, so every later step looks the handle up again and
            // gives NULL once it is gone.
            if (g_createHook)
                g_createHook(h);
            if (!Find(h))
                return NULL;
            SendMessageA(h, WM_SETFONT, WPARAM(Find(h)->ownFont), FALSE);
            for (int i = 0; i < t->itemCount; ++i)
            {
                const SXH_DLGITEM& it = t->items[i];
                Window* d = Find(h);
                if (!d)
                    return NULL;
                HWND c = CreateChild(d, it.className ? it.className : "", it.text ? it.text : "", it.id,
                                     it.style, px(it.x, it.y, it.cx, it.cy));
                // A control of unknown class is left out and the remaining items are still built.
                if (!c)
                {
                    fprintf(stderr,
                            "window layer: template %u: control %u of unknown class \"%s\" left out\n",
                            unsigned(t->id), unsigned(it.id), it.className ? it.className : "");
                    continue;
                }
                if (Window* cw = Find(c))
                {
                    // The extended style is set after creation, since CreateChild takes none.
                    Change([&] { cw->exStyle = it.exStyle; });
                    // The first default push button in the template supplies the default id,
                    // unless one is already set.
                    if (cw->kind == Kind::Button && (cw->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
                        !d->defId)
                        d->defId = int(it.id);
                }
            }
            if ((dlg = Find(h)) == nullptr)
                return NULL;
            AfterChildrenCreated(dlg);
            HWND first = FirstTabStop(dlg);
            // wParam carries the first tab stop; a nonzero return from the dialog procedure gives
            // that control the focus.
            LRESULT focus = SendMessageA(h, WM_INITDIALOG, WPARAM(first), init);
            if ((dlg = Find(h)) == nullptr)
                return NULL;
            if (focus && first && Find(first))
                SetFocus(first);
            // A dialog that ended during WM_INITDIALOG is not shown.
            if ((t->style & WS_VISIBLE) && !dlg->ended)
                ShowWindow(h, SW_SHOW);
            return h;
        });
}

namespace sxh
{
void StartModalDialog(HWND h, std::function<void(INT_PTR)> end)
{
    Window* w = Find(h);
    if (!w)
    {
        end(-1);
        return;
    }
    // EndDialog may already have run during WM_INITDIALOG; its stored result is delivered without
    // showing the dialog.
    if (w->ended)
    {
        end(w->endResult);
        return;
    }
    if (!w->parent)
    {
        // Centred on the owner, or on the screen.
        QRect area = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                   : QRect(0, 0, 1024, 768);
        // The owner's rectangle replaces the screen area when the owner exists; without a screen a
        // 1024 by 768 area is assumed.
        if (Window* o = Find(w->owner))
            area = o->rect;
        QRect r = w->rect;
        r.moveCenter(area.center());
        // The centred rectangle is moved back so neither its left nor its top is negative.
        r.moveTopLeft(QPoint(std::max(0, r.left()), std::max(0, r.top())));
        SetRect(w, r, false);
    }
    // onEnd is what EndDialog calls: it hides the widget, clears WS_VISIBLE, tells the observer,
    // and then hands the result on.
    w->onEnd = [h, end = std::move(end)](INT_PTR result)
    {
        if (Window* d = Find(h))
        {
            if (d->widget)
                d->widget->hide();
            Change([&] { d->style &= ~WS_VISIBLE; });
        }
        if (g_observer)
            g_observer->OnModalEnd(h);
        end(result);
    };
    ShowWindow(h, SW_SHOW);
    // The observer comes after the start, so what it does meets a running dialog.
    SxhPostToUiThread(
        [h]
        {
            Window* d = Find(h);
            // The start is reported only if the dialog still exists and has not ended before the
            // posted call ran, since EndDialog clears onEnd.
            if (d && d->onEnd && g_observer)
                g_observer->OnModalStart(h);
        });
}

namespace
{
// The control that had the focus before a modal window gets it back, as its window is
// activated again.
void RestoreFocus(HWND focus)
{
    // Nothing happens if the control is gone or its top-level window is still disabled, as under
    // another modal window.
    if (focus && IsWindow(focus) && IsWindowEnabled(TopLevelOf(focus)))
        SetFocus(focus);
}
} // namespace

INT_PTR RunNestedLoop(const std::function<void(std::function<void(INT_PTR)>)>& start)
{
    // The end callback always overwrites this value.
    INT_PTR result = -1;
    bool ended = false;
    QEventLoop loop;
    // The callback refers to this frame's result, flag and loop, so it is valid only until this
    // function returns.
    start(
        [&](INT_PTR r)
        {
            result = r;
            ended = true;
            loop.exit(0);
        });
    // start may end the modal at once; the loop is then not entered, since exit before exec would
    // not stop it.
    if (!ended)
        loop.exec(QEventLoop::DialogExec);
    return result;
}

namespace
{
std::vector<ForeignModal*> g_foreignModals; // oldest first
} // namespace

// Each modal registers itself for its lifetime, in construction order.
ForeignModal::ForeignModal(HWND owner_, QWidget* window_) : owner(owner_), window(window_)
{
    g_foreignModals.push_back(this);
}

ForeignModal::~ForeignModal()
{
    // The object was registered in its constructor, so find always locates it.
    g_foreignModals.erase(std::find(g_foreignModals.begin(), g_foreignModals.end(), this));
}

// Answers the newest foreign modal window whose owner is shown itself or is reached from it
// through owners that are hidden, and nullptr when there is none.
QWidget* ForeignModalAbove(HWND shown)
{
    // Newest first, so the modal nearest the top is found before those under it.
    for (auto it = g_foreignModals.rbegin(); it != g_foreignModals.rend(); ++it)
    {
        if (!(*it)->window)
            continue;
        HWND o = (*it)->owner;
        while (o && o != shown)
        {
            Window* w = Find(o);
            // A visible window breaks the chain: o becomes NULL, so this modal does not belong to
            // shown.
            o = w && !(w->style & WS_VISIBLE) ? w->owner : NULL;
        }
        if (o)
            return (*it)->window;
    }
    return nullptr;
}

INT_PTR RunModal(HWND owner, ModalParts parts)
{
    // The first window of the program makes its thread the UI thread.
    EnsureApp();
    if (SxhIsUiThread())
    {
        // The modal is built over the owner's top-level window, which is disabled while it runs.
        HWND top = TopLevelOf(owner);
        HWND focus = GetFocus();
        // Only a window that this call disabled is enabled again; one that was already disabled
        // stays so.
        bool disabled = top && IsWindowEnabled(top);
        if (disabled)
            EnableWindow(top, FALSE);
        INT_PTR result = -1;
        // When build fails no loop runs and the result stays −1.
        if (parts.build(top))
        {
            // The registration lasts through the loop and destroy, and ends when this block is
            // left.
            ForeignModal kept(top, parts.foreign ? parts.foreign() : nullptr);
            result = RunNestedLoop(parts.start);
            parts.destroy();
        }
        if (disabled)
            EnableWindow(top, TRUE);
        RestoreFocus(focus);
        return result;
    }

    // From a worker: the parts run on the UI thread, this thread waits for the end alone.
    struct State
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        INT_PTR result = -1;
        HWND top = NULL;
        HWND focus = NULL;
        bool disabled = false;
        // Created and destroyed on the UI thread inside the shared state, since the worker's frame
        // does not run the modal.
        std::unique_ptr<ForeignModal> foreign;
    };
    // Shared so the UI-side callbacks can reach it; the worker stays blocked until done is set,
    // which keeps parts, captured by reference, alive.
    auto st = std::make_shared<State>();
    // Counts modals run for workers; every path that sets done also decrements it.
    ++g_workerModals;
    auto finish = [st, &parts](INT_PTR r)
    {
        // Runs on the UI thread: the registration ends and the window is destroyed before the
        // owner is enabled and the focus restored, and the worker is woken last.
        st->foreign.reset();
        parts.destroy();
        if (st->disabled)
            EnableWindow(st->top, TRUE);
        RestoreFocus(st->focus);
        --g_workerModals;
        std::lock_guard<std::mutex> l(st->m);
        st->result = r;
        st->done = true;
        st->cv.notify_all();
    };
    SxhRunOnUiThread(
        [&]
        {
            st->top = TopLevelOf(owner);
            st->focus = GetFocus();
            st->disabled = st->top && IsWindowEnabled(st->top);
            if (st->disabled)
                EnableWindow(st->top, FALSE);
            // A failed build undoes the disabling and sets done with the result still −1.
            if (!parts.build(st->top))
            {
                if (st->disabled)
                    EnableWindow(st->top, TRUE);
                --g_workerModals;
                std::lock_guard<std::mutex> l(st->m);
                st->done = true;
                return;
            }
            st->foreign = std::make_unique<ForeignModal>(st->top, parts.foreign ? parts.foreign() : nullptr);
            // Ending happens inside the window's own handlers: the rest runs after them.
            parts.start([finish](INT_PTR r) { SxhPostToUiThread([finish, r] { finish(r); }); });
        });
    // The worker blocks here, not in the UI thread's event loop; the predicate also covers done
    // being set before the wait begins.
    std::unique_lock<std::mutex> l(st->m);
    st->cv.wait(l, [&] { return st->done; });
    return st->result;
}
} // namespace sxh

// A dialog built already runs modally on the UI thread until EndDialog.
INT_PTR SxhRunModalLoop(HWND hDlg)
{
    return OnUi(
        [&]
        { return RunNestedLoop([&](std::function<void(INT_PTR)> end) { StartModalDialog(hDlg, std::move(end)); }); });
}

INT_PTR SxhDoModal(HWND owner, const std::function<HWND(HWND)>& build, const std::function<void(HWND)>& destroy)
{
    HWND h = NULL;
    ModalParts parts;
    // h is stored for start and destroy, which run later in the same call; a handle destroyed
    // during the build counts as failure.
    parts.build = [&](HWND top)
    {
        h = build(top);
        return h != NULL && IsWindow(h);
    };
    parts.start = [&](std::function<void(INT_PTR)> end) { StartModalDialog(h, std::move(end)); };
    parts.destroy = [&] { destroy(h); };
    return RunModal(owner, std::move(parts));
}

// Answers the id recorded from the template, or 0 for an unknown handle.
WORD SxhGetDialogTemplateId(HWND hDlg)
{
    return OnUi(
        [&]() -> WORD
        {
            Window* w = Find(hDlg);
            return w ? w->templateId : 0;
        });
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATE t, HWND owner, DLGPROC proc, LPARAM init)
{
    // The dialog is parented to the owner's top-level window, not to the owner passed in.
    return SxhDoModal(
        owner, [&](HWND top) { return CreateDialogIndirectParamA(inst, t, top, proc, init); },
        [](HWND h) { DestroyWindow(h); });
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult)
{
    // From a worker it is queued: the UI thread may be waiting for that very worker.
    if (!SxhIsUiThread())
    {
        // A dead handle fails at once; otherwise TRUE is answered once the call is queued, and the
        // queued call checks the window again on the UI thread.
        if (!Alive(hDlg))
            return FALSE;
        SxhPostToUiThread([hDlg, nResult] { EndDialog(hDlg, nResult); });
        return TRUE;
    }
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hDlg);
            // Only dialog windows can be ended; any other handle answers FALSE.
            if (!w || w->kind != Kind::Dialog)
                return FALSE;
            // Recorded even before the modal start, so a later StartModalDialog ends with this
            // result.
            w->ended = true;
            w->endResult = nResult;
            if (w->onEnd)
            {
                // onEnd is taken and cleared before it runs, so a second EndDialog records its
                // result but finishes nothing twice.
                auto end = std::move(w->onEnd);
                w->onEnd = nullptr;
                end(nResult);
            }
            return TRUE;
        });
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    return OnUi(
        [&]() -> HWND
        {
            Window* d = Find(hDlg);
            if (!d || d->children.empty())
                return NULL;
            // Collects the stops with the same test as FirstTabStop, in creation order.
            std::vector<HWND> stops;
            for (HWND c : d->children)
                if (Window* w = Find(c); w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) &&
                                         !(w->style & WS_DISABLED) && w->kind != Kind::UpDown)
                    stops.push_back(c);
            if (stops.empty())
                return NULL;
            auto it = std::find(stops.begin(), stops.end(), hCtl);
            // A control that is not a stop gives the last stop going backward and the first going
            // forward.
            if (it == stops.end())
                return bPrevious ? stops.back() : stops.front();
            if (bPrevious)
                return it == stops.begin() ? stops.back() : *(it - 1);
            // Both directions wrap: with stops A, B, C, forward from C gives A and backward from A
            // gives C.
            return (it + 1) == stops.end() ? stops.front() : *(it + 1);
        });
}

BOOL IsDialogMessageA(HWND hDlg, LPMSG m)
{
    // Only key-down messages are handled; every other message is left to the caller.
    if (!m || m->message != WM_KEYDOWN)
        return FALSE;
    return OnUi(
        [&]() -> BOOL
        {
            Window* d = Find(hDlg);
            if (!d)
                return FALSE;
            Window* focus = Find(m->hwnd);
            if (m->wParam == VK_RETURN)
            {
                // A multiline edit that wants Return keeps the key as text.
                if (focus && focus->kind == Kind::Edit && (focus->style & ES_MULTILINE) &&
                    (focus->style & ES_WANTRETURN))
                    return FALSE;
                int id = IDOK;
                HWND btn = NULL;
                // A focused push button of this dialog answers Return with its own id; otherwise
                // the default id is used, or IDOK when none is set.
                if (focus && focus->kind == Kind::Button &&
                    (focus->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON && DialogOf(focus->h) == hDlg)
                {
                    id = int(focus->id);
                    btn = focus->h;
                }
                else
                {
                    LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
                    if (HIWORD(def) == DC_HASDEFID)
                        id = LOWORD(def);
                    btn = GetDlgItem(hDlg, id);
                }
                // A disabled target swallows the key without sending a command.
                if (btn && !IsWindowEnabled(btn))
                    return TRUE;
                SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(btn));
                return TRUE;
            }
            if (m->wParam == VK_ESCAPE)
            {
                HWND cancel = GetDlgItem(hDlg, IDCANCEL);
                if (cancel && !IsWindowEnabled(cancel))
                    return TRUE;
                // The command is sent even when there is no Cancel control, with a NULL lParam.
                SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
                return TRUE;
            }
            return FALSE;
        });
}

BOOL MapDialogRect(HWND hDlg, LPRECT r)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* d = Find(hDlg);
            if (!d || !r)
                return FALSE;
            // Uses the base units stored when the dialog was built; horizontal values scale by cx
            // / 4 and vertical by cy / 8, truncating.
            r->left = MulDivRound(r->left, d->baseUnits.cx, 4);
            r->right = MulDivRound(r->right, d->baseUnits.cx, 4);
            r->top = MulDivRound(r->top, d->baseUnits.cy, 8);
            r->bottom = MulDivRound(r->bottom, d->baseUnits.cy, 8);
            return TRUE;
        });
}

LONG GetDialogBaseUnits()
{
    SIZE s = OnUi(
        []
        {
            EnsureApp();
            // The base units of 8-point "System", whatever dialog is open.
            return BaseUnitsOf(DialogFont("System", 8));
        });
    // Width in the low word, height in the high word.
    return MAKELONG(s.cx, s.cy);
}

SIZE SxhGetDialogBaseUnits(HWND hDlg)
{
    return OnUi(
        [&]() -> SIZE
        {
            Window* d = Find(hDlg);
            return d ? d->baseUnits : SIZE{0, 0};
        });
}

// ---- Message boxes ----
namespace
{
// Handles only the commands that end a message box; returning TRUE for WM_INITDIALOG lets the
// builder's focus choice stand.
INT_PTR MessageBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_COMMAND)
        return FALSE;
    Window* w = Find(h);
    if (!w || !w->messageBox)
        return FALSE;
    int id = LOWORD(wp);
    UINT type = w->messageBox->type & MB_TYPEMASK;
    // An IDCANCEL comes from Escape or the close box when there is no Cancel button.
    if (id == IDCANCEL && !GetDlgItem(h, IDCANCEL))
    {
        // Esc and the close box answer OK on a box that has only OK; the others cannot be escaped.
        if (type == MB_OK)
            id = IDOK;
        else
            return TRUE;
    }
    // Only an id that names one of the box's buttons ends it; any other command is ignored.
    if (GetDlgItem(h, id))
        EndDialog(h, id);
    return TRUE;
}

struct BoxButton
{
    int id;
    const char* text;
};

std::vector<BoxButton> ButtonsOf(UINT type)
{
    // MB_OK and any type not listed give a single OK button.
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

// Builds the box over top; owner is what the caller named.
HWND BuildMessageBox(HWND top, HWND owner, const std::string& text, const char* caption, UINT type,
                     bool fromWorker)
{
    EnsureApp();
    QFont font = DialogFont("MS Sans Serif", 8);
    QFontMetrics fm(font);
    int iconId = 0;
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND:
        iconId = 32513;
        break;
    case MB_ICONQUESTION:
        iconId = 32514;
        break;
    case MB_ICONEXCLAMATION:
        iconId = 32515;
        break;
    case MB_ICONASTERISK:
        iconId = 32516;
        break;
    default:
        break;
    }
    const int margin = 12, iconSize = 32, btnW = 75, btnH = 23, gap = 6;
    QString shown = Q(text);
    // The text wraps within 420 pixels, and tabs are expanded, before the box is sized around it.
    QRect tr = fm.boundingRect(QRect(0, 0, 420, 4000), Qt::TextWordWrap | Qt::TextExpandTabs, shown);
    int textX = margin + (iconId ? iconSize + margin : 0);
    std::vector<BoxButton> buttons = ButtonsOf(type);
    // Two buttons need 2 × 75 + 6 = 156 pixels.
    int buttonsW = int(buttons.size()) * btnW + int(buttons.size() - 1) * gap;
    int contentH = std::max(tr.height(), iconId ? iconSize : 0);
    // As on Windows the caption fits too: in the bold face of window frames, with room for the
    // close box beside it.
    QFont captionFont = font;
    captionFont.setBold(true);
    // The close box is taken as btnH wide, beside margins on both sides of the caption.
    int captionW =
        QFontMetrics(captionFont).horizontalAdvance(Q(caption ? caption : "Error")) + 2 * margin + btnH;
    // The widest of text with icon, the button row, the caption and 160 wins; a two-button row
    // needs 156 + 24 = 180.
    int width = std::max({textX + tr.width() + margin, buttonsW + 2 * margin, captionW, 160});
    // One line of text of height 13 with no icon gives 12 + 13 + 12 + 23 + 12 = 72.
    int height = margin + contentH + margin + btnH + margin;

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD ex = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    Window* box = NewWindow(Kind::Dialog, SXH_CLASS_DIALOG, caption ? caption : "Error", style, ex,
                            QRect(0, 0, width, height), top, 0);
    HWND h = box->h;
    box->messageBox = std::make_unique<SxhMessageBoxInfo>();
    box->messageBox->text = text;
    box->messageBox->caption = caption ? caption : "Error";
    box->messageBox->type = type;
    box->messageBox->owner = owner;
    box->messageBox->fromWorker = fromWorker;
    box->dlgProc = &MessageBoxProc;
    LOGFONTA lf{};
    lf.lfHeight = -font.pixelSize();
    strcpy(lf.lfFaceName, "MS Sans Serif");
    box->ownFont = CreateFontIndirectA(&lf);
    box->baseUnits = BaseUnitsOf(font);
    SendMessageA(h, WM_SETFONT, WPARAM(box->ownFont), FALSE);
    if (iconId)
    {
        HWND ic = CreateChild(box, SXH_CLASS_STATIC, "", 20, WS_VISIBLE | SS_ICON,
                              QRect(margin, margin, iconSize, iconSize));
        SendMessageA(ic, STM_SETICON, WPARAM(LoadIconA(NULL, MAKEINTRESOURCE(iconId))), 0);
    }
    // The text is centred vertically against the icon: a 32-pixel icon beside 13 pixels of text
    // puts the text 9 pixels lower; 4 pixels spare keep the last word from wrapping again.
    CreateChild(
        box, SXH_CLASS_STATIC, text, 0xFFFF, WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
        QRect(textX, margin + std::max(0, (contentH - tr.height()) / 2), tr.width() + 4, tr.height()));
    // The default-button flag chooses an index, clamped to the last button: MB_DEFBUTTON3 on an OK
    // and Cancel box picks Cancel.
    int def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
    def = std::min(def, int(buttons.size()) - 1);
    // The button row is centred and sits one margin above the bottom edge.
    int x = (width - buttonsW) / 2, y = height - margin - btnH;
    HWND defBtn = NULL;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        DWORD bs = WS_VISIBLE | WS_TABSTOP | (int(i) == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = CreateChild(box, SXH_CLASS_BUTTON, buttons[i].text, UINT(buttons[i].id), bs,
                             QRect(x, y, btnW, btnH));
        if (int(i) == def)
            defBtn = b;
        x += btnW + gap;
    }
    // Creating the children may destroy the box, so it is looked up again before its default id is
    // set.
    if ((box = Find(h)) == nullptr)
        return NULL;
    box->defId = buttons[size_t(def)].id;
    if (defBtn)
        SetFocus(defBtn);
    return h;
}
} // namespace

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    bool fromWorker = !SxhIsUiThread();
    std::string text = lpText ? lpText : "";
    std::string caption = lpCaption ? lpCaption : "";
    // A null caption is passed on as null so the box shows "Error"; an empty caption stays empty.
    bool noCaption = lpCaption == nullptr;
    return int(SxhDoModal(
        hWnd,
        [&](HWND top)
        { return BuildMessageBox(top, hWnd, text, noCaption ? nullptr : caption.c_str(), uType, fromWorker); },
        [](HWND h) { DestroyWindow(h); }));
}

BOOL MessageBeep(UINT)
{
    // Makes no sound and always reports success.
    return TRUE;
}

const SxhMessageBoxInfo* SxhGetMessageBoxInfo(HWND hWnd)
{
    return OnUi(
        [&]() -> const SxhMessageBoxInfo*
        {
            Window* w = Find(hWnd);
            // The pointer belongs to the window and is null for windows that are not message
            // boxes.
            return w ? w->messageBox.get() : nullptr;
        });
}

// ---- Looking at windows ----
BOOL SxhRenderWindowToPng(HWND hWnd, LPCSTR path)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w || !w->widget || !path)
                return FALSE;
            // The widget is grabbed as drawn; FALSE also covers a failed save.
            QPixmap pm = w->widget->grab();
            return pm.save(Q(path), "PNG") ? TRUE : FALSE;
        });
}

HBITMAP SxhRenderWindowToBitmap(HWND hWnd)
{
    return OnUi(
        [&]() -> HBITMAP
        {
            Window* w = Find(hWnd);
            if (!w || !w->widget)
                return NULL;
            return BitmapFromImage(w->widget->grab().toImage());
        });
}

SIZE SxhDialogTemplateSize(LPCDLGTEMPLATE t)
{
    if (!t)
        return SIZE{0, 0};
    return OnUi(
        [&]() -> SIZE
        {
            EnsureApp();
            SIZE bu = BaseUnitsOf(
                DialogFont(t->fontFace ? t->fontFace : "MS Sans Serif", t->fontSize ? t->fontSize : 8));
            // The same conversion as building the dialog, without creating any window.
            return SIZE{MulDivRound(t->cx, bu.cx, 4), MulDivRound(t->cy, bu.cy, 8)};
        });
}

BOOL SxhGetControlLayout(HWND hWnd, SxhControlLayout* out)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(hWnd);
            if (!w || !out)
                return FALSE;
            QRect r = w->rect;
            // Converted to a RECT whose right and bottom lie one past the last pixel.
            out->frame = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
            QRect room = r;
            out->hasText = FALSE;
            out->wraps = FALSE;
            QFontMetrics fm(FontOf(w->font));
            if (w->kind == Kind::Button)
            {
                UINT t = w->style & BS_TYPEMASK;
                // Push and default push buttons, and any button drawn push-like, have their text
                // in the inset face.
                bool pushLike = (w->style & BS_PUSHLIKE) || t <= BS_DEFPUSHBUTTON;
                out->hasText = !w->text.empty();
                out->wraps = (w->style & BS_MULTILINE) != 0;
                // A group box's text sits in its top strip, 8 pixels in from each side and one
                // line high.
                if (t == BS_GROUPBOX)
                    room = QRect(r.left() + 8, r.top(), r.width() - 16, fm.height());
                else if (pushLike)
                    room = r.adjusted(3, 2, -3, -2);
                else
                {
                    // The box or circle and its gap come first.
                    int ind = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
                    room = r.adjusted(ind, 0, 0, 0);
                }
            }
            else if (w->kind == Kind::Static)
            {
                UINT t = w->style & SS_TYPEMASK;
                // Only the left, centre and right styles, the simple style and the no-wrap left
                // style show text; of these only the first three wrap.
                out->hasText =
                    (t <= SS_RIGHT || t == SS_SIMPLE || t == SS_LEFTNOWORDWRAP) && !w->text.empty();
                out->wraps = t <= SS_RIGHT;
            }
            // Controls that are neither buttons nor statics report no text, with the frame as
            // their text room.
            out->textRoom = {room.left(), room.top(), room.left() + room.width(), room.top() + room.height()};
            return TRUE;
        });
}

SIZE SxhMeasureWindowText(HWND hWnd, LPCSTR text, int wrapWidth)
{
    return OnUi(
        [&]() -> SIZE
        {
            Window* w = Find(hWnd);
            if (!w)
                return SIZE{0, 0};
            QFont f = FontOf(w->font);
            QFontMetrics fm(f);
            QStringList lines =
                wrapWidth > 0 ? WrapText(f, Q(text), wrapWidth) : Q(text).remove('\r').split('\n');
            int width = 0;
            for (const QString& l : lines)
                width = std::max(width, fm.horizontalAdvance(Q(StripMnemonic(U(l)))));
            // Height is the line count times the font's line height: "A\r\nBB" gives two lines.
            return SIZE{width, int(lines.size()) * fm.height()};
        });
}

std::string SxhSubstituteFontFace(LPCSTR face)
{
    // A null face is taken as an empty string before substitution.
    return sxh::SubstituteFace(face ? face : "");
}
