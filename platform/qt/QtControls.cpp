// The control classes: their state in the record, their messages, and the widgets that show
// them. Qt's signals become the Win32 notifications here.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <strings.h>

#include "QtInternal.h"

namespace sxh
{
struct ImageList
{
    int cx = 16, cy = 16;
    UINT flags = 0;
    std::vector<QImage> images;
};

namespace
{
std::mutex g_imlMutex;
std::set<ImageList*> g_imageLists;

ImageList* Iml(HIMAGELIST h)
{
    std::lock_guard<std::mutex> l(g_imlMutex);
    auto* p = reinterpret_cast<ImageList*>(h);
    return g_imageLists.count(p) ? p : nullptr;
}

// Scoped marker for a widget signal being handled, so the widget is not deleted under it.
struct Busy
{
    explicit Busy(HWND h) : m_h(h) { MarkBusy(m_h, +1); }
    ~Busy() { MarkBusy(m_h, -1); }
    HWND m_h;
};

UINT ButtonType(const Window* w)
{
    return w->style & BS_TYPEMASK;
}
bool IsCheckType(UINT t)
{
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsRadioType(UINT t)
{
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
UINT StaticType(const Window* w)
{
    return w->style & SS_TYPEMASK;
}
bool IsMultiLineEdit(const Window* w)
{
    return w->style & ES_MULTILINE;
}
bool IsComboKind(const Window* w)
{
    return w->kind == Kind::ComboBox || w->kind == Kind::ComboBoxEx;
}
bool ComboEditable(const Window* w)
{
    return (w->style & 3) == CBS_DROPDOWN || (w->style & 3) == CBS_SIMPLE;
}

std::string CrLf(const std::string& s)
{
    std::string r;
    r.reserve(s.size() + 8);
    for (char c : s)
    {
        if (c == '\n')
            r += '\r';
        r += c;
    }
    return r;
}

std::string NoCr(const std::string& s)
{
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != '\r')
            r += c;
    return r;
}

bool PaintWindow(HWND h, QWidget* wd)
{
    Window* w = Find(h);
    if (!w || w->inPaint)
        return false;
    w->inPaint = true;
    w->customPainted = false;
    SendMessageA(h, WM_PAINT, 0, 0);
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

bool MouseTransparent(const Window* w)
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
    QPoint p = e->position().toPoint();
    Busy b(h);
    SendMessageA(h, msg, keys, MAKELPARAM(p.x(), p.y()));
    return true;
}

// Every widget of a window: painting through WM_PAINT, mouse input as window messages.
template <class Base, bool kPaints = true> class W : public Base
{
public:
    template <class... A> explicit W(HWND h, A&&... a) : Base(std::forward<A>(a)...), m_h(h)
    {
        this->setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if constexpr (kPaints)
        {
            if (PaintWindow(m_h, this))
                return;
        }
        Base::paintEvent(e);
    }
    // Mouse input becomes the window message first; the widget's own handling follows.
    template <class F> void Mouse(QMouseEvent* e, UINT msg, F base)
    {
        if (!MouseToWindow(m_h, e, msg))
        {
            e->ignore();
            return;
        }
        base(e);
        e->accept();
    }
    static UINT ByButton(QMouseEvent* e, UINT right, UINT left) { return e->button() == Qt::RightButton ? right : left; }
    void mousePressEvent(QMouseEvent* e) override
    {
        Mouse(e, ByButton(e, WM_RBUTTONDOWN, WM_LBUTTONDOWN), [this](QMouseEvent* x) { Base::mousePressEvent(x); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        Mouse(e, ByButton(e, WM_RBUTTONUP, WM_LBUTTONUP), [this](QMouseEvent* x) { Base::mouseReleaseEvent(x); });
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        Mouse(e, WM_MOUSEMOVE, [this](QMouseEvent* x) { Base::mouseMoveEvent(x); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        Mouse(e, ByButton(e, WM_RBUTTONDBLCLK, WM_LBUTTONDBLCLK),
              [this](QMouseEvent* x) { Base::mouseDoubleClickEvent(x); });
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The close box is the system command; the window goes only if its owner says so.
        e->ignore();
        if (Find(m_h))
            SendMessageA(m_h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        Base::resizeEvent(e);
        Window* w = Find(m_h);
        if (w && !w->parent && this->isWindow() && this->size() != w->rect.size())
        {
            Change([&] { w->rect.setSize(this->size()); });
            SendMessageA(m_h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(this->width(), this->height()));
        }
    }
    void moveEvent(QMoveEvent* e) override
    {
        Base::moveEvent(e);
        Window* w = Find(m_h);
        if (w && !w->parent && this->isWindow())
            Change([&] { w->rect.moveTopLeft(this->geometry().topLeft()); });
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        Window* w = Find(m_h);
        if (w && w->kind == Kind::Dialog && !w->parent && w->sysMenu)
        {
            ShowSystemMenu(w, e->globalPos());
            return;
        }
        Base::contextMenuEvent(e);
    }

    HWND m_h;
};

// ---- Buttons ----
std::vector<HWND> RadioGroup(Window* w)
{
    std::vector<HWND> group;
    Window* p = Find(w->parent);
    if (!p)
        return {w->h};
    auto& kids = p->children;
    auto it = std::find(kids.begin(), kids.end(), w->h);
    if (it == kids.end())
        return {w->h};
    auto first = it;
    while (first != kids.begin())
    {
        Window* c = Find(*first);
        if (c && (c->style & WS_GROUP))
            break;
        --first;
    }
    for (auto i = first; i != kids.end(); ++i)
    {
        Window* c = Find(*i);
        if (!c)
            continue;
        if (i != first && (c->style & WS_GROUP))
            break;
        if (c->kind == Kind::Button && IsRadioType(ButtonType(c)))
            group.push_back(*i);
    }
    return group;
}

void SyncButton(Window* w, QWidget* wd)
{
    UINT t = ButtonType(w);
    if (t == BS_GROUPBOX)
    {
        static_cast<QGroupBox*>(wd)->setTitle(Q(w->text));
        return;
    }
    auto* b = static_cast<QAbstractButton*>(wd);
    // Qt's buttons do not wrap: the lines are made here as Windows makes them.
    if ((w->style & BS_MULTILINE) && w->rect.width() > 6)
        b->setText(WrapText(FontOf(w->font), Q(w->text), w->rect.width() - 6).join('\n'));
    else
        b->setText(Q(w->text));
    if (auto* cb = qobject_cast<QCheckBox*>(wd))
        cb->setCheckState(w->check == BST_CHECKED         ? Qt::Checked
                          : w->check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
    else if (b->isCheckable())
        b->setChecked(w->check != BST_UNCHECKED);
    if (auto* pb = qobject_cast<QPushButton*>(wd); pb && !pb->isCheckable())
        pb->setDefault(t == BS_DEFPUSHBUTTON);
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    switch (msg)
    {
    case BM_GETCHECK:
        return w->check;
    case BM_SETCHECK:
        w->check = int(wp);
        SyncWidget(w);
        return 0;
    case BM_GETSTATE:
        return w->check;
    case BM_SETSTATE:
        return 0;
    case BM_SETSTYLE:
        Change([&] { w->style = (w->style & ~0xFFFFu) | (DWORD(wp) & 0xFFFFu); });
        SyncWidget(w);
        return 0;
    case BM_CLICK:
        if (!(w->style & WS_DISABLED))
            ButtonActivated(w);
        return 0;
    case WM_GETDLGCODE:
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- Edits ----
void EditUserChanged(Window* w, const std::string& text)
{
    HWND h = w->h;
    Change([&] { w->text = IsMultiLineEdit(w) ? CrLf(text) : text; });
    w->modified = true;
    Notify(w, EN_UPDATE);
    if ((w = Find(h)) != nullptr)
        Notify(w, EN_CHANGE);
}

void SyncEdit(Window* w, QWidget* wd)
{
    bool ro = w->style & ES_READONLY;
    if (auto* le = qobject_cast<QLineEdit*>(wd))
    {
        if (U(le->text()) != w->text)
            le->setText(Q(w->text));
        le->setReadOnly(ro);
        le->setMaxLength(w->limit > 0 && w->limit < 32767 ? w->limit : 32767);
        le->setEchoMode((w->style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        Qt::Alignment a = (w->style & ES_RIGHT)    ? Qt::AlignRight
                          : (w->style & ES_CENTER) ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
        le->setAlignment(a | Qt::AlignVCenter);
    }
    else if (auto* te = qobject_cast<QPlainTextEdit*>(wd))
    {
        QString t = Q(NoCr(w->text));
        if (te->toPlainText() != t)
            te->setPlainText(t);
        te->setReadOnly(ro);
    }
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    switch (msg)
    {
    case WM_SETTEXT:
        Change([&] { w->text = lp ? reinterpret_cast<LPCSTR>(lp) : ""; });
        w->modified = false;
        SyncWidget(w);
        // Single-line edits report a set text as a change, as Windows does.
        if (!IsMultiLineEdit(w))
        {
            Notify(w, EN_UPDATE);
            if ((w = Find(h)) != nullptr)
                Notify(w, EN_CHANGE);
        }
        return TRUE;
    case EM_GETMODIFY:
        return w->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        w->modified = wp != 0;
        return 0;
    case EM_LIMITTEXT:
        w->limit = int(wp);
        SyncWidget(w);
        return 0;
    case EM_GETLIMITTEXT:
        return w->limit > 0 ? w->limit : 0x7FFFFFFE;
    case EM_SETREADONLY:
        if (wp)
            Change([&] { w->style |= ES_READONLY; });
        else
            Change([&] { w->style &= ~ES_READONLY; });
        SyncWidget(w);
        return TRUE;
    case EM_SETSEL:
    {
        int from = int(wp), to = int(lp);
        if (auto* le = qobject_cast<QLineEdit*>(w->widget.data()))
        {
            int n = le->text().size();
            if (from < 0)
            {
                le->deselect();
                return 0;
            }
            if (to < 0 || to > n)
                to = n;
            le->setSelection(std::min(from, n), to - std::min(from, n));
        }
        else if (auto* te = qobject_cast<QPlainTextEdit*>(w->widget.data()))
        {
            QTextCursor c = te->textCursor();
            int n = te->toPlainText().size();
            if (from < 0)
                from = to = n;
            if (to < 0 || to > n)
                to = n;
            c.setPosition(std::min(from, n));
            c.setPosition(to, QTextCursor::KeepAnchor);
            te->setTextCursor(c);
        }
        return 0;
    }
    case EM_GETSEL:
    {
        int a = 0, b = 0;
        if (auto* le = qobject_cast<QLineEdit*>(w->widget.data()))
        {
            a = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
            b = a + int(le->selectedText().size());
        }
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = DWORD(a);
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = DWORD(b);
        return MAKELRESULT(a, b);
    }
    case EM_REPLACESEL:
    {
        QString s = Q(lp ? NoCr(reinterpret_cast<LPCSTR>(lp)) : std::string());
        if (auto* le = qobject_cast<QLineEdit*>(w->widget.data()))
        {
            QSignalBlocker blk(le);
            le->insert(s);
            Change([&] { w->text = U(le->text()); });
        }
        else if (auto* te = qobject_cast<QPlainTextEdit*>(w->widget.data()))
        {
            QSignalBlocker blk(te);
            te->insertPlainText(s);
            Change([&] { w->text = CrLf(U(te->toPlainText())); });
        }
        return 0;
    }
    case EM_GETLINECOUNT:
        return LRESULT(std::count(w->text.begin(), w->text.end(), '\n') + 1);
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- Statics ----
void SetStaticImage(Window* w, HGDIOBJ img, int type)
{
    w->image = img;
    w->imageType = type;
    if (!img || (w->style & (SS_REALSIZECONTROL | SS_CENTERIMAGE)))
        return;
    // A picture static takes the size of its picture.
    QSize s;
    if (type == IMAGE_ICON)
        s = IconImage(HICON(img)).size();
    else if (const QImage* bi = BitmapImage(img))
        s = bi->size();
    if (!s.isEmpty())
        SetRect(w, QRect(w->rect.topLeft(), s), false);
}

// A label's text with its mnemonic letter underlined, as Windows draws it.
QString LabelText(Window* w)
{
    const std::string& t = w->text;
    size_t at = std::string::npos;
    if (!(w->style & SS_NOPREFIX))
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i] == '&')
            {
                if (t[i + 1] != '&')
                {
                    at = i;
                    break;
                }
                ++i;
            }
    if (at == std::string::npos)
    {
        qobject_cast<QLabel*>(w->widget.data())->setTextFormat(Qt::PlainText);
        return ShownText(w);
    }
    qobject_cast<QLabel*>(w->widget.data())->setTextFormat(Qt::RichText);
    QString before = Q(StripMnemonic(t.substr(0, at))), letter = Q(t.substr(at + 1, 1)),
            after = Q(StripMnemonic(t.substr(at + 2)));
    auto html = [](const QString& x) { return x.toHtmlEscaped().replace('\n', "<br>").remove('\r'); };
    return html(before) + "<u>" + html(letter) + "</u>" + html(after);
}

void SyncStatic(Window* w, QWidget* wd)
{
    auto* l = qobject_cast<QLabel*>(wd);
    if (!l)
        return;
    UINT t = StaticType(w);
    if (t == SS_ICON || t == SS_BITMAP)
    {
        QImage img;
        if (w->image)
            img = w->imageType == IMAGE_ICON ? IconImage(HICON(w->image))
                                             : (BitmapImage(w->image) ? *BitmapImage(w->image) : QImage());
        l->setPixmap(QPixmap::fromImage(img));
        l->setAlignment((w->style & SS_CENTERIMAGE) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
        return;
    }
    l->setText(LabelText(w));
    Qt::Alignment a = t == SS_CENTER ? Qt::AlignHCenter : t == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    a |= (w->style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    l->setAlignment(a);
    l->setWordWrap(t != SS_LEFTNOWORDWRAP && t != SS_SIMPLE);
}

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    switch (msg)
    {
    case STM_SETIMAGE:
    {
        HGDIOBJ old = w->image;
        // The picture handed back is the caller's from now on.
        if (old == w->ownImage)
            w->ownImage = NULL;
        SetStaticImage(w, HGDIOBJ(lp), int(wp));
        SyncWidget(w);
        return LRESULT(old);
    }
    case STM_GETIMAGE:
        return int(wp) == w->imageType ? LRESULT(w->image) : 0;
    case STM_SETICON:
    {
        HGDIOBJ old = w->image;
        SetStaticImage(w, HGDIOBJ(wp), IMAGE_ICON);
        SyncWidget(w);
        return LRESULT(old);
    }
    case STM_GETICON:
        return w->imageType == IMAGE_ICON ? LRESULT(w->image) : 0;
    case WM_LBUTTONDOWN:
        if (w->style & SS_NOTIFY)
            Notify(w, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (w->style & SS_NOTIFY)
            Notify(w, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (w->style & SS_NOTIFY)
            Notify(w, wp ? STN_ENABLE : STN_DISABLE);
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- Combo boxes and list boxes ----
int InsertSorted(std::vector<Item>& items, const std::string& text)
{
    auto it = std::upper_bound(items.begin(), items.end(), text,
                               [](const std::string& a, const Item& b)
                               { return strcasecmp(a.c_str(), b.text.c_str()) < 0; });
    int idx = int(it - items.begin());
    items.insert(it, Item{text, 0, -1});
    return idx;
}

int FindItem(const std::vector<Item>& items, int start, LPCSTR s, bool exact)
{
    int n = int(items.size());
    if (n == 0 || !s)
        return -1;
    size_t len = strlen(s);
    // The search starts after start and wraps round to it, as CB_FINDSTRING does.
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k)
    {
        int i = (from + k) % n;
        const std::string& t = items[size_t(i)].text;
        if (exact ? strcasecmp(t.c_str(), s) == 0 : strncasecmp(t.c_str(), s, len) == 0)
            return i;
    }
    return -1;
}

void SyncCombo(Window* w, QWidget* wd)
{
    auto* cb = static_cast<QComboBox*>(wd);
    const std::vector<QImage>* icons = w->kind == Kind::ComboBoxEx ? ImageListImages(w->imageList) : nullptr;
    bool same = cb->count() == int(w->items.size());
    for (int i = 0; same && i < cb->count(); ++i)
        same = U(cb->itemText(i)) == w->items[size_t(i)].text;
    if (!same || icons)
    {
        cb->clear();
        for (const Item& it : w->items)
        {
            if (icons && it.image >= 0 && it.image < int(icons->size()))
                cb->addItem(QIcon(QPixmap::fromImage((*icons)[size_t(it.image)])), Q(it.text));
            else
                cb->addItem(Q(it.text));
        }
        if (icons && !icons->empty())
            cb->setIconSize((*icons)[0].size());
    }
    cb->setCurrentIndex(w->curSel);
    if (cb->isEditable() && cb->lineEdit() && U(cb->lineEdit()->text()) != w->text)
        cb->lineEdit()->setText(Q(w->text));
}

void ComboUserSelected(Window* w, int index)
{
    HWND h = w->h;
    w->curSel = index;
    if (index >= 0 && index < int(w->items.size()))
        Change([&] { w->text = w->items[size_t(index)].text; });
    Notify(w, CBN_SELENDOK);
    if ((w = Find(h)) != nullptr)
        Notify(w, CBN_SELCHANGE);
}

// The item list that combo boxes and list boxes share, by the combo box's message codes.
bool ItemListMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp, BOOL sorted, LRESULT& result)
{
    int n = int(w->items.size());
    auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < n; };
    switch (msg)
    {
    case CB_ADDSTRING:
    {
        std::string s = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        int idx;
        if (sorted)
            idx = InsertSorted(w->items, s);
        else
        {
            w->items.push_back(Item{s, 0, -1});
            idx = n;
        }
        if (w->curSel >= idx)
            ++w->curSel;
        SyncWidget(w);
        result = idx;
        return true;
    }
    case CB_INSERTSTRING:
    {
        int idx = int(wp) < 0 || int(wp) > n ? n : int(wp);
        w->items.insert(w->items.begin() + idx, Item{lp ? reinterpret_cast<LPCSTR>(lp) : "", 0, -1});
        if (w->curSel >= idx)
            ++w->curSel;
        SyncWidget(w);
        result = idx;
        return true;
    }
    case CB_DELETESTRING:
        if (!valid(wp))
        {
            result = CB_ERR;
            return true;
        }
        w->items.erase(w->items.begin() + int(wp));
        if (w->curSel == int(wp))
            w->curSel = -1;
        else if (w->curSel > int(wp))
            --w->curSel;
        SyncWidget(w);
        result = n - 1;
        return true;
    case CB_RESETCONTENT:
        w->items.clear();
        w->curSel = -1;
        SyncWidget(w);
        result = CB_OKAY;
        return true;
    case CB_GETCOUNT:
        result = n;
        return true;
    case CB_GETCURSEL:
        result = w->curSel;
        return true;
    case CB_GETLBTEXT:
        if (!valid(wp))
            result = CB_ERR;
        else
        {
            if (lp)
                strcpy(reinterpret_cast<LPSTR>(lp), w->items[size_t(wp)].text.c_str());
            result = LRESULT(w->items[size_t(wp)].text.size());
        }
        return true;
    case CB_GETLBTEXTLEN:
        result = valid(wp) ? LRESULT(w->items[size_t(wp)].text.size()) : CB_ERR;
        return true;
    case CB_GETITEMDATA:
        result = valid(wp) ? w->items[size_t(wp)].data : CB_ERR;
        return true;
    case CB_SETITEMDATA:
        if (valid(wp))
            w->items[size_t(wp)].data = lp;
        result = valid(wp) ? CB_OKAY : CB_ERR;
        return true;
    case CB_FINDSTRING:
        result = FindItem(w->items, int(wp), reinterpret_cast<LPCSTR>(lp), false);
        return true;
    case CB_FINDSTRINGEXACT:
        result = FindItem(w->items, int(wp), reinterpret_cast<LPCSTR>(lp), true);
        return true;
    default:
        return false;
    }
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    LRESULT result = 0;
    if (ItemListMessage(w, msg, wp, lp, (w->style & CBS_SORT) != 0, result))
        return result;
    int n = int(w->items.size());
    auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < n; };
    switch (msg)
    {
    case CB_SETCURSEL:
        w->curSel = valid(wp) ? int(wp) : -1;
        if (w->curSel >= 0)
            Change([&] { w->text = w->items[size_t(w->curSel)].text; });
        SyncWidget(w);
        return valid(wp) ? w->curSel : CB_ERR;
    case CB_SELECTSTRING:
    {
        int i = FindItem(w->items, int(wp), reinterpret_cast<LPCSTR>(lp), false);
        if (i >= 0)
        {
            w->curSel = i;
            Change([&] { w->text = w->items[size_t(i)].text; });
            SyncWidget(w);
        }
        return i;
    }
    case CB_SHOWDROPDOWN:
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return FALSE;
    case CB_LIMITTEXT:
        return TRUE;
    case CBEM_SETIMAGELIST:
    {
        HIMAGELIST old = w->imageList;
        w->imageList = HIMAGELIST(lp);
        SyncWidget(w);
        return LRESULT(old);
    }
    case CBEM_GETIMAGELIST:
        return LRESULT(w->imageList);
    case CBEM_INSERTITEMA:
    {
        auto* it = reinterpret_cast<const COMBOBOXEXITEMA*>(lp);
        if (!it)
            return -1;
        int idx = it->iItem < 0 || it->iItem > n ? n : int(it->iItem);
        Item item;
        if ((it->mask & CBEIF_TEXT) && it->pszText)
            item.text = it->pszText;
        if (it->mask & CBEIF_IMAGE)
            item.image = it->iImage;
        if (it->mask & CBEIF_LPARAM)
            item.data = it->lParam;
        w->items.insert(w->items.begin() + idx, item);
        if (w->curSel >= idx)
            ++w->curSel;
        SyncWidget(w);
        return idx;
    }
    case CBEM_SETITEMA:
    case CBEM_GETITEMA:
    {
        auto* it = reinterpret_cast<COMBOBOXEXITEMA*>(lp);
        int idx = it ? (it->iItem < 0 ? w->curSel : int(it->iItem)) : -1;
        if (!it || idx < 0 || idx >= n)
            return FALSE;
        Item& item = w->items[size_t(idx)];
        if (msg == CBEM_SETITEMA)
        {
            if ((it->mask & CBEIF_TEXT) && it->pszText)
                item.text = it->pszText;
            if (it->mask & CBEIF_IMAGE)
                item.image = it->iImage;
            if (it->mask & CBEIF_LPARAM)
                item.data = it->lParam;
            SyncWidget(w);
        }
        else
        {
            if ((it->mask & CBEIF_TEXT) && it->pszText && it->cchTextMax > 0)
            {
                size_t k = std::min(item.text.size(), size_t(it->cchTextMax - 1));
                memcpy(it->pszText, item.text.data(), k);
                it->pszText[k] = 0;
            }
            it->iImage = item.image;
            it->iSelectedImage = item.image;
            it->lParam = item.data;
        }
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (!ComboEditable(w))
            Change([&] { w->text = w->curSel >= 0 && w->curSel < n ? w->items[size_t(w->curSel)].text : std::string(); });
        return DefWindowProcA(h, msg, wp, lp);
    case WM_SETTEXT:
        if (!ComboEditable(w))
        {
            int i = FindItem(w->items, -1, reinterpret_cast<LPCSTR>(lp), true);
            if (i < 0)
                return CB_ERR;
            w->curSel = i;
        }
        return DefWindowProcA(h, msg, wp, lp);
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

void SyncListBox(Window* w, QWidget* wd)
{
    auto* lw = static_cast<QListWidget*>(wd);
    bool same = lw->count() == int(w->items.size());
    for (int i = 0; same && i < lw->count(); ++i)
        same = U(lw->item(i)->text()) == w->items[size_t(i)].text;
    if (!same)
    {
        lw->clear();
        for (const Item& it : w->items)
            lw->addItem(Q(it.text));
    }
    lw->setCurrentRow(w->curSel);
}

void ListBoxUserSelected(Window* w, int index)
{
    w->curSel = index;
    if (w->style & LBS_NOTIFY)
        Notify(w, LBN_SELCHANGE);
}

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    static const std::pair<UINT, UINT> kAsCombo[] = {
        {LB_ADDSTRING, CB_ADDSTRING},     {LB_INSERTSTRING, CB_INSERTSTRING}, {LB_DELETESTRING, CB_DELETESTRING},
        {LB_RESETCONTENT, CB_RESETCONTENT}, {LB_GETCOUNT, CB_GETCOUNT},       {LB_GETCURSEL, CB_GETCURSEL},
        {LB_GETTEXT, CB_GETLBTEXT},       {LB_GETTEXTLEN, CB_GETLBTEXTLEN},   {LB_GETITEMDATA, CB_GETITEMDATA},
        {LB_SETITEMDATA, CB_SETITEMDATA}, {LB_FINDSTRING, CB_FINDSTRING},     {LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT},
    };
    for (const auto& [lb, cb] : kAsCombo)
    {
        LRESULT result = 0;
        if (msg == lb && ItemListMessage(w, cb, wp, lp, (w->style & LBS_SORT) != 0, result))
            return result;
    }
    int n = int(w->items.size());
    switch (msg)
    {
    case LB_SETCURSEL:
    {
        bool valid = int(wp) >= 0 && int(wp) < n;
        w->curSel = valid ? int(wp) : -1;
        SyncWidget(w);
        return valid ? w->curSel : LB_ERR;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- Scroll bars and trackbars ----
UINT ScrollMessage(const Window* w)
{
    if (w->kind == Kind::ScrollBar)
        return (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    return (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
}

void ScrollNotify(Window* w, int code, int pos)
{
    if (!w->parent)
        return;
    SendMessageA(w->parent, ScrollMessage(w), MAKEWPARAM(code, pos), LPARAM(w->h));
}

int ScrollMaxPos(const Window* w)
{
    int page = w->kind == Kind::ScrollBar ? w->page : 0;
    return std::max(w->minVal, w->maxVal - std::max(page - 1, 0));
}

void SyncSlider(Window* w, QWidget* wd)
{
    auto* s = static_cast<QAbstractSlider*>(wd);
    s->setRange(w->minVal, ScrollMaxPos(w));
    if (w->kind == Kind::ScrollBar)
        s->setPageStep(w->page > 0 ? w->page : std::max(1, (w->maxVal - w->minVal) / 10));
    else
    {
        s->setPageStep(w->page > 0 ? w->page : std::max(1, (w->maxVal - w->minVal) / 5));
        s->setSingleStep(std::max(1, w->line));
    }
    s->setSliderPosition(w->scrollDragging ? w->trackPos : w->pos);
}

int ClampPos(const Window* w, int p)
{
    return std::clamp(p, w->minVal, ScrollMaxPos(w));
}

LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    switch (msg)
    {
    case SBM_SETPOS:
    {
        int old = w->pos;
        w->pos = ClampPos(w, int(wp));
        SyncWidget(w);
        return old;
    }
    case SBM_GETPOS:
        return w->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
    {
        int old = w->pos;
        w->minVal = int(wp);
        w->maxVal = int(lp);
        w->pos = ClampPos(w, w->pos);
        SyncWidget(w);
        return old;
    }
    case SBM_GETRANGE:
        if (wp)
            *reinterpret_cast<int*>(wp) = w->minVal;
        if (lp)
            *reinterpret_cast<int*>(lp) = w->maxVal;
        return 0;
    case SBM_SETSCROLLINFO:
    {
        auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
        if (!si)
            return w->pos;
        if (si->fMask & SIF_RANGE)
        {
            w->minVal = si->nMin;
            w->maxVal = si->nMax;
        }
        if (si->fMask & SIF_PAGE)
            w->page = int(si->nPage);
        if (si->fMask & SIF_POS)
            w->pos = si->nPos;
        w->pos = ClampPos(w, w->pos);
        SyncWidget(w);
        return w->pos;
    }
    case SBM_GETSCROLLINFO:
    {
        auto* si = reinterpret_cast<SCROLLINFO*>(lp);
        if (!si)
            return FALSE;
        if (si->fMask & SIF_RANGE)
        {
            si->nMin = w->minVal;
            si->nMax = w->maxVal;
        }
        if (si->fMask & SIF_PAGE)
            si->nPage = UINT(w->page);
        if (si->fMask & SIF_POS)
            si->nPos = w->pos;
        if (si->fMask & SIF_TRACKPOS)
            si->nTrackPos = w->scrollDragging ? w->trackPos : w->pos;
        return TRUE;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

LRESULT TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    switch (msg)
    {
    case TBM_GETPOS:
        return w->pos;
    case TBM_SETPOS:
        w->pos = ClampPos(w, int(lp));
        SyncWidget(w);
        return 0;
    case TBM_SETRANGE:
        w->minVal = int(LOWORD(lp));
        w->maxVal = int(HIWORD(lp));
        w->pos = ClampPos(w, w->pos);
        SyncWidget(w);
        return 0;
    case TBM_SETRANGEMIN:
        w->minVal = int(lp);
        w->pos = ClampPos(w, w->pos);
        SyncWidget(w);
        return 0;
    case TBM_SETRANGEMAX:
        w->maxVal = int(lp);
        w->pos = ClampPos(w, w->pos);
        SyncWidget(w);
        return 0;
    case TBM_GETRANGEMIN:
        return w->minVal;
    case TBM_GETRANGEMAX:
        return w->maxVal;
    case TBM_SETPAGESIZE:
    {
        int old = w->page > 0 ? w->page : std::max(1, (w->maxVal - w->minVal) / 5);
        w->page = int(lp);
        SyncWidget(w);
        return old;
    }
    case TBM_GETPAGESIZE:
        return w->page > 0 ? w->page : std::max(1, (w->maxVal - w->minVal) / 5);
    case TBM_SETLINESIZE:
    {
        int old = w->line;
        w->line = int(lp);
        SyncWidget(w);
        return old;
    }
    case TBM_GETLINESIZE:
        return w->line;
    case TBM_SETTICFREQ:
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// A scroll bar does not move by itself: it reports, and its owner sets the position.
void ScrollBarAction(Window* w, int action, int proposed)
{
    int code;
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    UserScroll(w, code, proposed);
}

void TrackbarAction(Window* w, int action, int proposed)
{
    int code;
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        code = TB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = TB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = TB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = TB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = TB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = TB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = TB_THUMBTRACK;
        break;
    default:
        return;
    }
    UserScroll(w, code, proposed);
}

// ---- Progress bars ----
LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    auto clampPos = [&]
    { w->pos = std::clamp(w->pos, std::min(w->minVal, w->maxVal), std::max(w->minVal, w->maxVal)); };
    switch (msg)
    {
    case PBM_SETRANGE:
    {
        LRESULT old = MAKELRESULT(w->minVal, w->maxVal);
        w->minVal = int(LOWORD(lp));
        w->maxVal = int(HIWORD(lp));
        clampPos();
        SyncWidget(w);
        return old;
    }
    case PBM_SETRANGE32:
    {
        LRESULT old = MAKELRESULT(w->minVal, w->maxVal);
        w->minVal = int(wp);
        w->maxVal = int(lp);
        clampPos();
        SyncWidget(w);
        return old;
    }
    case PBM_GETRANGE:
        if (auto* r = reinterpret_cast<PBRANGE*>(lp))
        {
            r->iLow = w->minVal;
            r->iHigh = w->maxVal;
        }
        return wp ? w->minVal : w->maxVal;
    case PBM_SETPOS:
    {
        int old = w->pos;
        w->pos = int(wp);
        clampPos();
        SyncWidget(w);
        return old;
    }
    case PBM_GETPOS:
        return w->pos;
    case PBM_DELTAPOS:
    {
        int old = w->pos;
        w->pos += int(wp);
        clampPos();
        SyncWidget(w);
        return old;
    }
    case PBM_SETSTEP:
    {
        int old = w->step;
        w->step = int(wp);
        return old;
    }
    case PBM_STEPIT:
    {
        int old = w->pos;
        w->pos += w->step;
        if (w->pos > w->maxVal)
            w->pos = w->minVal + (w->pos - w->maxVal);
        clampPos();
        SyncWidget(w);
        return old;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- Up-down controls ----
std::string FormatBuddy(const Window* w, int v)
{
    char buf[40];
    if (w->lvExStyle == 16)
    {
        snprintf(buf, sizeof buf, "0x%04X", unsigned(v));
        return buf;
    }
    snprintf(buf, sizeof buf, "%d", v);
    std::string s = buf;
    if (w->style & UDS_NOTHOUSANDS)
        return s;
    size_t start = (s[0] == '-') ? 1 : 0;
    for (int i = int(s.size()) - 3; i > int(start); i -= 3)
        s.insert(size_t(i), ",");
    return s;
}

int UpDownLow(const Window* w)
{
    return std::min(w->minVal, w->maxVal);
}
int UpDownHigh(const Window* w)
{
    return std::max(w->minVal, w->maxVal);
}

// With a buddy that shows the number, the position is what the buddy says.
int UpDownPos(Window* w, bool* error)
{
    if (error)
        *error = false;
    Window* b = Find(w->buddy);
    if (!b || !(w->style & UDS_SETBUDDYINT))
        return w->pos;
    std::string t;
    for (char c : b->text)
        if (c != ',' && c != ' ')
            t += c;
    char* end = nullptr;
    long v = strtol(t.c_str(), &end, w->lvExStyle == 16 ? 16 : 10);
    if (t.empty() || (end && *end) || v < UpDownLow(w) || v > UpDownHigh(w))
    {
        if (error)
            *error = true;
        return w->pos;
    }
    w->pos = int(v);
    return w->pos;
}

void UpDownSetPos(Window* w, int v)
{
    w->pos = std::clamp(v, UpDownLow(w), UpDownHigh(w));
    if (w->buddy && (w->style & UDS_SETBUDDYINT))
        SetWindowTextA(w->buddy, FormatBuddy(w, w->pos).c_str());
}

LRESULT UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    switch (msg)
    {
    case UDM_SETRANGE:
        w->maxVal = int(short(LOWORD(lp)));
        w->minVal = int(short(HIWORD(lp)));
        return 0;
    case UDM_GETRANGE:
        return MAKELRESULT(w->maxVal, w->minVal);
    case UDM_SETRANGE32:
        w->minVal = int(wp);
        w->maxVal = int(lp);
        return 0;
    case UDM_GETRANGE32:
        if (wp)
            *reinterpret_cast<int*>(wp) = w->minVal;
        if (lp)
            *reinterpret_cast<int*>(lp) = w->maxVal;
        return 0;
    case UDM_SETPOS:
    {
        int old = UpDownPos(w, nullptr);
        UpDownSetPos(w, int(short(LOWORD(lp))));
        return old;
    }
    case UDM_SETPOS32:
    {
        int old = UpDownPos(w, nullptr);
        UpDownSetPos(w, int(lp));
        return old;
    }
    case UDM_GETPOS:
    {
        bool err = false;
        int p = UpDownPos(w, &err);
        return MAKELRESULT(p, err ? 1 : 0);
    }
    case UDM_GETPOS32:
    {
        bool err = false;
        int p = UpDownPos(w, &err);
        if (lp)
            *reinterpret_cast<BOOL*>(lp) = err ? TRUE : FALSE;
        return p;
    }
    case UDM_SETBUDDY:
    {
        HWND old = w->buddy;
        w->buddy = HWND(wp);
        return LRESULT(old);
    }
    case UDM_GETBUDDY:
        return LRESULT(w->buddy);
    case UDM_SETBASE:
    {
        // The base is kept in the otherwise unused list-view field.
        int old = w->lvExStyle == 16 ? 16 : 10;
        if (wp == 10 || wp == 16)
            w->lvExStyle = DWORD(wp);
        return old;
    }
    case UDM_GETBASE:
        return w->lvExStyle == 16 ? 16 : 10;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

class UpDownWidget : public W<QWidget>
{
public:
    explicit UpDownWidget(HWND h, QWidget* parent, bool horz) : W<QWidget>(h, parent)
    {
        QBoxLayout* lay = horz ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        // Not a tab stop: the arrows are reached by the mouse or the buddy's arrow keys.
        setFocusPolicy(Qt::NoFocus);
        up = new QToolButton(this);
        down = new QToolButton(this);
        up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
        down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
        for (QToolButton* b : {up, down})
        {
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            b->setAutoRepeat(true);
        }
        if (horz)
        {
            lay->addWidget(down);
            lay->addWidget(up);
        }
        else
        {
            lay->addWidget(up);
            lay->addWidget(down);
        }
        connect(up, &QToolButton::clicked, this,
                [h]
                {
                    if (Window* w = Find(h))
                    {
                        Busy b(h);
                        UserSpin(w, 1);
                    }
                });
        connect(down, &QToolButton::clicked, this,
                [h]
                {
                    if (Window* w = Find(h))
                    {
                        Busy b(h);
                        UserSpin(w, -1);
                    }
                });
    }
    QToolButton* up;
    QToolButton* down;
};

// ---- List views ----
void LvRebuild(Window* w, QTreeWidget* t)
{
    t->clear();
    t->setColumnCount(std::max<int>(1, int(w->columns.size())));
    QStringList heads;
    for (const Column& c : w->columns)
        heads << Q(c.text);
    t->setHeaderLabels(heads);
    for (size_t i = 0; i < w->columns.size(); ++i)
        t->setColumnWidth(int(i), w->columns[i].width);
    for (const Row& r : w->rows)
    {
        auto* item = new QTreeWidgetItem(t);
        for (size_t c = 0; c < r.cells.size(); ++c)
            item->setText(int(c), Q(r.cells[c]));
        item->setSelected(r.state & LVIS_SELECTED);
    }
}

QTreeWidget* Tree(Window* w)
{
    return qobject_cast<QTreeWidget*>(w->widget.data());
}

void LvSetCell(Window* w, int row, int col, const std::string& text)
{
    Row& r = w->rows[size_t(row)];
    if (int(r.cells.size()) <= col)
        r.cells.resize(size_t(col) + 1);
    r.cells[size_t(col)] = text;
    if (QTreeWidget* t = Tree(w))
        if (QTreeWidgetItem* it = t->topLevelItem(row))
        {
            QSignalBlocker blk(t);
            it->setText(col, Q(text));
        }
}

void LvSelectionFromWidget(Window* w)
{
    QTreeWidget* t = Tree(w);
    if (!t)
        return;
    HWND h = w->h;
    for (int i = 0; i < int(w->rows.size()) && i < t->topLevelItemCount(); ++i)
    {
        w = Find(h);
        if (!w)
            return;
        bool sel = t->topLevelItem(i)->isSelected();
        UINT old = w->rows[size_t(i)].state;
        UINT now = sel ? (old | LVIS_SELECTED) : (old & ~UINT(LVIS_SELECTED));
        if (now == old)
            continue;
        w->rows[size_t(i)].state = now;
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = i;
        nm.uNewState = now;
        nm.uOldState = old;
        nm.uChanged = LVIF_STATE;
        nm.lParam = w->rows[size_t(i)].data;
        NotifyNm(w, &nm.hdr);
    }
}

void CopyOut(const std::string& s, LPSTR buf, int n)
{
    if (!buf || n <= 0)
        return;
    size_t k = std::min(s.size(), size_t(n - 1));
    memcpy(buf, s.data(), k);
    buf[k] = 0;
}

LRESULT ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    if (!w)
        return 0;
    int n = int(w->rows.size());
    switch (msg)
    {
    case LVM_INSERTCOLUMNA:
    {
        auto* c = reinterpret_cast<const LVCOLUMNA*>(lp);
        if (!c)
            return -1;
        int idx = std::clamp(int(wp), 0, int(w->columns.size()));
        Column col;
        if ((c->mask & LVCF_TEXT) && c->pszText)
            col.text = c->pszText;
        if (c->mask & LVCF_WIDTH)
            col.width = c->cx;
        if (c->mask & LVCF_FMT)
            col.fmt = c->fmt;
        w->columns.insert(w->columns.begin() + idx, col);
        for (Row& r : w->rows)
            if (int(r.cells.size()) > idx)
                r.cells.insert(r.cells.begin() + idx, std::string());
        if (QTreeWidget* t = Tree(w))
        {
            QSignalBlocker blk(t);
            LvRebuild(w, t);
        }
        return idx;
    }
    case LVM_DELETECOLUMN:
        if (int(wp) < 0 || int(wp) >= int(w->columns.size()))
            return FALSE;
        w->columns.erase(w->columns.begin() + int(wp));
        for (Row& r : w->rows)
            if (int(r.cells.size()) > int(wp))
                r.cells.erase(r.cells.begin() + int(wp));
        if (QTreeWidget* t = Tree(w))
        {
            QSignalBlocker blk(t);
            LvRebuild(w, t);
        }
        return TRUE;
    case LVM_SETCOLUMNWIDTH:
        if (int(wp) < 0 || int(wp) >= int(w->columns.size()))
            return FALSE;
        w->columns[size_t(wp)].width = int(short(LOWORD(lp)));
        if (QTreeWidget* t = Tree(w))
            t->setColumnWidth(int(wp), w->columns[size_t(wp)].width);
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        return int(wp) >= 0 && int(wp) < int(w->columns.size()) ? w->columns[size_t(wp)].width : 0;
    case LVM_INSERTITEMA:
    {
        auto* it = reinterpret_cast<const LVITEMA*>(lp);
        if (!it || it->iSubItem != 0)
            return -1;
        int idx = std::clamp(it->iItem, 0, n);
        Row r;
        r.cells.resize(std::max<size_t>(1, w->columns.size()));
        if ((it->mask & LVIF_TEXT) && it->pszText)
            r.cells[0] = it->pszText;
        if (it->mask & LVIF_PARAM)
            r.data = it->lParam;
        if (it->mask & LVIF_STATE)
            r.state = it->state & it->stateMask;
        w->rows.insert(w->rows.begin() + idx, r);
        if (QTreeWidget* t = Tree(w))
        {
            QSignalBlocker blk(t);
            auto* item = new QTreeWidgetItem;
            item->setText(0, Q(r.cells[0]));
            t->insertTopLevelItem(idx, item);
            item->setSelected(r.state & LVIS_SELECTED);
        }
        return idx;
    }
    case LVM_SETITEMTEXTA:
    {
        auto* it = reinterpret_cast<const LVITEMA*>(lp);
        if (!it || int(wp) < 0 || int(wp) >= n || it->iSubItem < 0)
            return FALSE;
        LvSetCell(w, int(wp), it->iSubItem, it->pszText ? it->pszText : "");
        return TRUE;
    }
    case LVM_GETITEMTEXTA:
    {
        auto* it = reinterpret_cast<LVITEMA*>(lp);
        if (!it || int(wp) < 0 || int(wp) >= n)
            return 0;
        const Row& r = w->rows[size_t(wp)];
        std::string s =
            it->iSubItem >= 0 && it->iSubItem < int(r.cells.size()) ? r.cells[size_t(it->iSubItem)] : "";
        CopyOut(s, it->pszText, it->cchTextMax);
        return LRESULT(std::min<size_t>(s.size(), it->cchTextMax > 0 ? size_t(it->cchTextMax - 1) : 0));
    }
    case LVM_SETITEMA:
    {
        auto* it = reinterpret_cast<const LVITEMA*>(lp);
        if (!it || it->iItem < 0 || it->iItem >= n)
            return FALSE;
        if ((it->mask & LVIF_TEXT) && it->pszText)
            LvSetCell(w, it->iItem, it->iSubItem, it->pszText);
        if (it->mask & LVIF_PARAM)
            w->rows[size_t(it->iItem)].data = it->lParam;
        if (it->mask & LVIF_STATE)
        {
            UINT& st = w->rows[size_t(it->iItem)].state;
            st = (st & ~it->stateMask) | (it->state & it->stateMask);
            if (QTreeWidget* t = Tree(w))
            {
                QSignalBlocker blk(t);
                t->topLevelItem(it->iItem)->setSelected(st & LVIS_SELECTED);
            }
        }
        return TRUE;
    }
    case LVM_GETITEMA:
    {
        auto* it = reinterpret_cast<LVITEMA*>(lp);
        if (!it || it->iItem < 0 || it->iItem >= n)
            return FALSE;
        const Row& r = w->rows[size_t(it->iItem)];
        if (it->mask & LVIF_TEXT)
            CopyOut(it->iSubItem >= 0 && it->iSubItem < int(r.cells.size()) ? r.cells[size_t(it->iSubItem)]
                                                                            : "",
                    it->pszText, it->cchTextMax);
        if (it->mask & LVIF_PARAM)
            it->lParam = r.data;
        if (it->mask & LVIF_STATE)
            it->state = r.state & it->stateMask;
        return TRUE;
    }
    case LVM_GETITEMCOUNT:
        return n;
    case LVM_DELETEITEM:
        if (int(wp) < 0 || int(wp) >= n)
            return FALSE;
        w->rows.erase(w->rows.begin() + int(wp));
        if (QTreeWidget* t = Tree(w))
        {
            QSignalBlocker blk(t);
            delete t->takeTopLevelItem(int(wp));
        }
        return TRUE;
    case LVM_DELETEALLITEMS:
        w->rows.clear();
        if (QTreeWidget* t = Tree(w))
        {
            QSignalBlocker blk(t);
            t->clear();
        }
        return TRUE;
    case LVM_GETNEXTITEM:
    {
        UINT flags = UINT(lp);
        for (int i = int(wp) + 1; i < n; ++i)
        {
            UINT st = w->rows[size_t(i)].state;
            if (flags == LVNI_ALL || ((flags & LVNI_SELECTED) && (st & LVIS_SELECTED)) ||
                ((flags & LVNI_FOCUSED) && (st & LVIS_FOCUSED)))
                return i;
        }
        return -1;
    }
    case LVM_SETITEMSTATE:
    {
        auto* it = reinterpret_cast<const LVITEMA*>(lp);
        if (!it)
            return FALSE;
        for (int i = 0; i < n; ++i)
            if (int(wp) == -1 || i == int(wp))
            {
                UINT& st = w->rows[size_t(i)].state;
                st = (st & ~it->stateMask) | (it->state & it->stateMask);
                if (QTreeWidget* t = Tree(w))
                {
                    QSignalBlocker blk(t);
                    t->topLevelItem(i)->setSelected(st & LVIS_SELECTED);
                }
            }
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return int(wp) >= 0 && int(wp) < n ? LRESULT(w->rows[size_t(wp)].state & UINT(lp)) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        DWORD old = w->lvExStyle;
        DWORD mask = wp ? DWORD(wp) : 0xFFFFFFFFu;
        w->lvExStyle = (old & ~mask) | (DWORD(lp) & mask);
        SyncWidget(w);
        return LRESULT(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return LRESULT(w->lvExStyle);
    case LVM_ENSUREVISIBLE:
        if (QTreeWidget* t = Tree(w); t && int(wp) >= 0 && int(wp) < n)
            t->scrollToItem(t->topLevelItem(int(wp)));
        return TRUE;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

void SyncListView(Window* w, QWidget* wd)
{
    auto* t = static_cast<QTreeWidget*>(wd);
    t->setHeaderHidden(w->style & LVS_NOCOLUMNHEADER);
    t->setSelectionMode((w->style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    t->setAllColumnsShowFocus(w->lvExStyle & LVS_EX_FULLROWSELECT);
    t->setStyleSheet((w->lvExStyle & LVS_EX_GRIDLINES) ? "QTreeView::item { border: 1px solid #d0d0d0; }"
                                                       : "");
}

QWidget* MakeButton(Window* w, QWidget* parent)
{
    HWND h = w->h;
    UINT t = ButtonType(w);
    QAbstractButton* b = nullptr;
    if (t == BS_GROUPBOX)
    {
        auto* g = new W<QGroupBox>(h, parent);
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        g->setFocusPolicy(Qt::NoFocus);
        return g;
    }
    if (IsCheckType(t) || IsRadioType(t))
    {
        if (w->style & BS_PUSHLIKE)
        {
            auto* pb = new W<QPushButton>(h, parent);
            pb->setCheckable(true);
            pb->setAutoDefault(false);
            b = pb;
        }
        else if (IsCheckType(t))
        {
            auto* cb = new W<QCheckBox>(h, parent);
            cb->setTristate(t == BS_3STATE || t == BS_AUTO3STATE);
            b = cb;
        }
        else
        {
            auto* rb = new W<QRadioButton>(h, parent);
            rb->setAutoExclusive(false);
            b = rb;
        }
        if (w->style & BS_LEFTTEXT)
            b->setLayoutDirection(Qt::RightToLeft);
    }
    else
    {
        auto* pb = new W<QPushButton>(h, parent);
        pb->setAutoDefault(false);
        b = pb;
    }
    QObject::connect(b, &QAbstractButton::clicked, b,
                     [h]
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             ButtonActivated(w);
                         }
                     });
    return b;
}

QWidget* MakeEdit(Window* w, QWidget* parent)
{
    HWND h = w->h;
    bool border = (w->style & WS_BORDER) || (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    if (IsMultiLineEdit(w))
    {
        auto* te = new W<QPlainTextEdit, false>(h, parent);
        te->setLineWrapMode((w->style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                       : QPlainTextEdit::WidgetWidth);
        te->setVerticalScrollBarPolicy((w->style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
        te->setHorizontalScrollBarPolicy((w->style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
        if (!border)
            te->setFrameShape(QFrame::NoFrame);
        QObject::connect(te, &QPlainTextEdit::textChanged, te,
                         [h, te]
                         {
                             if (Window* w = Find(h))
                             {
                                 Busy bz(h);
                                 EditUserChanged(w, U(te->toPlainText()));
                             }
                         });
        return te;
    }
    auto* le = new W<QLineEdit>(h, parent);
    le->setFrame(border);
    if (w->style & ES_NUMBER)
        le->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), le));
    QObject::connect(le, &QLineEdit::textEdited, le,
                     [h](const QString& s)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             EditUserChanged(w, U(s));
                         }
                     });
    return le;
}

QWidget* MakeStatic(Window* w, QWidget* parent)
{
    HWND h = w->h;
    UINT t = StaticType(w);
    switch (t)
    {
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME:
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
    {
        auto* f = new W<QFrame>(h, parent);
        if (t == SS_ETCHEDHORZ)
            f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        else if (t == SS_ETCHEDVERT)
            f->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        else if (t == SS_ETCHEDFRAME)
            f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        else if (t == SS_BLACKFRAME || t == SS_GRAYFRAME || t == SS_WHITEFRAME)
        {
            f->setFrameStyle(QFrame::Box | QFrame::Plain);
            QPalette p = f->palette();
            p.setColor(QPalette::WindowText, t == SS_BLACKFRAME  ? QColor(0, 0, 0)
                                             : t == SS_GRAYFRAME ? QColor(128, 128, 128)
                                                                 : QColor(255, 255, 255));
            f->setPalette(p);
        }
        else
        {
            QPalette p = f->palette();
            p.setColor(QPalette::Window, t == SS_BLACKRECT  ? QColor(0, 0, 0)
                                         : t == SS_GRAYRECT ? QColor(128, 128, 128)
                                                            : QColor(255, 255, 255));
            f->setPalette(p);
            f->setAutoFillBackground(true);
        }
        return f;
    }
    default:
        break;
    }
    auto* l = new W<QLabel>(h, parent);
    l->setTextFormat(Qt::PlainText);
    if (w->style & SS_SUNKEN)
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else if (w->style & WS_BORDER)
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
    if (t == SS_ICON || t == SS_BITMAP)
    {
        // The template names the picture as "#id".
        HGDIOBJ img = NULL;
        if (w->text.size() > 1 && w->text[0] == '#')
        {
            int id = atoi(w->text.c_str() + 1);
            if (t == SS_ICON)
            {
                HICON ic = LoadIconA(HINSTANCE(1), MAKEINTRESOURCE(id));
                if (!ic)
                    ic = LoadIconA(NULL, MAKEINTRESOURCE(id));
                img = HGDIOBJ(ic);
            }
            else
                img = w->ownImage = HGDIOBJ(LoadBitmapA(HINSTANCE(1), MAKEINTRESOURCE(id)));
        }
        SetStaticImage(w, img, t == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP);
    }
    return l;
}

QWidget* MakeCombo(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* cb = new W<QComboBox>(h, parent);
    cb->setEditable(ComboEditable(w));
    cb->setMaxVisibleItems(std::max(3, w->dropHeight / 16));
    QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb,
                     [h](int index)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             ComboUserSelected(w, index);
                         }
                     });
    if (cb->lineEdit())
        QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb,
                         [h](const QString& s)
                         {
                             if (Window* w = Find(h))
                             {
                                 Busy bz(h);
                                 Change([&] { w->text = U(s); });
                                 Notify(w, CBN_EDITUPDATE);
                                 if ((w = Find(h)) != nullptr)
                                     Notify(w, CBN_EDITCHANGE);
                             }
                         });
    return cb;
}

QWidget* MakeListBox(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* lw = new W<QListWidget, false>(h, parent);
    QObject::connect(lw, &QListWidget::currentRowChanged, lw,
                     [h](int row)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             ListBoxUserSelected(w, row);
                         }
                     });
    QObject::connect(lw, &QListWidget::itemDoubleClicked, lw,
                     [h](QListWidgetItem*)
                     {
                         if (Window* w = Find(h); w && (w->style & LBS_NOTIFY))
                         {
                             Busy bz(h);
                             Notify(w, LBN_DBLCLK);
                         }
                     });
    return lw;
}

QWidget* MakeScrollBar(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* sb = new W<QScrollBar>(h, (w->style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    QObject::connect(sb, &QAbstractSlider::actionTriggered, sb,
                     [h, sb](int action)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             ScrollBarAction(w, action, sb->sliderPosition());
                             if ((w = Find(h)) != nullptr)
                                 sb->setSliderPosition(w->scrollDragging ? w->trackPos : w->pos);
                         }
                     });
    QObject::connect(sb, &QAbstractSlider::sliderReleased, sb,
                     [h, sb]
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             UserScroll(w, SB_THUMBPOSITION, sb->sliderPosition());
                         }
                     });
    return sb;
}

QWidget* MakeTrackbar(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* s = new W<QSlider>(h, (w->style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    if (!(w->style & TBS_NOTICKS))
        s->setTickPosition((w->style & TBS_BOTH) ? QSlider::TicksBothSides : QSlider::TicksBelow);
    QObject::connect(s, &QAbstractSlider::actionTriggered, s,
                     [h, s](int action)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             TrackbarAction(w, action, s->sliderPosition());
                         }
                     });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s,
                     [h, s]
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             UserScroll(w, TB_THUMBPOSITION, s->sliderPosition());
                         }
                     });
    return s;
}

QWidget* MakeListView(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* t = new W<QTreeWidget, false>(h, parent);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setItemsExpandable(false);
    t->header()->setStretchLastSection(false);
    t->setColumnCount(1);
    t->setHeaderLabels(QStringList() << QString());
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t,
                     [h]
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             LvSelectionFromWidget(w);
                         }
                     });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t,
                     [h, t](QTreeWidgetItem* item, int col)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             NMITEMACTIVATE nm{};
                             nm.hdr.code = NM_DBLCLK;
                             nm.iItem = t->indexOfTopLevelItem(item);
                             nm.iSubItem = col;
                             NotifyNm(w, &nm.hdr);
                         }
                     });
    return t;
}

QWidget* MakeDialog(Window* w, QWidget* parent)
{
    auto* d = new W<QWidget>(w->h, parent);
    d->setAutoFillBackground(true);
    if (!parent)
    {
        Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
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
        d->setWindowTitle(Q(w->text));
    }
    return d;
}
} // namespace

// ---- Shared entries ----
namespace
{
void SyncDialog(Window* w, QWidget* wd)
{
    if (!w->parent)
        wd->setWindowTitle(Q(w->text));
}

void SyncProgress(Window* w, QWidget* wd)
{
    auto* p = static_cast<QProgressBar*>(wd);
    p->setRange(std::min(w->minVal, w->maxVal), std::max(w->minVal, w->maxVal));
    p->setValue(w->pos);
}

QWidget* MakeProgress(Window* w, QWidget* parent)
{
    auto* p = new W<QProgressBar>(w->h, parent);
    p->setTextVisible(false);
    p->setOrientation((w->style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    return p;
}

QWidget* MakeUpDown(Window* w, QWidget* parent)
{
    return new UpDownWidget(w->h, parent, w->style & UDS_HORZ);
}

// Each window class once: its name, its procedure, how its widget is made and shown.
struct ControlClass
{
    const char* name;
    Kind kind;
    WNDPROC proc;
    QWidget* (*create)(Window*, QWidget*);
    void (*sync)(Window*, QWidget*); // NULL: the widget shows nothing of the record
};

const ControlClass kControlClasses[] = {
    {SXH_CLASS_DIALOG, Kind::Dialog, &DefDlgProcImpl, &MakeDialog, &SyncDialog},
    {SXH_CLASS_BUTTON, Kind::Button, &ButtonProc, &MakeButton, &SyncButton},
    {SXH_CLASS_EDIT, Kind::Edit, &EditProc, &MakeEdit, &SyncEdit},
    {SXH_CLASS_STATIC, Kind::Static, &StaticProc, &MakeStatic, &SyncStatic},
    {SXH_CLASS_COMBOBOX, Kind::ComboBox, &ComboProc, &MakeCombo, &SyncCombo},
    {SXH_CLASS_COMBOBOXEX, Kind::ComboBoxEx, &ComboProc, &MakeCombo, &SyncCombo},
    {SXH_CLASS_LISTBOX, Kind::ListBox, &ListBoxProc, &MakeListBox, &SyncListBox},
    {SXH_CLASS_SCROLLBAR, Kind::ScrollBar, &ScrollBarProc, &MakeScrollBar, &SyncSlider},
    {SXH_CLASS_PROGRESS, Kind::Progress, &ProgressProc, &MakeProgress, &SyncProgress},
    {SXH_CLASS_TRACKBAR, Kind::Trackbar, &TrackbarProc, &MakeTrackbar, &SyncSlider},
    {SXH_CLASS_UPDOWN, Kind::UpDown, &UpDownProc, &MakeUpDown, nullptr},
    {SXH_CLASS_LISTVIEW, Kind::ListView, &ListViewProc, &MakeListView, &SyncListView},
};

const ControlClass* ClassOf(Kind k)
{
    for (const ControlClass& c : kControlClasses)
        if (c.kind == k)
            return &c;
    return nullptr;
}
} // namespace

Kind KindOfClass(const std::string& cls, bool* known)
{
    for (const ControlClass& c : kControlClasses)
        if (strcasecmp(c.name, cls.c_str()) == 0)
        {
            *known = true;
            return c.kind;
        }
    *known = false;
    return Kind::Static;
}

WNDPROC ClassProcOf(Kind k)
{
    const ControlClass* c = ClassOf(k);
    return c ? c->proc : &DefWindowProcA;
}

QWidget* CreateWidget(Window* w, QWidget* parent)
{
    const ControlClass* c = ClassOf(w->kind);
    return c ? c->create(w, parent) : nullptr;
}

QString ShownText(Window* w)
{
    if (w->kind == Kind::Static && !(w->style & SS_NOPREFIX))
        return Q(StripMnemonic(w->text));
    return Q(w->text);
}

void SyncWidget(Window* w)
{
    QWidget* wd = w->widget.data();
    const ControlClass* c = ClassOf(w->kind);
    if (!wd || !c || !c->sync)
        return;
    QSignalBlocker blk(wd);
    c->sync(w, wd);
}

int ComboClosedHeight(Window* w)
{
    return QFontMetrics(FontOf(w->font)).height() + 8;
}

QRect AdjustedRect(Window* w, const QRect& r)
{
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
    if (w->kind == Kind::Button && (w->style & BS_MULTILINE))
        SyncWidget(w);
    if (IsComboKind(w) && (w->style & 3) != CBS_SIMPLE)
    {
        const int closed = ComboClosedHeight(w);
        Change([&] { w->rect.setHeight(closed); });
        w->widget->setGeometry(w->rect);
    }
}

void AfterChildrenCreated(Window* dlg)
{
    HWND prev = NULL;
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

QStringList WrapText(const QFont& font, const QString& raw, int width)
{
    QFontMetrics fm(font);
    auto shown = [](const QString& t) { return Q(StripMnemonic(U(t))); };
    QStringList out;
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

void ButtonActivated(Window* w)
{
    HWND h = w->h;
    UINT t = ButtonType(w);
    if (t == BS_AUTOCHECKBOX)
        w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (t == BS_AUTO3STATE)
        w->check = (w->check + 1) % 3;
    else if (t == BS_AUTORADIOBUTTON)
    {
        for (HWND r : RadioGroup(w))
            if (Window* o = Find(r); o && r != h && o->check)
            {
                o->check = BST_UNCHECKED;
                SyncWidget(o);
            }
        w->check = BST_CHECKED;
    }
    // Other kinds keep their state: Qt's own toggle is undone here.
    SyncWidget(w);
    if (t != BS_GROUPBOX)
        Notify(w, BN_CLICKED);
}

bool UserScroll(Window* w, int code, int pos)
{
    HWND h = w->h;
    if (w->kind == Kind::ScrollBar)
    {
        if (code == SB_THUMBTRACK)
        {
            w->scrollDragging = true;
            w->trackPos = ClampPos(w, pos);
            ScrollNotify(w, code, w->trackPos);
            return true;
        }
        if (code == SB_THUMBPOSITION)
        {
            w->scrollDragging = false;
            ScrollNotify(w, code, ClampPos(w, pos));
            if ((w = Find(h)) != nullptr)
                ScrollNotify(w, SB_ENDSCROLL, 0);
            return true;
        }
        ScrollNotify(w, code, 0);
        // A click on the arrows or the trough ends with the button's release.
        if (code != SB_ENDSCROLL && (w = Find(h)) != nullptr)
            ScrollNotify(w, SB_ENDSCROLL, 0);
        return true;
    }
    if (w->kind == Kind::Trackbar)
    {
        int page = w->page > 0 ? w->page : std::max(1, (w->maxVal - w->minVal) / 5);
        int p = w->pos;
        switch (code)
        {
        case TB_LINEUP:
            p -= std::max(1, w->line);
            break;
        case TB_LINEDOWN:
            p += std::max(1, w->line);
            break;
        case TB_PAGEUP:
            p -= page;
            break;
        case TB_PAGEDOWN:
            p += page;
            break;
        case TB_TOP:
            p = w->minVal;
            break;
        case TB_BOTTOM:
            p = w->maxVal;
            break;
        case TB_THUMBTRACK:
        case TB_THUMBPOSITION:
            p = pos;
            break;
        default:
            break;
        }
        // A trackbar moves first and reports after, so TBM_GETPOS in the handler is the new place.
        w->pos = ClampPos(w, p);
        SyncWidget(w);
        bool thumb = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
        ScrollNotify(w, code, thumb ? w->pos : 0);
        if (code != TB_THUMBTRACK && code != TB_ENDTRACK && (w = Find(h)) != nullptr)
            ScrollNotify(w, TB_ENDTRACK, 0);
        return true;
    }
    return false;
}

bool UserSpin(Window* w, int steps)
{
    if (w->kind != Kind::UpDown || steps == 0)
        return false;
    HWND h = w->h;
    int dir = steps > 0 ? 1 : -1;
    for (int k = 0; k < std::abs(steps); ++k)
    {
        if ((w = Find(h)) == nullptr)
            return false;
        int cur = UpDownPos(w, nullptr);
        NMUPDOWN nm{};
        nm.hdr.code = UDN_DELTAPOS;
        nm.iPos = cur;
        nm.iDelta = w->maxVal >= w->minVal ? dir : -dir;
        if (NotifyNm(w, &nm.hdr))
            continue;
        if ((w = Find(h)) == nullptr)
            return false;
        int lo = UpDownLow(w), hi = UpDownHigh(w);
        int nv = cur + nm.iDelta;
        if (nv > hi)
            nv = (w->style & UDS_WRAP) ? lo : hi;
        if (nv < lo)
            nv = (w->style & UDS_WRAP) ? hi : lo;
        UpDownSetPos(w, nv);
        if ((w = Find(h)) == nullptr || !w->parent)
            return false;
        UINT msg = (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        SendMessageA(w->parent, msg, MAKEWPARAM(SB_THUMBPOSITION, w->pos), LPARAM(h));
        if ((w = Find(h)) != nullptr && w->parent)
            SendMessageA(w->parent, msg, MAKEWPARAM(SB_ENDSCROLL, w->pos), LPARAM(h));
    }
    return true;
}

const std::vector<QImage>* ImageListImages(HIMAGELIST h)
{
    ImageList* l = Iml(h);
    return l ? &l->images : nullptr;
}

// ---- Acting as the user ----
bool EnabledChain(HWND h)
{
    for (Window* w = Find(h); w; w = Find(w->parent))
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

bool Usable(HWND h)
{
    return Find(h) && EnabledChain(h) && IsWindowVisible(h);
}

void ComboUserSelectedEntry(Window* w, int index)
{
    ComboUserSelected(w, index);
}
void ListBoxUserSelectedEntry(Window* w, int index)
{
    ListBoxUserSelected(w, index);
}
void EditUserChangedEntry(Window* w, const std::string& s)
{
    EditUserChanged(w, s);
}
} // namespace sxh

using namespace sxh;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    auto* l = new ImageList;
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
        if (!g_imageLists.erase(l))
            return FALSE;
    }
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
    for (int x = 0; x + l->cx <= src.width() || (x == 0 && src.width() > 0); x += l->cx)
    {
        QImage part = src.copy(x, 0, l->cx, l->cy).convertToFormat(QImage::Format_ARGB32);
        if (keyed || mask)
            for (int y = 0; y < part.height(); ++y)
            {
                auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
                for (int i = 0; i < part.width(); ++i)
                {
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
    return first;
}
} // namespace

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    ImageList* l = Iml(himl);
    const QImage* img = BitmapImage(HGDIOBJ(hbmImage));
    if (!l || !img)
        return -1;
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
    if (!l || i < 0 || i >= int(l->images.size()))
        return FALSE;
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
                b->click();
                return TRUE;
            }
            if (w->kind == Kind::Static)
            {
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
                        EditUserChangedEntry(w, U(le->text()));
                    }
                    return TRUE;
                }
                if (auto* te = qobject_cast<QPlainTextEdit*>(w->widget.data()))
                {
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
                    QSignalBlocker blk(w->widget.data());
                    static_cast<QComboBox*>(w->widget.data())->setCurrentIndex(index);
                }
                ComboUserSelectedEntry(w, index);
                return TRUE;
            }
            if (w->kind == Kind::ListBox)
            {
                if (index < 0 || index >= int(w->items.size()))
                    return FALSE;
                static_cast<QListWidget*>(w->widget.data())->setCurrentRow(index);
                return TRUE;
            }
            if (w->kind == Kind::ListView)
            {
                QTreeWidget* t = Tree(w);
                if (!t || index < 0 || index >= t->topLevelItemCount())
                    return FALSE;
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
            QTreeWidget* t = Tree(w);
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
            if (!w || !Usable(h) || w->kind != Kind::UpDown)
                return FALSE;
            auto* ud = static_cast<UpDownWidget*>(w->widget.data());
            for (int k = 0; k < std::abs(steps); ++k)
                (steps > 0 ? ud->up : ud->down)->click();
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
            if (!(modifiers & MOD_SHIFT) && text.size() == 1 && text[0].isLetter())
                text = text.toLower();
            QKeyEvent press(QEvent::KeyPress, key, mods, text);
            QCoreApplication::sendEvent(w->widget.data(), &press);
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
                bs = (GetCapture() == h) ? Qt::LeftButton : Qt::NoButton;
                break;
            default:
                return FALSE;
            }
            QWidget* target = w->widget.data();
            if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
                target = area->viewport();
            QPointF local(x, y);
            QMouseEvent e(t, local, target->mapToGlobal(local), b, bs, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &e);
            return TRUE;
        });
}
