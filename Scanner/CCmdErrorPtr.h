// Holds one owned command error, so a worker's error can wait for the UI thread.
#pragma once

#include "CCmdError.h"

class CCmdErrorPtr
{
public:
    CCmdErrorPtr() = default;
    explicit CCmdErrorPtr(CCmdError* p) : m_p(p) {}
    CCmdErrorPtr(const CCmdErrorPtr&) = delete;
    CCmdErrorPtr& operator=(const CCmdErrorPtr&) = delete;
    ~CCmdErrorPtr() { Free(); }

    CCmdError* Get() const { return m_p; }
    BOOL IsSet() const { return m_p != NULL; }
    // Takes ownership; an error held before is deleted, so none is lost unfreed.
    void Set(CCmdError* p)
    {
        if (p != m_p)
            Free();
        m_p = p;
    }
    void Free()
    {
        delete m_p;
        m_p = NULL;
    }

private:
    CCmdError* m_p = NULL;
};
