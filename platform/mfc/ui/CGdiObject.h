// CGdiObject and its kinds: the objects that a CDC draws with. The object owns its handle and
// deletes it; SelectObject hands back the previous object as a temporary wrapper.
#pragma once

#include "CObject.h"
#include "WinGdi.h"

class CGdiObject : public CObject
{
public:
    CGdiObject() : m_hObject(NULL) {}
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    ~CGdiObject() override { DeleteObject(); }

    // The object that owns h, or a temporary one of h's kind.
    static CGdiObject* FromHandle(HGDIOBJ h);
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int nIndex);
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    int GetObject(int nCount, LPVOID lpObject) const
    {
        return ::GetObjectA(HANDLE(m_hObject), nCount, lpObject);
    }

    HGDIOBJ m_hObject;
};
