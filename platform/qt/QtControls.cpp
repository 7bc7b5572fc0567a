// The window classes in one table, the widget entries shared by every control, image lists and
// the test driver's user actions.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <strings.h>

#include "QtControl.h"

namespace sxh
{
// Pictures of one size, cx by cy, each kept as its own image; an index into images is the image
// number callers use.
struct ImageList
{
    int cx = 16, cy = 16;
    UINT flags = 0;
    std::vector<QImage> images;
};

namespace
{
// Guards g_imageLists, which holds every list created and not yet destroyed, so that a handle is
// only treated as a list while it is in the set.
std::mutex g_imlMutex;
std::set<ImageList*> g_imageLists;

// The handle is the list's address, checked by membership in the set before any use; an unknown or
// destroyed handle gives null.
ImageList* Iml(HIMAGELIST h)
{
    std::lock_guard<std::mutex> l(g_imlMutex);
    auto* p = reinterpret_cast<ImageList*>(h);
    return g_imageLists.count(p) ? p : nullptr;
}

} // namespace

// Sends WM_PAINT with inPaint set; a paint arriving while one is running returns false, so Qt's
// own painting runs instead. Returns true when the message left customPainted set, after drawing
// paintImage, or when the window was destroyed during the message.
bool PaintWindow(HWND h, QWidget* wd)
{
    Window* w = Find(h);
    if (!w || w->inPaint)
        return false;
    w->inPaint = true;
    w->customPainted = false;
    SendMessageA(h, WM_PAINT, 0, 0);
    // Looked up again because the window may be destroyed while WM_PAINT is handled.
    w = Find(h);
    if (!w)
        return true;
    w->inPaint = false;
    if (!w->customPainted)
        return false;
    QPainter p(wd);
    p.drawImage(0, 0, w->paintImage);
    return true;
}

// Statics without SS_NOTIFY and group boxes take no mouse messages; W::Mouse then ignores the
// event, so Qt passes it on to the parent widget.
static bool MouseTransparent(const Window* w)
{
    if (w->kind == Kind::Static)
        return !(w->style & SS_NOTIFY);
    return w->kind == Kind::Button && ButtonType(w) == BS_GROUPBOX;
}

bool MouseToWindow(HWND h, QMouseEvent* e, UINT msg)
{
    Window* w = Find(h);
    if (!w || MouseTransparent(w))
        return false;
    WPARAM keys = 0;
    if (e->buttons() & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        keys |= MK_CONTROL;
    // A shift plus left press at (10,5) sends keys MK_LBUTTON | MK_SHIFT with lParam
    // MAKELPARAM(10,5), in widget coordinates.
    QPoint p = e->position().toPoint();
    // Marks the window busy for exactly as long as the message is being handled.
    Busy b(h);
    SendMessageA(h, msg, keys, MAKELPARAM(p.x(), p.y()));
    return true;
}

namespace
{
// A top-level dialog's widget. A click on a window that a modal popup has disabled brings that
// popup forward, as Windows does, instead of leaving the user in front of a dead window: the layer's
// last active popup, or the picker that popup (or the window itself) runs, which would otherwise
// stay above without the keyboard.
class DialogWidget : public W<QWidget>
{
public:
    using W<QWidget>::W;

protected:
    bool event(QEvent* e) override
    {
        bool r = W<QWidget>::event(e);
        if (e->type() == QEvent::WindowActivate && isWindow())
        {
            Window* w = Find(m_h);
            // Only a disabled window looks for a popup to bring forward.
            HWND popup = w && (w->style & WS_DISABLED) ? GetLastActivePopup(m_h) : NULL;
            QPointer<QWidget> target = popup ? ForeignModalAbove(popup) : nullptr;
            // Failing a picker, the popup's own widget is used when it is another window and is
            // enabled.
            if (Window* p = Find(popup);
                !target && p && p->h != m_h && p->widget && !(p->style & WS_DISABLED))
                target = p->widget;
            // The QPointer is checked again in the queued call, since the target may be deleted
            // before it runs.
            if (target)
            {
                // After the activation that brought us here has been dealt with.
                QMetaObject::invokeMethod(
                    this,
                    [target]
                    {
                        if (target)
                        {
                            target->raise();
                            target->activateWindow();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        return r;
    }
};

// A dialog with a parent is a plain child widget; only a top-level dialog gets DialogWidget and
// window flags from its styles.
QWidget* MakeDialog(Window* w, QWidget* parent)
{
    if (parent)
    {
        auto* d = new W<QWidget>(w->h, parent);
        d->setAutoFillBackground(true);
        return d;
    }
    auto* d = new DialogWidget(w->h, nullptr);
    d->setAutoFillBackground(true);
    // The window system keeps a transient above the window it belongs to, and only dialogs
    // become transients; a window without owner stays a window of its own.
    Qt::WindowFlags f = (w->owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    // WS_CAPTION is two style bits, so both must be set for a title bar; otherwise the window has
    // no frame.
    if ((w->style & WS_CAPTION) == WS_CAPTION)
        f |= Qt::WindowTitleHint;
    else
        f |= Qt::FramelessWindowHint;
    if (w->style & WS_SYSMENU)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (w->style & WS_MINIMIZEBOX)
        f |= Qt::WindowMinimizeButtonHint;
    if (w->style & WS_MAXIMIZEBOX)
        f |= Qt::WindowMaximizeButtonHint;
    if (w->exStyle & WS_EX_TOPMOST)
        f |= Qt::WindowStaysOnTopHint;
    d->setWindowFlags(f);
    ShowCaption(w, d);
    return d;
}

void SyncDialog(Window* w, QWidget* wd)
{
    // Only a top-level dialog shows a caption.
    if (!w->parent)
        ShowCaption(w, wd);
}

const ControlClass kDialogClass = {SXH_CLASS_DIALOG, Kind::Dialog, &DefDlgProcImpl, &MakeDialog, &SyncDialog};

// ClassOf picks the first entry with the kind, KindOfClass the first with the name, so each kind
// and each name should appear once.
const ControlClass* const kControlClasses[] = {
    &kDialogClass,  &kButtonClass,    &kEditClass,     &kStaticClass,   &kComboBoxClass, &kComboBoxExClass,
    &kListBoxClass, &kScrollBarClass, &kProgressClass, &kTrackbarClass, &kUpDownClass,   &kListViewClass,
};

const ControlClass* ClassOf(Kind k)
{
    for (const ControlClass* c : kControlClasses)
        if (c->kind == k)
            return c;
    return nullptr;
}
} // namespace

// Names compare without regard to case. An unknown name sets *known false and yields Kind::Static;
// known must not be null.
Kind KindOfClass(const std::string& cls, bool* known)
{
    for (const ControlClass* c : kControlClasses)
        if (strcasecmp(c->name, cls.c_str()) == 0)
        {
            *known = true;
            return c->kind;
        }
    *known = false;
    return Kind::Static;
}

WNDPROC ClassProcOf(Kind k)
{
    const ControlClass* c = ClassOf(k);
    // A kind with no class falls back to DefWindowProcA.
    return c ? c->proc : &DefWindowProcA;
}

QWidget* CreateWidget(Window* w, QWidget* parent)
{
    const ControlClass* c = ClassOf(w->kind);
    // A kind with no class gets no widget.
    return c ? c->create(w, parent) : nullptr;
}

QString ShownText(Window* w)
{
    // Statics without SS_NOPREFIX show their text with the '&' markers taken out.
    if (w->kind == Kind::Static && !(w->style & SS_NOPREFIX))
        return Q(StripMnemonic(w->text));
    return Q(w->text);
}

void SyncWidget(Window* w)
{
    QWidget* wd = w->widget.data();
    const ControlClass* c = ClassOf(w->kind);
    // Nothing is done without a widget, a class or a sync function.
    if (!wd || !c || !c->sync)
        return;
    // Signals are blocked while the record is copied into the widget, so the copy is not reported
    // back as a user change; the blocker restores them on return.
    QSignalBlocker blk(wd);
    c->sync(w, wd);
}

int ComboClosedHeight(Window* w)
{
    // The closed height of a drop-down combo: the font's line height plus 8 pixels.
    return QFontMetrics(FontOf(w->font)).height() + 8;
}

QRect AdjustedRect(Window* w, const QRect& r)
{
    // For drop-down combos the requested height is the height of the open list; it is kept in
    // dropHeight and the widget gets the closed height. A 100 by 200 rect with a 15 pixel font
    // gives dropHeight 200 and height 23.
    if (IsComboKind(w) && (w->style & 3) != CBS_SIMPLE)
    {
        w->dropHeight = r.height();
        return QRect(r.topLeft(), QSize(r.width(), ComboClosedHeight(w)));
    }
    return r;
}

void SetWidgetFont(Window* w)
{
    if (!w->widget)
        return;
    w->widget->setFont(FontOf(w->font));
    // Multi-line button text is synced again after the font changes.
    if (w->kind == Kind::Button && (w->style & BS_MULTILINE))
        SyncWidget(w);
    if (IsComboKind(w) && (w->style & 3) != CBS_SIMPLE)
    {
        const int closed = ComboClosedHeight(w);
        // The closed height depends on the font, so a drop-down combo is resized after every font
        // change.
        Change([&] { w->rect.setHeight(closed); });
        w->widget->setGeometry(w->rect);
    }
}

void AfterChildrenCreated(Window* dlg)
{
    HWND prev = NULL;
    // Children are walked in order; an up-down with UDS_AUTOBUDDY takes the child just before it
    // as its buddy.
    for (HWND c : dlg->children)
    {
        Window* w = Find(c);
        if (!w)
            continue;
        if (w->kind == Kind::UpDown && (w->style & UDS_AUTOBUDDY) && prev)
        {
            w->buddy = prev;
            Window* b = Find(prev);
            if (b && (w->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
            {
                // The arrows sit against the buddy, which gives up their width.
                int uw = w->rect.width();
                QRect br = b->rect;
                br.setWidth(std::max(0, br.width() - uw));
                if (w->style & UDS_ALIGNLEFT)
                    br.moveLeft(b->rect.left() + uw);
                SetRect(b, br, false);
                int x = (w->style & UDS_ALIGNLEFT) ? b->rect.left() - uw : br.right() + 1;
                SetRect(w, QRect(x, br.top(), uw, br.height()), false);
            }
        }
        prev = c;
    }
}

// Greedy wrapping: words are added while the line, measured with mnemonics stripped, fits in
// width, and the kept lines still carry their '&'. A word wider than width gets a line of its own.
QStringList WrapText(const QFont& font, const QString& raw, int width)
{
    QFontMetrics fm(font);
    auto shown = [](const QString& t) { return Q(StripMnemonic(U(t))); };
    QStringList out;
    // CRs are dropped and each '\n' starts a new paragraph; an empty paragraph gives an empty
    // line.
    for (const QString& para : QString(raw).remove('\r').split('\n'))
    {
        QString line;
        for (const QString& word : para.split(' '))
        {
            QString candidate = line.isEmpty() ? word : line + ' ' + word;
            if (line.isEmpty() || fm.horizontalAdvance(shown(candidate)) <= width)
                line = candidate;
            else
            {
                out << line;
                line = word;
            }
        }
        out << line;
    }
    return out;
}

std::string StripMnemonic(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    // "&File" gives "File", "A && B" gives "A & B", and a '&' at the end is dropped.
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '&')
        {
            if (i + 1 < s.size() && s[i + 1] == '&')
            {
                r += '&';
                ++i;
            }
            continue;
        }
        r += s[i];
    }
    return r;
}

bool UserScroll(Window* w, int code, int pos)
{
    // Only scroll bars and trackbars take the user's scroll; every other kind returns false.
    if (w->kind == Kind::ScrollBar)
        return ScrollBarUserScroll(w, code, pos);
    if (w->kind == Kind::Trackbar)
        return TrackbarUserScroll(w, code, pos);
    return false;
}

const std::vector<QImage>* ImageListImages(HIMAGELIST h)
{
    ImageList* l = Iml(h);
    return l ? &l->images : nullptr;
}

// ---- Acting as the user ----
bool EnabledChain(HWND h)
{
    // The walk goes up through parents; any disabled window on the way makes h unusable.
    for (Window* w = Find(h); w; w = Find(w->parent))
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

bool Usable(HWND h)
{
    // Usable by the user means it exists, nothing up its parent chain is disabled, and it is
    // visible.
    return Find(h) && EnabledChain(h) && IsWindowVisible(h);
}

} // namespace sxh

using namespace sxh;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    auto* l = new ImageList;
    // Sizes below 1 are raised to 1; the last two arguments are ignored.
    l->cx = std::max(cx, 1);
    l->cy = std::max(cy, 1);
    l->flags = flags;
    std::lock_guard<std::mutex> g(g_imlMutex);
    g_imageLists.insert(l);
    return reinterpret_cast<HIMAGELIST>(l);
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    ImageList* l = nullptr;
    {
        std::lock_guard<std::mutex> g(g_imlMutex);
        l = reinterpret_cast<ImageList*>(himl);
        // Only a registered handle is deleted, so a second destroy of the same handle returns
        // FALSE instead of deleting again.
        if (!g_imageLists.erase(l))
            return FALSE;
    }
    // Deleted after the lock is released; the handle is already out of the set, so Iml no longer
    // finds it.
    delete l;
    return TRUE;
}

namespace
{
int AddImages(ImageList* l, const QImage& src, const QImage* mask, bool keyed, QRgb key)
{
    if (src.isNull())
        return -1;
    int first = int(l->images.size());
    // Cuts src into cx-wide pieces from the left, each from the top cy rows. With cx 16, a width
    // of 48 gives three images and a width of 40 gives two, dropping the last 8 columns. A source
    // narrower than cx still gives one piece, and the break below stops after it.
    for (int x = 0; x + l->cx <= src.width() || (x == 0 && src.width() > 0); x += l->cx)
    {
        QImage part = src.copy(x, 0, l->cx, l->cy).convertToFormat(QImage::Format_ARGB32);
        if (keyed || mask)
            for (int y = 0; y < part.height(); ++y)
            {
                auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
                for (int i = 0; i < part.width(); ++i)
                {
                    // Keyed: a pixel whose RGB equals the key, ignoring alpha, is cleared. Masked:
                    // a pixel whose mask point is lighter than gray 127 is cleared, with mask
                    // coordinates held to the mask's edge.
                    bool clear = keyed ? (row[i] & 0xFFFFFF) == (key & 0xFFFFFF)
                                       : (mask && qGray(mask->pixel(std::min(x + i, mask->width() - 1),
                                                                    std::min(y, mask->height() - 1))) > 127);
                    if (clear)
                        row[i] = 0;
                }
            }
        l->images.push_back(part);
        if (x + l->cx > src.width())
            break;
    }
    // Returns the index of the first image added, or -1 for an empty source.
    return first;
}
} // namespace

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    ImageList* l = Iml(himl);
    const QImage* img = BitmapImage(HGDIOBJ(hbmImage));
    if (!l || !img)
        return -1;
    // With no mask bitmap, AddImages gets null and the pieces are copied unchanged.
    return AddImages(l, *img, BitmapImage(HGDIOBJ(hbmMask)), false, 0);
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    ImageList* l = Iml(himl);
    const QImage* img = BitmapImage(HGDIOBJ(hbmImage));
    if (!l || !img)
        return -1;
    return AddImages(l, *img, nullptr, true, Color(crMask).rgb());
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    ImageList* l = Iml(himl);
    // An unknown handle counts as an empty list.
    return l ? int(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    ImageList* l = Iml(himl);
    if (!l)
        return FALSE;
    if (cx)
        *cx = l->cx;
    if (cy)
        *cy = l->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT)
{
    ImageList* l = Iml(himl);
    // An index outside the list, or an unknown handle, draws nothing and returns FALSE.
    if (!l || i < 0 || i >= int(l->images.size()))
        return FALSE;
    // The image goes through a temporary bitmap and memory DC; the old object is selected back
    // before the DC is deleted, and then the bitmap is freed.
    HBITMAP tmp = BitmapFromImage(l->images[size_t(i)]);
    HDC mem = CreateCompatibleDC(hdcDst);
    HGDIOBJ old = SelectObject(mem, HGDIOBJ(tmp));
    BOOL ok = TransparentBlt(hdcDst, x, y, l->cx, l->cy, mem, 0, 0, l->cx, l->cy, CLR_INVALID);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(HGDIOBJ(tmp));
    return ok;
}

void InitCommonControls() {}

// ---- The user's actions ----
BOOL SxhUserClick(HWND h)
{
    // Each user action runs on the UI thread and fails for a window that is missing, disabled up
    // its parent chain or hidden.
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            if (!w || !Usable(h))
                return FALSE;
            if (w->kind == Kind::Button)
            {
                auto* b = qobject_cast<QAbstractButton*>(w->widget.data());
                if (!b)
                    return FALSE;
                // A button is clicked through its widget, so its own signals produce the
                // notification.
                b->click();
                return TRUE;
            }
            if (w->kind == Kind::Static)
            {
                // A static gets a left press and release at (0,0).
                SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                SendMessageA(h, WM_LBUTTONUP, 0, 0);
                return TRUE;
            }
            return FALSE;
        });
}

BOOL SxhUserType(HWND h, LPCSTR text)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            if (!w || !Usable(h))
                return FALSE;
            std::string s = text ? text : "";
            if (w->kind == Kind::Edit)
            {
                if (w->style & ES_READONLY)
                    return FALSE;
                if (auto* le = qobject_cast<QLineEdit*>(w->widget.data()))
                {
                    // Typing obeys the control's limit and its digits-only rule.
                    le->selectAll();
                    le->insert(Q(s));
                    if ((w = Find(h)) != nullptr && U(le->text()) != w->text)
                    {
                        Busy bz(h);
                        EditUserChanged(w, U(le->text()));
                    }
                    return TRUE;
                }
                if (auto* te = qobject_cast<QPlainTextEdit*>(w->widget.data()))
                {
                    // A multi-line edit gets the text directly, with CRs removed.
                    te->setPlainText(Q(NoCr(s)));
                    return TRUE;
                }
                return FALSE;
            }
            if (IsComboKind(w) && ComboEditable(w))
            {
                auto* cb = static_cast<QComboBox*>(w->widget.data());
                if (cb->lineEdit())
                {
                    cb->lineEdit()->selectAll();
                    cb->lineEdit()->insert(Q(s));
                }
                return TRUE;
            }
            return FALSE;
        });
}

BOOL SxhUserSelect(HWND h, int index)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            if (!w || !Usable(h))
                return FALSE;
            Busy bz(h);
            if (IsComboKind(w))
            {
                if (index < 0 || index >= int(w->items.size()))
                    return FALSE;
                {
                    // Signals are blocked while the combo's index is set, so the selection is
                    // reported once, by ComboUserSelected.
                    QSignalBlocker blk(w->widget.data());
                    static_cast<QComboBox*>(w->widget.data())->setCurrentIndex(index);
                }
                ComboUserSelected(w, index);
                return TRUE;
            }
            if (w->kind == Kind::ListBox)
            {
                if (index < 0 || index >= int(w->items.size()))
                    return FALSE;
                // A list box is left to its widget's own signals.
                static_cast<QListWidget*>(w->widget.data())->setCurrentRow(index);
                return TRUE;
            }
            if (w->kind == Kind::ListView)
            {
                QTreeWidget* t = ListViewTree(w);
                if (!t || index < 0 || index >= t->topLevelItemCount())
                    return FALSE;
                // Only the given row ends up selected; the double-click signal is then emitted
                // directly.
                t->clearSelection();
                t->topLevelItem(index)->setSelected(true);
                t->setCurrentItem(t->topLevelItem(index));
                return TRUE;
            }
            return FALSE;
        });
}

BOOL SxhUserDoubleClickItem(HWND h, int index)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            if (!w || !Usable(h) || w->kind != Kind::ListView)
                return FALSE;
            QTreeWidget* t = ListViewTree(w);
            if (!t || index < 0 || index >= t->topLevelItemCount())
                return FALSE;
            t->clearSelection();
            t->topLevelItem(index)->setSelected(true);
            emit t->itemDoubleClicked(t->topLevelItem(index), 0);
            return TRUE;
        });
}

BOOL SxhUserScroll(HWND h, int code, int pos)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            if (!w || !Usable(h))
                return FALSE;
            auto* s = qobject_cast<QAbstractSlider*>(w->widget.data());
            if (!s)
                return FALSE;
            // Line and page steps go through the widget's own action, as a click would.
            QAbstractSlider::SliderAction a = QAbstractSlider::SliderNoAction;
            switch (code)
            {
            case SB_LINEUP:
                a = QAbstractSlider::SliderSingleStepSub;
                break;
            case SB_LINEDOWN:
                a = QAbstractSlider::SliderSingleStepAdd;
                break;
            case SB_PAGEUP:
                a = QAbstractSlider::SliderPageStepSub;
                break;
            case SB_PAGEDOWN:
                a = QAbstractSlider::SliderPageStepAdd;
                break;
            case SB_TOP:
                a = QAbstractSlider::SliderToMinimum;
                break;
            case SB_BOTTOM:
                a = QAbstractSlider::SliderToMaximum;
                break;
            default:
                break;
            }
            // Only scroll bars take line, page, top and bottom steps through triggerAction;
            // trackbars and other codes, such as thumb positions, go to UserScroll with pos.
            if (a != QAbstractSlider::SliderNoAction && w->kind == Kind::ScrollBar)
            {
                s->triggerAction(a);
                return TRUE;
            }
            Busy bz(h);
            return UserScroll(w, code, pos) ? TRUE : FALSE;
        });
}

BOOL SxhUserSpin(HWND h, int steps)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            // Only up-down controls spin; steps is passed on to UpDownClickArrows as given.
            if (!w || !Usable(h) || w->kind != Kind::UpDown)
                return FALSE;
            UpDownClickArrows(w, steps);
            return TRUE;
        });
}

BOOL SxhUserKey(HWND h, UINT vk)
{
    return SxhUserKeyEx(h, vk, 0);
}

BOOL SxhUserKeyEx(HWND h, UINT vk, UINT modifiers)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            if (!w || !w->widget)
                return FALSE;
            int key = 0;
            QString text;
            switch (vk)
            {
            case VK_RETURN:
                key = Qt::Key_Return;
                text = "\r";
                break;
            case VK_ESCAPE:
                key = Qt::Key_Escape;
                break;
            case VK_TAB:
                key = Qt::Key_Tab;
                break;
            case VK_SPACE:
                key = Qt::Key_Space;
                text = " ";
                break;
            case VK_UP:
                key = Qt::Key_Up;
                break;
            case VK_DOWN:
                key = Qt::Key_Down;
                break;
            case VK_LEFT:
                key = Qt::Key_Left;
                break;
            case VK_RIGHT:
                key = Qt::Key_Right;
                break;
            default:
                // F1 to F12 map in order; letters and digits use the virtual key as the Qt key.
                if (vk >= VK_F1 && vk <= VK_F1 + 11)
                    key = Qt::Key_F1 + int(vk - VK_F1);
                else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
                {
                    key = int(vk);
                    text = QChar(char(vk));
                }
                break;
            }
            if (!key)
                return FALSE;
            Qt::KeyboardModifiers mods;
            if (modifiers & MOD_ALT)
                mods |= Qt::AltModifier;
            if (modifiers & MOD_CONTROL)
                mods |= Qt::ControlModifier;
            if (modifiers & MOD_SHIFT)
                mods |= Qt::ShiftModifier;
            // Without shift a letter's text is lower case, so 'A' sends Key_A with "a"; with shift
            // it stays "A".
            if (!(modifiers & MOD_SHIFT) && text.size() == 1 && text[0].isLetter())
                text = text.toLower();
            QKeyEvent press(QEvent::KeyPress, key, mods, text);
            QCoreApplication::sendEvent(w->widget.data(), &press);
            // The release is sent only if the press left the window in place.
            if (Find(h))
            {
                QKeyEvent release(QEvent::KeyRelease, key, mods, text);
                QCoreApplication::sendEvent(w->widget.data(), &release);
            }
            return TRUE;
        });
}

BOOL SxhUserClose(HWND h)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            // Only top-level windows close; close() goes through W::closeEvent, which turns it
            // into WM_SYSCOMMAND SC_CLOSE.
            if (!w || w->parent || !w->widget)
                return FALSE;
            w->widget->close();
            return TRUE;
        });
}

BOOL SxhUserSysCommand(HWND h, UINT id)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            if (!w || !w->sysMenu)
                return FALSE;
            for (const MenuItem& it : w->sysMenu->items)
                if (it.id == id && !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)))
                {
                    SendMessageA(h, WM_SYSCOMMAND, WPARAM(id), 0);
                    return TRUE;
                }
            return FALSE;
        });
}

BOOL SxhUserMouse(HWND h, UINT msg, int x, int y)
{
    return OnUi(
        [&]() -> BOOL
        {
            Window* w = Find(h);
            if (!w || !w->widget)
                return FALSE;
            QEvent::Type t;
            Qt::MouseButton b = Qt::LeftButton;
            Qt::MouseButtons bs = Qt::LeftButton;
            switch (msg)
            {
            case WM_LBUTTONDOWN:
                t = QEvent::MouseButtonPress;
                break;
            case WM_LBUTTONUP:
                t = QEvent::MouseButtonRelease;
                bs = Qt::NoButton;
                break;
            case WM_LBUTTONDBLCLK:
                t = QEvent::MouseButtonDblClick;
                break;
            case WM_MOUSEMOVE:
                t = QEvent::MouseMove;
                b = Qt::NoButton;
                // A move reports the left button held only while this window has the capture.
                bs = (GetCapture() == h) ? Qt::LeftButton : Qt::NoButton;
                break;
            default:
                return FALSE;
            }
            QWidget* target = w->widget.data();
            // A scroll area gets the event on its viewport; x and y are taken in the target's
            // coordinates.
            if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
                target = area->viewport();
            QPointF local(x, y);
            QMouseEvent e(t, local, target->mapToGlobal(local), b, bs, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &e);
            return TRUE;
        });
}
