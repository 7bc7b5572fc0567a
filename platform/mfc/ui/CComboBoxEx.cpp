#include "CComboBoxEx.h"

#include <mutex>
#include <unordered_map>

namespace
{
// The lists given to the boxes, so the previous one can be handed back as an object.
std::mutex g_mutex;
std::unordered_map<HIMAGELIST, CImageList*> g_lists;
} // namespace

CImageList* CComboBoxEx::SetImageList(CImageList* pImageList)
{
    HIMAGELIST h = pImageList ? pImageList->m_hImageList : NULL;
    HIMAGELIST old = HIMAGELIST(::SendMessageA(m_hWnd, CBEM_SETIMAGELIST, 0, LPARAM(h)));
    std::lock_guard<std::mutex> l(g_mutex);
    if (h)
        g_lists[h] = pImageList;
    auto it = g_lists.find(old);
    return it == g_lists.end() ? NULL : it->second;
}

CImageList* CComboBoxEx::GetImageList() const
{
    HIMAGELIST h = HIMAGELIST(::SendMessageA(m_hWnd, CBEM_GETIMAGELIST, 0, 0));
    std::lock_guard<std::mutex> l(g_mutex);
    auto it = g_lists.find(h);
    return it == g_lists.end() ? NULL : it->second;
}
