/*
 * Lets a bare HDC met in a drawing call be handed back as a CDC, through two maps under one mutex.
 * Attach makes an object the permanent owner of its handle and drops any temporary wrapper of that
 * handle. FromHandle returns the permanent owner if there is one, else a temporary CDC made on
 * first request and kept in the map. TempDeleter clears a temporary's handles before deleting it,
 * so its destructor deletes no DC. Detach removes an owner's entry, after which the destructor,
 * DeleteDC and CreateCompatibleDC delete the DC.
 */
#include "CDC.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "CWnd.h"

namespace
{
std::mutex g_mutex;
std::unordered_map<HDC, CDC*> g_permanent;
struct TempDeleter
{
    void operator()(CDC* d) const
    {
        d->m_hDC = d->m_hAttribDC = NULL;
        delete d;
    }
};
// Temporary wrappers live until their handle is attached to an owner or the map itself is
// destroyed.
std::unordered_map<HDC, std::unique_ptr<CDC, TempDeleter>> g_temporary;
} // namespace

CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC)
{
    // A null handle yields NULL and makes no wrapper.
    if (!hDC)
        return NULL;
    std::lock_guard<std::mutex> l(g_mutex);
    auto p = g_permanent.find(hDC);
    if (p != g_permanent.end())
        return p->second;
    auto& t = g_temporary[hDC];
    if (!t)
        t.reset(new CDC);
    t->m_hDC = t->m_hAttribDC = hDC;
    return t.get();
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC)
        return FALSE;
    m_hDC = m_hAttribDC = hDC;
    std::lock_guard<std::mutex> l(g_mutex);
    // A second Attach of the same handle makes the newer object its owner.
    g_permanent[hDC] = this;
    g_temporary.erase(hDC);
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (h)
    {
        std::lock_guard<std::mutex> l(g_mutex);
        auto it = g_permanent.find(h);
        // The entry is removed only when this object is the recorded owner, so detaching an older
        // object keeps a newer owner's entry.
        if (it != g_permanent.end() && it->second == this)
            g_permanent.erase(it);
    }
    m_hDC = m_hAttribDC = NULL;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    // An owned DC is deleted before the new one replaces it.
    if (m_hDC)
        DeleteDC();
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : NULL));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

CPen* CDC::SelectObject(CPen* pPen)
{
    // The pen that was selected before comes back through FromHandle, as its permanent object or a
    // temporary wrapper; a null pPen selects nothing.
    return pPen ? CPen::FromHandle(HPEN(::SelectObject(m_hDC, pPen->m_hObject))) : NULL;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return pBrush ? CBrush::FromHandle(HBRUSH(::SelectObject(m_hDC, pBrush->m_hObject))) : NULL;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return pFont ? CFont::FromHandle(HFONT(::SelectObject(m_hDC, pFont->m_hObject))) : NULL;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return pBitmap ? CBitmap::FromHandle(HBITMAP(::SelectObject(m_hDC, pBitmap->m_hObject))) : NULL;
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    return pObject ? CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject)) : NULL;
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return CBitmap::FromHandle(HBITMAP(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPoint CDC::MoveTo(int x, int y)
{
    // The previous position comes back, e.g. MoveTo(5, 5) after drawing to (10, 20) returns (10,
    // 20).
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    // A brush is made and deleted on every call, so nothing stays selected in the DC.
    HBRUSH b = ::CreateSolidBrush(clr);
    ::FillRect(m_hDC, lpRect, b);
    ::DeleteObject(HGDIOBJ(b));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // cx and cy are width and height: (10, 20, 30, 40) fills the rect from (10, 20) to (40, 60).
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const
{
    SIZE s{0, 0};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &s);
    return CSize(s);
}
