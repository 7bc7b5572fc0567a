// Combo boxes, plain and extended.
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
// The image an item shows, by its cache key; 0 for none.
static qint64 IconKey(const std::vector<QImage>* icons, int image)
{
    // Returns the cache key of the image at that index, or 0 when there is no image list or the
    // index is out of range.
    return icons && image >= 0 && image < int(icons->size()) ? (*icons)[size_t(image)].cacheKey() : 0;
}

// The item's data holds the key last applied, so the icon is rebuilt only when the key changes. A
// key of 0 clears the icon.
static void SyncItemIcon(QComboBox* cb, int i, const std::vector<QImage>* icons, int image)
{
    const qint64 key = IconKey(icons, image);
    if (cb->itemData(i).toLongLong() == key)
        return;
    cb->setItemIcon(i, key ? QIcon(QPixmap::fromImage((*icons)[size_t(image)])) : QIcon());
    cb->setItemData(i, key);
}

// Only the items that differ are touched: the run between the unchanged head and tail.
static void SyncCombo(Window* w, QWidget* wd)
{
    // Worked case: widget [a, b, c] and items [a, c] give head 1 and tail 1, so shown is 1 and
    // wanted is 0, and the removal loop drops b.
    auto* cb = static_cast<QComboBox*>(wd);
    const std::vector<QImage>* icons = w->kind == Kind::ComboBoxEx ? ImageListImages(w->imageList) : nullptr;
    const int n = int(w->items.size());
    const int common = std::min(cb->count(), n);
    int head = 0;
    while (head < common && U(cb->itemText(head)) == w->items[size_t(head)].text)
        ++head;
    int tail = 0;
    // Tail matching is capped at common - head, so head and tail never claim the same row.
    while (tail < common - head &&
           U(cb->itemText(cb->count() - 1 - tail)) == w->items[size_t(n - 1 - tail)].text)
        ++tail;
    const int shown = cb->count() - head - tail, wanted = n - head - tail;
    for (int i = 0; i < std::min(shown, wanted); ++i)
        cb->setItemText(head + i, Q(w->items[size_t(head + i)].text));
    // Each removal happens at the same index because the rows after it shift down.
    for (int i = shown; i > wanted; --i)
        cb->removeItem(head + wanted);
    for (int i = shown; i < wanted; ++i)
        cb->insertItem(head + i, Q(w->items[size_t(head + i)].text));
    // Icons are synced for every row once the texts line up. Plain combos pass no images, which
    // clears any icon.
    for (int i = 0; i < n; ++i)
        SyncItemIcon(cb, i, icons, w->items[size_t(i)].image);
    // The icon size follows the first image, so every image is assumed to share that size.
    if (icons && !icons->empty())
        cb->setIconSize((*icons)[0].size());
    cb->setCurrentIndex(w->curSel);
    // The edit field is rewritten only when it differs from the Window's text.
    if (cb->isEditable() && cb->lineEdit() && U(cb->lineEdit()->text()) != w->text)
        cb->lineEdit()->setText(Q(w->text));
}

// Records a user's pick and sends CBN_SELENDOK, then CBN_SELCHANGE. The window is looked up again
// between the two because the first handler may destroy it.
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

// The fields an extended item names by its mask.
static void SetItemFields(Item& item, const COMBOBOXEXITEMA& it)
{
    // Only the fields named in the mask are copied, and text only when its pointer is non-null.
    if ((it.mask & CBEIF_TEXT) && it.pszText)
        item.text = it.pszText;
    if (it.mask & CBEIF_IMAGE)
        item.image = it.iImage;
    if (it.mask & CBEIF_LPARAM)
        item.data = it.lParam;
}

static LRESULT ComboProc(HWND h, Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    LRESULT result = 0;
    // Item-list messages shared with other list controls are handled first, sorted when CBS_SORT
    // is set.
    if (ItemListMessage(w, msg, wp, lp, (w->style & CBS_SORT) != 0, result))
        return result;
    int n = int(w->items.size());
    auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < n; };
    switch (msg)
    {
    // An out-of-range index clears the selection and returns CB_ERR, leaving the text as it was.
    case CB_SETCURSEL:
        w->curSel = valid(wp) ? int(wp) : -1;
        if (w->curSel >= 0)
            Change([&] { w->text = w->items[size_t(w->curSel)].text; });
        SyncWidget(w);
        return valid(wp) ? w->curSel : CB_ERR;
    case CB_SELECTSTRING:
    {
        // When no item is found, the selection stays and the negative index is returned.
        int i = FindItem(w->items, int(wp), reinterpret_cast<LPCSTR>(lp), false);
        if (i >= 0)
        {
            w->curSel = i;
            Change([&] { w->text = w->items[size_t(i)].text; });
            SyncWidget(w);
        }
        return i;
    }
    // The drop-down is not modelled: showing reports success, it never reports as dropped, and the
    // text limit is accepted without effect.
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
        // Returns the previous image list, as the message requires.
        return LRESULT(old);
    }
    case CBEM_GETIMAGELIST:
        return LRESULT(w->imageList);
    case CBEM_INSERTITEMA:
    {
        auto* it = reinterpret_cast<const COMBOBOXEXITEMA*>(lp);
        if (!it)
            return -1;
        // A negative index or one past the end appends. A selection at or after the insert point
        // moves down one; for example, selection 2 with an insert at 1 becomes 3.
        int idx = it->iItem < 0 || it->iItem > n ? n : int(it->iItem);
        Item item;
        SetItemFields(item, *it);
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
        // A negative iItem means the current selection.
        int idx = it ? (it->iItem < 0 ? w->curSel : int(it->iItem)) : -1;
        if (!it || idx < 0 || idx >= n)
            return FALSE;
        Item& item = w->items[size_t(idx)];
        if (msg == CBEM_SETITEMA)
        {
            SetItemFields(item, *it);
            SyncWidget(w);
        }
        else
        {
            if ((it->mask & CBEIF_TEXT) && it->pszText && it->cchTextMax > 0)
            {
                // Text is cut to cchTextMax - 1 bytes and terminated, so with cchTextMax 4 the
                // text "hello" comes back as "hel". The image and lParam fields are filled
                // whatever the mask says.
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
        // A non-editable combo's text is refreshed from its selected item before the default
        // handler answers.
        if (!ComboEditable(w))
            Change(
                [&] {
                    w->text =
                        w->curSel >= 0 && w->curSel < n ? w->items[size_t(w->curSel)].text : std::string();
                });
        return DefWindowProcA(h, msg, wp, lp);
    case WM_SETTEXT:
        if (!ComboEditable(w))
        {
            // A non-editable combo accepts only text matching an item, and selects that item;
            // otherwise it returns CB_ERR.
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

static QWidget* MakeCombo(Window* w, QWidget* parent)
{
    HWND h = w->h;
    auto* cb = new W<QComboBox>(h, parent);
    cb->setEditable(ComboEditable(w));
    // One visible row per 16 units of drop height, at least 3; a drop height of 100 shows 6 rows.
    cb->setMaxVisibleItems(std::max(3, w->dropHeight / 16));
    // Only the activated signal, which is sent when the user picks an item, is routed to
    // ComboUserSelected.
    QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb,
                     [h](int index)
                     {
                         if (Window* w = Find(h))
                         {
                             Busy bz(h);
                             ComboUserSelected(w, index);
                         }
                     });
    // The line edit exists only for editable combos. User edits update the text, then send
    // CBN_EDITUPDATE and CBN_EDITCHANGE, with the window looked up again between the two.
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

extern const ControlClass kComboBoxClass = {SXH_CLASS_COMBOBOX, Kind::ComboBox, &ControlProc<&ComboProc>,
                                            &MakeCombo, &SyncCombo};
// Plain and extended combos share one procedure, factory and sync function; only the Kind decides
// whether item images are shown.
extern const ControlClass kComboBoxExClass = {SXH_CLASS_COMBOBOXEX, Kind::ComboBoxEx,
                                              &ControlProc<&ComboProc>, &MakeCombo, &SyncCombo};
} // namespace sxh
