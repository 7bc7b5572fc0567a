// Push buttons, check boxes, radio buttons and group boxes.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

#include "QtControl.h"

namespace sxh
{
// Finds the radio buttons in w's group using the parent's child order. It walks back from w to the
// nearest sibling with WS_GROUP, or to the first child, then forward until the next WS_GROUP
// sibling. For example, with children A(WS_GROUP) B C D(WS_GROUP) and w = C, the walk back stops
// at A and the walk forward stops before D, giving {A, B, C}. Only radio-type buttons are kept. An
// unknown parent, or w missing from its children, yields just w.
static std::vector<HWND> RadioGroup(Window* w)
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
    // The walk starts on w itself, so a w that carries WS_GROUP opens its own group.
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
        // The sibling that opened the group has WS_GROUP too, so only later ones end it.
        if (i != first && (c->style & WS_GROUP))
            break;
        if (c->kind == Kind::Button && IsRadioType(ButtonType(c)))
            group.push_back(*i);
    }
    return group;
}

// Copies the Window's state into its widget. A group box takes only its title.
static void SyncButton(Window* w, QWidget* wd)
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
    // Check boxes are tested first because they are checkable too and need the three-way state.
    // Push-like check and radio buttons fall to the plain checked flag.
    if (auto* cb = qobject_cast<QCheckBox*>(wd))
        cb->setCheckState(w->check == BST_CHECKED         ? Qt::Checked
                          : w->check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
    else if (b->isCheckable())
        b->setChecked(w->check != BST_UNCHECKED);
    // Only non-checkable push buttons show as default, and only when their type is
    // BS_DEFPUSHBUTTON.
    if (auto* pb = qobject_cast<QPushButton*>(wd); pb && !pb->isCheckable())
        pb->setDefault(t == BS_DEFPUSHBUTTON);
}

static LRESULT ButtonProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case BM_GETCHECK:
        return w->check;
    case BM_SETCHECK:
        w->check = int(wp);
        SyncWidget(w);
        return 0;
    // The button's state is reported as its check value, and BM_SETSTATE is accepted without
    // effect.
    case BM_GETSTATE:
        return w->check;
    case BM_SETSTATE:
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 style bits (the button type and BS_ flags) are replaced; the window
        // style bits above them stay.
        Change([&] { w->style = (w->style & ~0xFFFFu) | (DWORD(wp) & 0xFFFFu); });
        SyncWidget(w);
        return 0;
    case BM_CLICK:
        // A disabled button ignores BM_CLICK, just as it would a user click.
        if (!(w->style & WS_DISABLED))
            ButtonActivated(w);
        return 0;
    case WM_GETDLGCODE:
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

static QWidget* MakeButton(Window* w, QWidget* parent)
{
    HWND h = w->h;
    UINT t = ButtonType(w);
    QAbstractButton* b = nullptr;
    if (t == BS_GROUPBOX)
    {
        auto* g = new W<QGroupBox>(h, parent);
        // Lets mouse events pass through the frame to the controls drawn inside it, and keeps
        // focus off it.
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
            // Qt's own exclusivity is off, so ButtonActivated alone unchecks siblings, following
            // the WS_GROUP rules.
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
    // The lambda captures the handle, not the Window, and looks it up again on each click, so a
    // destroyed window makes the click a no-op.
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

// Applies a click the way the auto button types do, then notifies the parent. BS_AUTO3STATE cycles
// 0 → 1 → 2 → 0: unchecked, checked, indeterminate.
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
        // Siblings in the group are cleared and resynced before this button is checked.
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
    // Group boxes send no BN_CLICKED.
    if (t != BS_GROUPBOX)
        Notify(w, BN_CLICKED);
}

// Registers the button class with its message procedure, widget factory and sync function.
extern const ControlClass kButtonClass = {SXH_CLASS_BUTTON, Kind::Button, &ControlProc<&ButtonProc>,
                                          &MakeButton, &SyncButton};
} // namespace sxh
