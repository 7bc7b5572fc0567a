// The item list that combo boxes and list boxes share.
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
// Keeps a window's list of text items and its current selection for combo boxes and list boxes,
// answering the combo box item messages in ItemListMessage. Items are appended, put at a given
// index, or placed by InsertSorted in case-insensitive order. Each insert or delete moves curSel
// so it stays on the same item and then calls SyncWidget. Searches go through FindItem, which
// wraps round from the given start. Indices in wp are checked against the count taken before the
// message changes anything.
int InsertSorted(std::vector<Item>& items, const std::string& text)
{
    // upper_bound with a case-insensitive compare puts a new string after any equal ones: into
    // ["apple", "cherry"], both "APPLE" and "banana" land at index 1.
    auto it = std::upper_bound(items.begin(), items.end(), text,
                               [](const std::string& a, const Item& b)
                               { return strcasecmp(a.c_str(), b.text.c_str()) < 0; });
    int idx = int(it - items.begin());
    items.insert(it, Item{text, 0, -1});
    return idx;
}

int FindItem(const std::vector<Item>& items, int start, LPCSTR s, bool exact)
{
    int n = int(items.size());
    if (n == 0 || !s)
        return -1;
    size_t len = strlen(s);
    // The search starts after start and wraps round to it, as CB_FINDSTRING does.
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k)
    {
        // With n = 3 and start = 1 the order tried is 2, 0, 1, so each item is tried once.
        int i = (from + k) % n;
        const std::string& t = items[size_t(i)].text;
        // Otherwise an item matches when its first len characters equal s ignoring case, so "ab"
        // finds "Abc".
        if (exact ? strcasecmp(t.c_str(), s) == 0 : strncasecmp(t.c_str(), s, len) == 0)
            return i;
    }
    return -1;
}

// The item list that combo boxes and list boxes share, by the combo box's message codes.
bool ItemListMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp, BOOL sorted, LRESULT& result)
{
    int n = int(w->items.size());
    auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < n; };
    // A new item moves the selection with the items after it.
    auto inserted = [&](int idx)
    {
        // idx is never negative, so a curSel of -1 stays -1; curSel 2 with an insert at 1 becomes
        // 3.
        if (w->curSel >= idx)
            ++w->curSel;
        SyncWidget(w);
        result = idx;
        return true;
    };
    switch (msg)
    {
    case CB_ADDSTRING:
    {
        std::string s = lp ? reinterpret_cast<LPCSTR>(lp) : "";
        int idx;
        if (sorted)
            idx = InsertSorted(w->items, s);
        else
        {
            w->items.push_back(Item{s, 0, -1});
            idx = n;
        }
        return inserted(idx);
    }
    case CB_INSERTSTRING:
    {
        // An index below zero or past the end appends: with 3 items, wp = -1 gives 3.
        int idx = int(wp) < 0 || int(wp) > n ? n : int(wp);
        w->items.insert(w->items.begin() + idx, Item{lp ? reinterpret_cast<LPCSTR>(lp) : "", 0, -1});
        return inserted(idx);
    }
    case CB_DELETESTRING:
        if (!valid(wp))
        {
            result = CB_ERR;
            return true;
        }
        w->items.erase(w->items.begin() + int(wp));
        // Deleting the selected item clears the selection; deleting one before it moves curSel
        // down so it keeps the same item.
        if (w->curSel == int(wp))
            w->curSel = -1;
        else if (w->curSel > int(wp))
            --w->curSel;
        SyncWidget(w);
        result = n - 1;
        return true;
    case CB_RESETCONTENT:
        w->items.clear();
        w->curSel = -1;
        SyncWidget(w);
        result = CB_OKAY;
        return true;
    case CB_GETCOUNT:
        result = n;
        return true;
    case CB_GETCURSEL:
        result = w->curSel;
        return true;
    case CB_GETLBTEXT:
        if (!valid(wp))
            result = CB_ERR;
        else
        {
            // The buffer must hold the text and its terminator; the length returned leaves out the
            // terminator.
            if (lp)
                strcpy(reinterpret_cast<LPSTR>(lp), w->items[size_t(wp)].text.c_str());
            result = LRESULT(w->items[size_t(wp)].text.size());
        }
        return true;
    case CB_GETLBTEXTLEN:
        result = valid(wp) ? LRESULT(w->items[size_t(wp)].text.size()) : CB_ERR;
        return true;
    case CB_GETITEMDATA:
        result = valid(wp) ? w->items[size_t(wp)].data : CB_ERR;
        return true;
    case CB_SETITEMDATA:
        if (valid(wp))
            w->items[size_t(wp)].data = lp;
        result = valid(wp) ? CB_OKAY : CB_ERR;
        return true;
    case CB_FINDSTRING:
        result = FindItem(w->items, int(wp), reinterpret_cast<LPCSTR>(lp), false);
        return true;
    case CB_FINDSTRINGEXACT:
        result = FindItem(w->items, int(wp), reinterpret_cast<LPCSTR>(lp), true);
        return true;
    default:
        return false;
    }
}

} // namespace sxh
