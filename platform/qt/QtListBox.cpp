// List boxes.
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
// Implements list boxes on a QListWidget. ListBoxProc turns their item messages into the shared
// combo box item code, which changes the window's items and curSel. SyncListBox, the class's sync
// function, copies the items and curSel into the widget and rebuilds the widget's list only when
// its texts differ. Selections the user makes flow back through the widget's signals into curSel
// and, with LBS_NOTIFY, into notifications.
static void SyncListBox(Window* w, QWidget* wd)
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
    // This runs even when nothing was rebuilt, so a change of selection alone still reaches the
    // widget.
    lw->setCurrentRow(w->curSel);
}

static void ListBoxUserSelected(Window* w, int index)
{
    w->curSel = index;
    // curSel follows the user either way; only the notification depends on LBS_NOTIFY.
    if (w->style & LBS_NOTIFY)
        Notify(w, LBN_SELCHANGE);
}

static LRESULT ListBoxProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    static const std::pair<UINT, UINT> kAsCombo[] = {
        {LB_ADDSTRING, CB_ADDSTRING},       {LB_INSERTSTRING, CB_INSERTSTRING},
        {LB_DELETESTRING, CB_DELETESTRING}, {LB_RESETCONTENT, CB_RESETCONTENT},
        {LB_GETCOUNT, CB_GETCOUNT},         {LB_GETCURSEL, CB_GETCURSEL},
        {LB_GETTEXT, CB_GETLBTEXT},         {LB_GETTEXTLEN, CB_GETLBTEXTLEN},
        {LB_GETITEMDATA, CB_GETITEMDATA},   {LB_SETITEMDATA, CB_SETITEMDATA},
        {LB_FINDSTRING, CB_FINDSTRING},     {LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT},
    };
    // ItemListMessage runs only for the matching LB_ code, with sorting taken from LBS_SORT. Its
    // CB_ERR results equal LB_ERR, both -1.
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
        // Any index outside 0..n-1, -1 included, clears the selection and returns LB_ERR.
        bool valid = int(wp) >= 0 && int(wp) < n;
        w->curSel = valid ? int(wp) : -1;
        SyncWidget(w);
        return valid ? w->curSel : LB_ERR;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

static QWidget* MakeListBox(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* lw = new W<QListWidget, false>(h, parent);
    // The handlers capture the handle, not the Window, and look it up on each signal, doing
    // nothing once it is gone.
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

extern const ControlClass kListBoxClass = {SXH_CLASS_LISTBOX, Kind::ListBox, &ControlProc<&ListBoxProc>,
                                           &MakeListBox, &SyncListBox};
} // namespace sxh
