// What the control classes share: the widget base that turns painting and mouse input into
// window messages, the style tests, and the one record of each window class.
#pragma once

#include <QCloseEvent>
#include <QAbstractSlider>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "QtInternal.h"

namespace sxh
{
struct Busy
{
    explicit Busy(HWND h) : m_h(h) { MarkBusy(m_h, +1); }
    ~Busy() { MarkBusy(m_h, -1); }
    HWND m_h;
};

inline UINT ButtonType(const Window* w)
{
    return w->style & BS_TYPEMASK;
}
inline bool IsCheckType(UINT t)
{
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
inline bool IsRadioType(UINT t)
{
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
inline UINT StaticType(const Window* w)
{
    return w->style & SS_TYPEMASK;
}
inline bool IsMultiLineEdit(const Window* w)
{
    return w->style & ES_MULTILINE;
}
inline bool IsComboKind(const Window* w)
{
    return w->kind == Kind::ComboBox || w->kind == Kind::ComboBoxEx;
}
inline bool ComboEditable(const Window* w)
{
    return (w->style & 3) == CBS_DROPDOWN || (w->style & 3) == CBS_SIMPLE;
}

bool PaintWindow(HWND h, QWidget* wd);
bool MouseToWindow(HWND h, QMouseEvent* e, UINT msg);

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
    static UINT ByButton(QMouseEvent* e, UINT right, UINT left)
    {
        return e->button() == Qt::RightButton ? right : left;
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        Mouse(e, ByButton(e, WM_RBUTTONDOWN, WM_LBUTTONDOWN),
              [this](QMouseEvent* x) { Base::mousePressEvent(x); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        Mouse(e, ByButton(e, WM_RBUTTONUP, WM_LBUTTONUP),
              [this](QMouseEvent* x) { Base::mouseReleaseEvent(x); });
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

// A control's procedure over its record; a message for a window that is gone does nothing.
template <LRESULT (*Handle)(HWND, Window*, UINT, WPARAM, LPARAM)>
LRESULT ControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = Find(h);
    return w ? Handle(h, w, msg, wp, lp) : 0;
}

// A window class: its name, its procedure, how its widget is made and shown.
struct ControlClass
{
    const char* name;
    Kind kind;
    WNDPROC proc;
    QWidget* (*create)(Window*, QWidget*);
    void (*sync)(Window*, QWidget*); // NULL: the widget shows nothing of the record
};

extern const ControlClass kButtonClass, kEditClass, kStaticClass, kComboBoxClass, kComboBoxExClass,
    kListBoxClass, kScrollBarClass, kTrackbarClass, kProgressClass, kUpDownClass, kListViewClass;

// Edits
std::string NoCr(const std::string& s);
void EditUserChanged(Window* w, const std::string& text);

// Combo boxes and list boxes
int InsertSorted(std::vector<Item>& items, const std::string& text);
int FindItem(const std::vector<Item>& items, int start, LPCSTR s, bool exact);
bool ItemListMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp, BOOL sorted, LRESULT& result);
void ComboUserSelected(Window* w, int index);

// Scroll bars and trackbars
void ScrollNotify(Window* w, int code, int pos);
int ScrollMaxPos(const Window* w);
void SyncSlider(Window* w, QWidget* wd);
int ClampPos(const Window* w, int p);
void SliderAction(Window* w, int action, int proposed); // the user's step, drag or jump
void ReportThumbRelease(HWND h, QAbstractSlider* s);
bool ScrollBarUserScroll(Window* w, int code, int pos);
bool TrackbarUserScroll(Window* w, int code, int pos);

void UpDownClickArrows(Window* w, int steps);
QTreeWidget* ListViewTree(Window* w);
} // namespace sxh
