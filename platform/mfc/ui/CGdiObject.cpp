/*
 * Maps GDI handles to wrapper objects in two tables under one mutex. Attach records an owning
 * object in g_permanent, Detach removes it, and DeleteObject detaches and then deletes the handle.
 * FromHandle returns the owning object, or else a temporary wrapper of the handle's kind, kept in
 * g_temporary, that never deletes the handle.
 */
#include "CGdiObject.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "CBitmap.h"
#include "CBrush.h"
#include "CDC.h"
#include "CFont.h"
#include "CPen.h"
#include "CWnd.h"

namespace
{
std::mutex g_mutex;
std::unordered_map<HGDIOBJ, CGdiObject*> g_permanent;

struct TempDeleter
{
    void operator()(CGdiObject* o) const
    {
        // Clearing the handle first keeps the destructor's DeleteObject from freeing it.
        o->m_hObject = NULL; // a temporary object never owns its handle
        delete o;
    }
};
// Keyed by kind too, so a handle value that comes back for another kind gets its own object.
std::map<std::pair<HGDIOBJ, DWORD>, std::unique_ptr<CGdiObject, TempDeleter>> g_temporary;
} // namespace

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
    if (!h)
        return NULL;
    std::lock_guard<std::mutex> l(g_mutex);
    auto p = g_permanent.find(h);
    if (p != g_permanent.end())
        return p->second;
    // The kind picks the wrapper class, so, for example, a font handle gets a CFont.
    DWORD type = GetObjectType(h);
    auto key = std::make_pair(h, type);
    auto t = g_temporary.find(key);
    if (t != g_temporary.end())
        return t->second.get();
    CGdiObject* o;
    switch (type)
    {
    case OBJ_PEN:
        o = new CPen;
        break;
    case OBJ_BRUSH:
        o = new CBrush;
        break;
    case OBJ_FONT:
        o = new CFont;
        break;
    case OBJ_BITMAP:
        o = new CBitmap;
        break;
    default:
        o = new CGdiObject;
        break;
    }
    o->m_hObject = h;
    // The table keeps the temporary object, so the same handle and kind give back the same
    // pointer.
    g_temporary[key].reset(o);
    return o;
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // Any handle held before is freed first, so an object holds one handle at a time.
    DeleteObject();
    if (!hObject)
        return FALSE;
    m_hObject = hObject;
    std::lock_guard<std::mutex> l(g_mutex);
    g_permanent[hObject] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    if (h)
    {
        std::lock_guard<std::mutex> l(g_mutex);
        auto it = g_permanent.find(h);
        // The entry is removed only when it names this object, so another object's registration of
        // the same handle stays.
        if (it != g_permanent.end() && it->second == this)
            g_permanent.erase(it);
    }
    m_hObject = NULL;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detaching first means the table no longer maps a handle once it is freed.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    return Attach(::GetStockObject(nIndex));
}
