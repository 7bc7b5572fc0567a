// Scroll bars.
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
// Implements scroll bars over a QScrollBar, with range, page and position kept in the window and
// passed through ClampPos on each change. ScrollBarProc answers the SBM_ messages and calls
// SyncWidget after each change. The widget's actionTriggered signal goes to SliderAction, and
// ScrollBarUserScroll turns user scroll codes into ScrollNotify calls, following the thumb in
// trackPos while scrollDragging is set. After each action the widget is set back to the window's
// position, so only the owner moves it.
static LRESULT ScrollBarProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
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
        // Changing the range re-clamps the position; the old position is returned.
        w->pos = ClampPos(w, w->pos);
        SyncWidget(w);
        return old;
    }
    case SBM_GETRANGE:
        // wp and lp are optional pointers that receive the minimum and maximum.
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
        // The position is clamped even when only the range or page changed, and the new position
        // is returned.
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

static QWidget* MakeScrollBar(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* sb = new W<QScrollBar>(h, (w->style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    QObject::connect(sb, &QAbstractSlider::actionTriggered, sb,
                     [h, sb](int action)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             SliderAction(w, action, sb->sliderPosition());
                             // A scroll bar does not move by itself: it reports, and its owner sets the
                             // position.
                             if ((w = Find(h)) != nullptr)
                                 sb->setSliderPosition(w->scrollDragging ? w->trackPos : w->pos);
                         }
                     });
    ReportThumbRelease(h, sb);
    return sb;
}

// The window is looked up again before a second notification, which is skipped if it can no longer
// be found.
bool ScrollBarUserScroll(Window* w, int code, int pos)
{
    HWND h = w->h;
    if (code == SB_THUMBTRACK)
    {
        // During a drag only trackPos moves; pos waits for the owner to set it.
        w->scrollDragging = true;
        w->trackPos = ClampPos(w, pos);
        ScrollNotify(w, code, w->trackPos);
        return true;
    }
    if (code == SB_THUMBPOSITION)
    {
        w->scrollDragging = false;
        // Releasing the thumb ends the drag and reports the final clamped position before
        // SB_ENDSCROLL.
        ScrollNotify(w, code, ClampPos(w, pos));
        if ((w = Find(h)) != nullptr)
            ScrollNotify(w, SB_ENDSCROLL, 0);
        return true;
    }
    // Arrow and trough codes carry position 0.
    ScrollNotify(w, code, 0);
    // A click on the arrows or the trough ends with the button's release.
    if (code != SB_ENDSCROLL && (w = Find(h)) != nullptr)
        ScrollNotify(w, SB_ENDSCROLL, 0);
    return true;
}

extern const ControlClass kScrollBarClass = {SXH_CLASS_SCROLLBAR, Kind::ScrollBar,
                                             &ControlProc<&ScrollBarProc>, &MakeScrollBar, &SyncSlider};
} // namespace sxh
