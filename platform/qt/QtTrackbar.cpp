// Trackbars.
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
static LRESULT TrackbarProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case TBM_GETPOS:
        return w->pos;
    case TBM_SETPOS:
        // Only lParam is read; the position is clamped into the range.
        w->pos = ClampPos(w, int(lp));
        SyncWidget(w);
        return 0;
    case TBM_SETRANGE:
        // Min comes from the low word and max from the high word, each read as 0..65535; the
        // position is clamped to the new range.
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
        // The previous effective page is returned. A page of 0 or less falls back to a fifth of
        // the span, at least 1, so range 0..100 gives 20.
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
        // Tick frequency is accepted and ignored.
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

static QWidget* MakeTrackbar(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* s = new W<QSlider>(h, (w->style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    // Ticks go below unless TBS_BOTH asks for both sides; TBS_NOTICKS shows none.
    if (!(w->style & TBS_NOTICKS))
        s->setTickPosition((w->style & TBS_BOTH) ? QSlider::TicksBothSides : QSlider::TicksBelow);
    // Each slider action is passed on as a scroll code, after a check that the handle still
    // resolves to a window.
    QObject::connect(s, &QAbstractSlider::actionTriggered, s,
                     [h, s](int action)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             SliderAction(w, action, s->sliderPosition());
                         }
                     });
    ReportThumbRelease(h, s);
    return s;
}

bool TrackbarUserScroll(Window* w, int code, int pos)
{
    HWND h = w->h;
    // For example, at position 50 in range 0..100 with no page set, TB_PAGEDOWN moves to 70; from
    // 95 it is clamped to 100.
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
        // Thumb codes take the position given by the caller.
        p = pos;
        break;
    default:
        break;
    }
    // A trackbar moves first and reports after, so TBM_GETPOS in the handler is the new place.
    w->pos = ClampPos(w, p);
    SyncWidget(w);
    // Only thumb codes carry the position in the notice; the others send 0.
    bool thumb = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    ScrollNotify(w, code, thumb ? w->pos : 0);
    // Every code except TB_THUMBTRACK and TB_ENDTRACK is followed by TB_ENDTRACK. The handle is
    // looked up again because the first notice's handler may have destroyed the trackbar.
    if (code != TB_THUMBTRACK && code != TB_ENDTRACK && (w = Find(h)) != nullptr)
        ScrollNotify(w, TB_ENDTRACK, 0);
    return true;
}

extern const ControlClass kTrackbarClass = {SXH_CLASS_TRACKBAR, Kind::Trackbar, &ControlProc<&TrackbarProc>,
                                            &MakeTrackbar, &SyncSlider};
} // namespace sxh
