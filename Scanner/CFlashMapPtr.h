// An owning pointer to a flash map.
#pragma once

#include "CFlashMap.h"

// A non-NULL map given to the constructor or to Reset becomes owned and is deleted by Release or
// by destruction.
class CFlashMapPtr
{
public:
    CFlashMapPtr() = default;
    explicit CFlashMapPtr(CFlashMap* map) : m_map(map), m_owns(map != NULL) {}
    CFlashMapPtr(const CFlashMapPtr&) = delete;
    CFlashMapPtr& operator=(const CFlashMapPtr&) = delete;
    virtual ~CFlashMapPtr() { Release(); }

    void Release();
    void Reset(CFlashMap* map);
    // Ownership stays with the holder.
    CFlashMap* Get() const { return m_map; }

private:
    CFlashMap* m_map = NULL;
    BOOL m_owns = FALSE;
};
