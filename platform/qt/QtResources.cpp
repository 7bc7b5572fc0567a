// Menus, accelerators, system colours and metrics.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <cstring>
#include <mutex>
#include <set>

#include "QtInternal.h"

namespace sxh
{
namespace
{
// Keeps menus and accelerator tables behind plain handles and answers system colour and metric
// queries. An HMENU is a Menu pointer; g_menus, guarded by g_menuMutex, lists the live menus, so M
// accepts only a listed handle and each menu function returns its failure value for others. Menu
// functions run inside OnUi. GetSystemMenu creates a top-level window's system menu on demand, and
// ShowSystemMenu shows it, posting WM_SYSCOMMAND for the chosen item. An accelerator handle points
// to a constant resource table that TranslateAcceleratorA scans.
std::mutex g_menuMutex;
std::set<Menu*> g_menus;

Menu* M(HMENU h)
{
    std::lock_guard<std::mutex> l(g_menuMutex);
    auto* m = reinterpret_cast<Menu*>(h);
    return g_menus.count(m) ? m : nullptr;
}
} // namespace

void ShowSystemMenu(Window* w, const QPoint& globalPos)
{
    QMenu menu;
    HWND h = w->h;
    for (const MenuItem& it : w->sysMenu->items)
    {
        if (it.flags & MF_SEPARATOR)
        {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(Q(it.text));
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        UINT_PTR id = it.id;
        // Choosing an item posts WM_SYSCOMMAND with its id, leaving the action to the window's
        // procedure.
        QObject::connect(a, &QAction::triggered, [h, id] { PostMessageA(h, WM_SYSCOMMAND, WPARAM(id), 0); });
    }
    menu.exec(globalPos);
}
} // namespace sxh

using namespace sxh;

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert)
{
    return OnUi(
        [&]() -> HMENU
        {
            Window* w = Find(hWnd);
            // Child windows have no system menu.
            if (!w || w->parent)
                return NULL;
            if (bRevert || !w->sysMenu)
            {
                // The old menu leaves g_menus before make_unique replaces and frees it, so M never
                // hands out the freed pointer.
                if (w->sysMenu)
                {
                    std::lock_guard<std::mutex> l(g_menuMutex);
                    g_menus.erase(w->sysMenu.get());
                }
                w->sysMenu = std::make_unique<Menu>();
                // A new system menu holds a single Close item with id SC_CLOSE.
                w->sysMenu->items.push_back({MF_STRING, SC_CLOSE, "&Close"});
                std::lock_guard<std::mutex> l(g_menuMutex);
                g_menus.insert(w->sysMenu.get());
            }
            // With bRevert the menu is reset to its default and NULL is returned.
            return bRevert ? NULL : reinterpret_cast<HMENU>(w->sysMenu.get());
        });
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR id, LPCSTR text)
{
    return OnUi(
        [&]() -> BOOL
        {
            Menu* m = M(hMenu);
            if (!m)
                return FALSE;
            // Separators and null text are stored with empty text.
            m->items.push_back({uFlags, id, (uFlags & MF_SEPARATOR) || !text ? "" : text});
            return TRUE;
        });
}

int GetMenuItemCount(HMENU hMenu)
{
    return OnUi(
        [&]() -> int
        {
            Menu* m = M(hMenu);
            return m ? int(m->items.size()) : -1;
        });
}

UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    return OnUi(
        [&]() -> UINT
        {
            Menu* m = M(hMenu);
            if (!m || nPos < 0 || nPos >= int(m->items.size()))
                return UINT(-1);
            return UINT(m->items[size_t(nPos)].id);
        });
}

int GetMenuStringA(HMENU hMenu, UINT item, LPSTR s, int cchMax, UINT flags)
{
    return OnUi(
        [&]() -> int
        {
            Menu* m = M(hMenu);
            // The buffer is emptied first, so it holds an empty string on every failure.
            if (s && cchMax > 0)
                s[0] = 0;
            if (!m)
                return 0;
            for (size_t i = 0; i < m->items.size(); ++i)
            {
                // MF_BYPOSITION treats item as an index; otherwise the first item with that id is
                // used.
                bool hit = (flags & MF_BYPOSITION) ? i == item : m->items[i].id == item;
                if (!hit)
                    continue;
                const std::string& t = m->items[i].text;
                if (s && cchMax > 0)
                {
                    // Text is cut to cchMax - 1 characters and the copied count returned; without
                    // a buffer the full length is returned.
                    size_t n = std::min(t.size(), size_t(cchMax - 1));
                    memcpy(s, t.data(), n);
                    s[n] = 0;
                    return int(n);
                }
                return int(t.size());
            }
            return 0;
        });
}

HACCEL LoadAcceleratorsA(HINSTANCE, LPCSTR name)
{
    // An integer resource name is used as is, "#7" gives 7, and any other name gives id 0.
    WORD id =
        IS_INTRESOURCE(name) ? WORD(uintptr_t(name)) : WORD(atoi(name && name[0] == '#' ? name + 1 : "0"));
    // The table is constant data of the resources: the handle is the table itself.
    return reinterpret_cast<HACCEL>(const_cast<SXH_ACCELRES*>(SxhFindAcceleratorResource(id)));
}

int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG msg)
{
    auto* t = reinterpret_cast<const SXH_ACCELRES*>(hAccTable);
    if (!t || !msg || !hWnd || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return 0;
    Qt::KeyboardModifiers mods = OnUi([] { return QGuiApplication::keyboardModifiers(); });
    for (int i = 0; i < t->count; ++i)
    {
        const ACCEL& a = t->entries[i];
        // Only virtual-key entries are matched, against the key code in wParam.
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam)
            continue;
        // Shift, Ctrl and Alt must match exactly: an entry without FSHIFT does not fire while
        // Shift is held.
        if (bool(a.fVirt & FSHIFT) != bool(mods & Qt::ShiftModifier) ||
            bool(a.fVirt & FCONTROL) != bool(mods & Qt::ControlModifier) ||
            bool(a.fVirt & FALT) != bool(mods & Qt::AltModifier))
            continue;
        // The first match sends WM_COMMAND with high word 1, which marks a command from an
        // accelerator.
        SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

BOOL DestroyAcceleratorTable(HACCEL)
{
    // The handle points at constant resource data, so nothing is freed.
    return TRUE;
}

DWORD GetSysColor(int nIndex)
{
    return SysColor(nIndex);
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex)
    {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    {
        QSize s = OnUi(
            []() -> QSize
            {
                EnsureApp();
                QScreen* sc = QGuiApplication::primaryScreen();
                // Without a primary screen, 1024 by 768 is reported.
                return sc ? sc->geometry().size() : QSize(1024, 768);
            });
        return nIndex == SM_CXSCREEN ? s.width() : s.height();
    }
    // The remaining metrics are fixed numbers, and unknown indices give 0.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}
