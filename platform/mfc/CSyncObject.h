// CSyncObject: the common face of the class library's locks.
#pragma once

#include "CObject.h"

class CSyncObject : public CObject
{
public:
    explicit CSyncObject(LPCSTR pstrName = NULL) { (void)pstrName; }
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    virtual BOOL Lock(DWORD dwTimeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
};
