// Progress bars.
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
// Implements progress bars. The window's minVal, maxVal, pos and step hold the state, ProgressProc
// changes them per PBM_ message, and SyncProgress copies them into a QProgressBar. Each message
// that sets the range or moves the position clamps pos to the range before calling SyncWidget, and
// returns the previous value.
static LRESULT ProgressProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    auto clampPos = [&]
    { w->pos = std::clamp(w->pos, std::min(w->minVal, w->maxVal), std::max(w->minVal, w->maxVal)); };
    switch (msg)
    {
    case PBM_SETRANGE:
    {
        // The old range is packed with minVal in the low word and maxVal in the high word.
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
        // A nonzero wp asks for the low limit, zero for the high one; PBRANGE is filled too when
        // given.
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
        // Stepping past maxVal wraps by the overshoot: min 0, max 100, step 30 and pos 90 give
        // 120, then 20.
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

static void SyncProgress(Window* w, QWidget* wd)
{
    auto* p = static_cast<QProgressBar*>(wd);
    // QProgressBar needs min not above max, so the bounds are ordered as in clampPos.
    p->setRange(std::min(w->minVal, w->maxVal), std::max(w->minVal, w->maxVal));
    p->setValue(w->pos);
}

static QWidget* MakeProgress(Window* w, QWidget* parent)
{
    auto* p = new W<QProgressBar>(w->h, parent);
    p->setTextVisible(false);
    p->setOrientation((w->style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    return p;
}

extern const ControlClass kProgressClass = {SXH_CLASS_PROGRESS, Kind::Progress, &ControlProc<&ProgressProc>,
                                            &MakeProgress, &SyncProgress};
} // namespace sxh
