// Up-down controls and their buddies.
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
// Builds the buddy's text for v. With base 16 (kept in lvExStyle) it gives "0x" and at least four
// upper-case hex digits, and a negative v prints its 32-bit unsigned digits. Otherwise it gives
// decimal with a comma before each group of three digits from the right, unless UDS_NOTHOUSANDS is
// set.
static std::string FormatBuddy(const Window* w, int v)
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
    // The comma loop skips a leading minus. For -1234567, s is "-1234567" and start is 1. At i=5
    // it becomes "-1234,567", at i=2 it becomes "-1,234,567", and i=-1 ends the loop.
    size_t start = (s[0] == '-') ? 1 : 0;
    for (int i = int(s.size()) - 3; i > int(start); i -= 3)
        s.insert(size_t(i), ",");
    return s;
}

// The range may be stored reversed (minVal above maxVal), so callers clamp and compare against
// these ordered bounds instead of the raw fields.
static int UpDownLow(const Window* w)
{
    return std::min(w->minVal, w->maxVal);
}
static int UpDownHigh(const Window* w)
{
    return std::max(w->minVal, w->maxVal);
}

// With a buddy that shows the number, the position is what the buddy says.
static int UpDownPos(Window* w, bool* error)
{
    if (error)
        *error = false;
    // Without a buddy, or without UDS_SETBUDDYINT, the stored pos is the answer. Otherwise the
    // buddy's text is parsed, with commas and spaces stripped first, so text written by
    // FormatBuddy reads back.
    Window* b = Find(w->buddy);
    if (!b || !(w->style & UDS_SETBUDDYINT))
        return w->pos;
    std::string t;
    for (char c : b->text)
        if (c != ',' && c != ' ')
            t += c;
    char* end = nullptr;
    // strtol in base 16 accepts an optional "0x" prefix, so "0x00FF" from FormatBuddy parses to
    // 255.
    long v = strtol(t.c_str(), &end, w->lvExStyle == 16 ? 16 : 10);
    // Empty text, trailing characters the parse did not consume, or a value outside the ordered
    // range all set the error flag and leave pos as it was.
    if (t.empty() || (end && *end) || v < UpDownLow(w) || v > UpDownHigh(w))
    {
        if (error)
            *error = true;
        return w->pos;
    }
    // A valid buddy value is written back into pos, so later reads that skip the buddy agree with
    // it.
    w->pos = int(v);
    return w->pos;
}

static void UpDownSetPos(Window* w, int v)
{
    // The value is clamped into the ordered range, so with a range of 0..100 a request for 150
    // stores 100. Only then is the buddy's text rewritten, and only with UDS_SETBUDDYINT.
    w->pos = std::clamp(v, UpDownLow(w), UpDownHigh(w));
    if (w->buddy && (w->style & UDS_SETBUDDYINT))
        SetWindowTextA(w->buddy, FormatBuddy(w, w->pos).c_str());
}

static LRESULT UpDownProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case UDM_SETRANGE:
        // The 16-bit form packs the maximum in the low word and the minimum in the high word, each
        // sign-extended through short.
        w->maxVal = int(short(LOWORD(lp)));
        w->minVal = int(short(HIWORD(lp)));
        return 0;
    case UDM_GETRANGE:
        // Uses the same packing as UDM_SETRANGE, so only the low 16 bits of each bound come back.
        return MAKELRESULT(w->maxVal, w->minVal);
    case UDM_SETRANGE32:
        // The 32-bit form takes the minimum from wp and the maximum from lp, as given, without
        // ordering them.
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
        // Returns the previous position read through UpDownPos, so current buddy text counts. The
        // new value is the sign-extended low word of lp.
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
        // The position goes in the low word, and the high word is 1 when the buddy's text did not
        // parse or was out of range.
        return MAKELRESULT(p, err ? 1 : 0);
    }
    case UDM_GETPOS32:
    {
        bool err = false;
        int p = UpDownPos(w, &err);
        // The error is reported through the BOOL that lp points to, if any.
        if (lp)
            *reinterpret_cast<BOOL*>(lp) = err ? TRUE : FALSE;
        return p;
    }
    case UDM_SETBUDDY:
    {
        HWND old = w->buddy;
        // The new buddy handle is stored unchecked, and the previous one is returned.
        w->buddy = HWND(wp);
        return LRESULT(old);
    }
    case UDM_GETBUDDY:
        return LRESULT(w->buddy);
    case UDM_SETBASE:
    {
        // The base is kept in the otherwise unused list-view field.
        int old = w->lvExStyle == 16 ? 16 : 10;
        // A base other than 10 or 16 is ignored, but the current base is still returned.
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

namespace
{
class UpDownWidget : public W<QWidget>
{
public:
    explicit UpDownWidget(HWND h, QWidget* parent, bool horz) : W<QWidget>(h, parent)
    {
        // The layout has no margins or spacing, and both buttons expand, so the two arrows split
        // the whole control between them.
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
            // With auto-repeat, holding a button emits clicked repeatedly, and each click spins
            // one step.
            b->setAutoRepeat(true);
        }
        if (horz)
        {
            // In horizontal mode the down button holds the left arrow, so it is added first and
            // sits on the left.
            lay->addWidget(down);
            lay->addWidget(up);
        }
        else
        {
            lay->addWidget(up);
            lay->addWidget(down);
        }
        // The lambda captures the handle, not the Window*, and looks it up on every click, because
        // the record may have been freed since the button was made. The Busy object lives for the
        // whole spin.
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
} // namespace
static QWidget* MakeUpDown(Window* w, QWidget* parent)
{
    return new UpDownWidget(w->h, parent, w->style & UDS_HORZ);
}
bool UserSpin(Window* w, int steps)
{
    // Returns false for a window that is not an up-down, or for zero steps. Otherwise it runs one
    // step per loop and stops early with false once the control is destroyed or has no parent.
    if (w->kind != Kind::UpDown || steps == 0)
        return false;
    HWND h = w->h;
    int dir = steps > 0 ? 1 : -1;
    for (int k = 0; k < std::abs(steps); ++k)
    {
        // The record is looked up again after every message sent, because the parent's handler may
        // destroy the control.
        if ((w = Find(h)) == nullptr)
            return false;
        int cur = UpDownPos(w, nullptr);
        NMUPDOWN nm{};
        nm.hdr.code = UDN_DELTAPOS;
        nm.iPos = cur;
        // With a reversed range, a positive step lowers the value. With minVal 100, maxVal 0 and
        // pos 50, one step up gives iDelta -1 and so 49.
        nm.iDelta = w->maxVal >= w->minVal ? dir : -dir;
        // A nonzero reply to UDN_DELTAPOS cancels only this step, and the loop goes on. NotifyNm
        // returns 0 when there is no parent.
        if (NotifyNm(w, &nm.hdr))
            continue;
        if ((w = Find(h)) == nullptr)
            return false;
        int lo = UpDownLow(w), hi = UpDownHigh(w);
        // The delta is read back from the notification after it was sent, so the parent's handler
        // may have changed it. With range 0..10, pos 10 and delta 1, nv is 11, which becomes 0
        // with UDS_WRAP and 10 without.
        int nv = cur + nm.iDelta;
        if (nv > hi)
            nv = (w->style & UDS_WRAP) ? lo : hi;
        if (nv < lo)
            nv = (w->style & UDS_WRAP) ? hi : lo;
        UpDownSetPos(w, nv);
        if ((w = Find(h)) == nullptr || !w->parent)
            return false;
        // The parent gets SB_THUMBPOSITION and then SB_ENDSCROLL, each carrying the new position
        // in the high word (cut to 16 bits by MAKEWPARAM) and the up-down's handle in lParam.
        UINT msg = (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        SendMessageA(w->parent, msg, MAKEWPARAM(SB_THUMBPOSITION, w->pos), LPARAM(h));
        if ((w = Find(h)) != nullptr && w->parent)
            SendMessageA(w->parent, msg, MAKEWPARAM(SB_ENDSCROLL, w->pos), LPARAM(h));
    }
    return true;
}

// The user's clicks on the arrows, as the test driver gives them.
void UpDownClickArrows(Window* w, int steps)
{
    // Assumes the widget is an UpDownWidget. Each click goes through the button's clicked signal,
    // so the same lambda and UserSpin path runs as for a real click. Zero steps clicks nothing.
    auto* ud = static_cast<UpDownWidget*>(w->widget.data());
    for (int k = 0; k < std::abs(steps); ++k)
        (steps > 0 ? ud->up : ud->down)->click();
}

// The class entry routes messages through ControlProc wrapping UpDownProc, and builds the widget
// with MakeUpDown.
extern const ControlClass kUpDownClass = {SXH_CLASS_UPDOWN, Kind::UpDown, &ControlProc<&UpDownProc>,
                                          &MakeUpDown, nullptr};
} // namespace sxh
