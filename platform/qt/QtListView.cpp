// Report-style list views.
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
// Implements report-style list views on a QTreeWidget used as a flat table. The window's columns
// and rows, each row with cell texts, state bits and data, form the model. ListViewProc changes
// them and then updates the matching top-level tree item under a QSignalBlocker, so its own
// changes raise no selection signal. Row i is kept as top-level item i, while column inserts and
// deletes rebuild the whole tree through RebuildTree. User selections come back through
// itemSelectionChanged to LvSelectionFromWidget, which updates the state bits and sends
// LVN_ITEMCHANGED for each changed row.
static void LvRebuild(Window* w, QTreeWidget* t)
{
    t->clear();
    // A tree needs at least one column, so a view with no columns still shows one.
    t->setColumnCount(std::max<int>(1, int(w->columns.size())));
    QStringList heads;
    for (const Column& c : w->columns)
        heads << Q(c.text);
    t->setHeaderLabels(heads);
    for (size_t i = 0; i < w->columns.size(); ++i)
        t->setColumnWidth(int(i), w->columns[i].width);
    // Rows with fewer cells than columns leave the remaining columns blank.
    for (const Row& r : w->rows)
    {
        auto* item = new QTreeWidgetItem(t);
        for (size_t c = 0; c < r.cells.size(); ++c)
            item->setText(int(c), Q(r.cells[c]));
        item->setSelected(r.state & LVIS_SELECTED);
    }
}

QTreeWidget* ListViewTree(Window* w)
{
    // Null when the window has no widget or its widget is not a tree.
    return qobject_cast<QTreeWidget*>(w->widget.data());
}

static void LvSetCell(Window* w, int row, int col, const std::string& text)
{
    Row& r = w->rows[size_t(row)];
    // Writing past the row's end grows it: setting column 3 of a one-cell row leaves cells 1 and 2
    // empty. The row index must already be valid, and callers check it.
    if (int(r.cells.size()) <= col)
        r.cells.resize(size_t(col) + 1);
    r.cells[size_t(col)] = text;
    if (QTreeWidget* t = ListViewTree(w))
        if (QTreeWidgetItem* it = t->topLevelItem(row))
        {
            QSignalBlocker blk(t);
            it->setText(col, Q(text));
        }
}

static void LvSelectionFromWidget(Window* w)
{
    QTreeWidget* t = ListViewTree(w);
    if (!t)
        return;
    HWND h = w->h;
    // Only indices present both in the rows and in the tree are compared.
    for (int i = 0; i < int(w->rows.size()) && i < t->topLevelItemCount(); ++i)
    {
        // The window is looked up again each pass, and the loop stops once the lookup fails after
        // a notification.
        w = Find(h);
        if (!w)
            return;
        bool sel = t->topLevelItem(i)->isSelected();
        UINT old = w->rows[size_t(i)].state;
        UINT now = sel ? (old | LVIS_SELECTED) : (old & ~UINT(LVIS_SELECTED));
        // Rows whose selected bit already matches are skipped, so only real changes are reported.
        if (now == old)
            continue;
        w->rows[size_t(i)].state = now;
        // The notification carries the row, its old and new state bits and its data, with
        // LVIF_STATE as the changed field.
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

static void CopyOut(const std::string& s, LPSTR buf, int n)
{
    if (!buf || n <= 0)
        return;
    // Copies at most n - 1 bytes and always terminates: n = 4 with "hello" gives "hel".
    size_t k = std::min(s.size(), size_t(n - 1));
    memcpy(buf, s.data(), k);
    buf[k] = 0;
}

// After a column change every row is laid out again.
static void RebuildTree(Window* w)
{
    if (QTreeWidget* t = ListViewTree(w))
    {
        // Blocking signals keeps the clear and refill from raising itemSelectionChanged, which
        // would report rows that are only being redrawn.
        QSignalBlocker blk(t);
        LvRebuild(w, t);
    }
}

static LRESULT ListViewProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    // n is the row count before this message changes anything.
    int n = int(w->rows.size());
    switch (msg)
    {
    case LVM_INSERTCOLUMNA:
    {
        auto* c = reinterpret_cast<const LVCOLUMNA*>(lp);
        if (!c)
            return -1;
        // An out-of-range index appends: with two columns, wp = 9 inserts at 2, and the index used
        // is returned.
        int idx = std::clamp(int(wp), 0, int(w->columns.size()));
        Column col;
        if ((c->mask & LVCF_TEXT) && c->pszText)
            col.text = c->pszText;
        if (c->mask & LVCF_WIDTH)
            col.width = c->cx;
        if (c->mask & LVCF_FMT)
            col.fmt = c->fmt;
        w->columns.insert(w->columns.begin() + idx, col);
        // Only rows that already have a cell at idx get an empty one inserted, so later cells stay
        // under their columns; shorter rows read as blank there anyway.
        for (Row& r : w->rows)
            if (int(r.cells.size()) > idx)
                r.cells.insert(r.cells.begin() + idx, std::string());
        RebuildTree(w);
        return idx;
    }
    case LVM_DELETECOLUMN:
        if (int(wp) < 0 || int(wp) >= int(w->columns.size()))
            return FALSE;
        w->columns.erase(w->columns.begin() + int(wp));
        // Rows too short to hold the deleted cell are left alone.
        for (Row& r : w->rows)
            if (int(r.cells.size()) > int(wp))
                r.cells.erase(r.cells.begin() + int(wp));
        RebuildTree(w);
        return TRUE;
    case LVM_SETCOLUMNWIDTH:
        if (int(wp) < 0 || int(wp) >= int(w->columns.size()))
            return FALSE;
        // The low word is read as signed, so 0xFFFF becomes -1.
        w->columns[size_t(wp)].width = int(short(LOWORD(lp)));
        if (QTreeWidget* t = ListViewTree(w))
            t->setColumnWidth(int(wp), w->columns[size_t(wp)].width);
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        return int(wp) >= 0 && int(wp) < int(w->columns.size()) ? w->columns[size_t(wp)].width : 0;
    case LVM_INSERTITEMA:
    {
        auto* it = reinterpret_cast<const LVITEMA*>(lp);
        // Only whole items can be inserted; a subitem insert fails with -1.
        if (!it || it->iSubItem != 0)
            return -1;
        // With 5 rows, iItem 99 inserts at 5.
        int idx = std::clamp(it->iItem, 0, n);
        Row r;
        // A new row has one cell per column, and at least one, so cell 0 always exists.
        r.cells.resize(std::max<size_t>(1, w->columns.size()));
        if ((it->mask & LVIF_TEXT) && it->pszText)
            r.cells[0] = it->pszText;
        if (it->mask & LVIF_PARAM)
            r.data = it->lParam;
        if (it->mask & LVIF_STATE)
            r.state = it->state & it->stateMask;
        w->rows.insert(w->rows.begin() + idx, r);
        if (QTreeWidget* t = ListViewTree(w))
        {
            QSignalBlocker blk(t);
            // The tree item goes in at the same index so row i stays top-level item i; only column
            // 0 has text yet.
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
        // wp is the row; a subitem past the row's cells is allowed and grows the row.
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
        // Returns the count actually copied: "hello" with cchTextMax 4 gives 3, and 0 when there
        // is no room.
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
            // Bits in stateMask are replaced from state and the rest kept: stored
            // LVIS_SELECTED|LVIS_FOCUSED with stateMask LVIS_SELECTED and state 0 leaves
            // LVIS_FOCUSED.
            st = (st & ~it->stateMask) | (it->state & it->stateMask);
            if (QTreeWidget* t = ListViewTree(w))
            {
                QSignalBlocker blk(t);
                // Of all the state bits, the tree shows only selection.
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
        // A subitem with no cell gives empty text.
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
        // takeTopLevelItem hands the item back without a parent, so it is deleted here, keeping
        // rows and items aligned.
        if (QTreeWidget* t = ListViewTree(w))
        {
            QSignalBlocker blk(t);
            delete t->takeTopLevelItem(int(wp));
        }
        return TRUE;
    case LVM_DELETEALLITEMS:
        w->rows.clear();
        if (QTreeWidget* t = ListViewTree(w))
        {
            QSignalBlocker blk(t);
            t->clear();
        }
        return TRUE;
    case LVM_GETNEXTITEM:
    {
        UINT flags = UINT(lp);
        // The search begins after wp, so wp = -1 starts at row 0. LVNI_ALL takes the next row
        // whatever its state; otherwise the row needs a selected or focused bit asked for in
        // flags.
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
        // wp = -1 applies the masked state to every row, any other wp only to that row. An
        // out-of-range wp changes nothing but still returns TRUE.
        for (int i = 0; i < n; ++i)
            if (int(wp) == -1 || i == int(wp))
            {
                UINT& st = w->rows[size_t(i)].state;
                st = (st & ~it->stateMask) | (it->state & it->stateMask);
                if (QTreeWidget* t = ListViewTree(w))
                {
                    QSignalBlocker blk(t);
                    t->topLevelItem(i)->setSelected(st & LVIS_SELECTED);
                }
            }
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        // lp is the mask of state bits to return.
        return int(wp) >= 0 && int(wp) < n ? LRESULT(w->rows[size_t(wp)].state & UINT(lp)) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        DWORD old = w->lvExStyle;
        // A zero wp replaces every bit; otherwise only the bits in wp change. The previous style
        // is returned.
        DWORD mask = wp ? DWORD(wp) : 0xFFFFFFFFu;
        w->lvExStyle = (old & ~mask) | (DWORD(lp) & mask);
        SyncWidget(w);
        return LRESULT(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return LRESULT(w->lvExStyle);
    case LVM_ENSUREVISIBLE:
        if (QTreeWidget* t = ListViewTree(w); t && int(wp) >= 0 && int(wp) < n)
            t->scrollToItem(t->topLevelItem(int(wp)));
        return TRUE;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

static void SyncListView(Window* w, QWidget* wd)
{
    auto* t = static_cast<QTreeWidget*>(wd);
    // LVS_NOCOLUMNHEADER hides the header, LVS_SINGLESEL allows one selected row instead of
    // extended selection, and grid lines come from an item border in the style sheet.
    t->setHeaderHidden(w->style & LVS_NOCOLUMNHEADER);
    t->setSelectionMode((w->style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    t->setAllColumnsShowFocus(w->lvExStyle & LVS_EX_FULLROWSELECT);
    t->setStyleSheet((w->lvExStyle & LVS_EX_GRIDLINES) ? "QTreeView::item { border: 1px solid #d0d0d0; }"
                                                       : "");
}

static QWidget* MakeListView(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* t = new W<QTreeWidget, false>(h, parent);
    // These settings make the tree act as a flat table without expand arrows.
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
                             // The row sent is the item's position among top-level items, and the
                             // column is the one clicked.
                             nm.iItem = t->indexOfTopLevelItem(item);
                             nm.iSubItem = col;
                             NotifyNm(w, &nm.hdr);
                         }
                     });
    return t;
}

extern const ControlClass kListViewClass = {SXH_CLASS_LISTVIEW, Kind::ListView, &ControlProc<&ListViewProc>,
                                            &MakeListView, &SyncListView};
} // namespace sxh
