// What scroll bars and trackbars share: the range, the position and the report to the owner.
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
// Scroll bars are tested for SBS_VERT and trackbars for TBS_VERT; a vertical control reports with
// WM_VSCROLL, any other with WM_HSCROLL.
static UINT ScrollMessage(const Window* w)
{
    if (w->kind == Kind::ScrollBar)
        return (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    return (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
}

void ScrollNotify(Window* w, int code, int pos)
{
    // A control with no parent has no one to report to, so the notice is dropped.
    if (!w->parent)
        return;
    // The scroll code goes in the low word of wParam and the position in the high word; lParam
    // carries the control's own handle.
    SendMessageA(w->parent, ScrollMessage(w), MAKEWPARAM(code, pos), LPARAM(w->h));
}

int ScrollMaxPos(const Window* w)
{
    // Only a scroll bar's page narrows the range; a trackbar's page is its step size and leaves
    // the top position alone.
    int page = w->kind == Kind::ScrollBar ? w->page : 0;
    // The top position is max minus (page - 1), never below min. For example, min 0, max 99 and
    // page 10 give 90 for a scroll bar, while a trackbar with the same values gives 99.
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
        // A line size of 0 or less still steps by 1.
        s->setSingleStep(std::max(1, w->line));
    }
    // While the thumb is dragged the slider shows the tracked position rather than the stored one.
    s->setSliderPosition(w->scrollDragging ? w->trackPos : w->pos);
}

int ClampPos(const Window* w, int p)
{
    return std::clamp(p, w->minVal, ScrollMaxPos(w));
}

// The trackbar codes equal the scroll bar codes, so the SB_ values below serve both kinds.
static_assert(TB_LINEUP == SB_LINEUP && TB_LINEDOWN == SB_LINEDOWN && TB_PAGEUP == SB_PAGEUP &&
              TB_PAGEDOWN == SB_PAGEDOWN && TB_TOP == SB_TOP && TB_BOTTOM == SB_BOTTOM &&
              TB_THUMBTRACK == SB_THUMBTRACK && TB_THUMBPOSITION == SB_THUMBPOSITION);

// A widget's slider action as the scroll code, the same for scroll bars and trackbars; -1 for none.
static int SliderActionCode(int action)
{
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    default:
        return -1;
    }
}
void SliderAction(Window* w, int action, int proposed)
{
    // Actions with no scroll code are dropped; the rest go to UserScroll with the position the
    // slider proposes.
    if (int code = SliderActionCode(action); code >= 0)
        UserScroll(w, code, proposed);
}

void ReportThumbRelease(HWND h, QAbstractSlider* s)
{
    // Releasing the thumb reports SB_THUMBPOSITION with the place where the slider stopped.
    QObject::connect(s, &QAbstractSlider::sliderReleased, s,
                     [h, s]
                     {
                         // The handle is looked up again, so a control no longer found gets no
                         // report.
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             UserScroll(w, SB_THUMBPOSITION, s->sliderPosition());
                         }
                     });
}
} // namespace sxh
