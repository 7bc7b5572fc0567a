/*
 * Maps menu handles to lasting CMenu objects and reads a menu item's text in two calls: length
 * first, then the text.
 */
#include "CMenu.h"

#include <memory>
#include <mutex>
#include <unordered_map>

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return NULL;
    static std::mutex m;
    static std::unordered_map<HMENU, std::unique_ptr<CMenu>> temps;
    std::lock_guard<std::mutex> l(m);
    auto& p = temps[hMenu];
    if (!p)
        p = std::make_unique<CMenu>();
    p->m_hMenu = hMenu;
    return p.get();
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // With a NULL buffer GetMenuStringA returns the text length without the terminator, so the
    // second call passes n + 1 to leave room for it.
    int n = ::GetMenuStringA(m_hMenu, nIDItem, NULL, 0, nFlags);
    ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBuffer(n), n + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}
