// CObject: the common root of the framework classes (windows, files, collections, exceptions), so
// that any of them can be held and deleted through one base.
#pragma once

#include "WinTypes.h"

class CObject
{
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Run-time class information is not used by this program; the macros only keep the declarations.
#define DECLARE_DYNAMIC(cls)
#define IMPLEMENT_DYNAMIC(cls, base)
#define DECLARE_DYNCREATE(cls)
#define IMPLEMENT_DYNCREATE(cls, base)
#define DECLARE_SERIAL(cls)
#define IMPLEMENT_SERIAL(cls, base, schema)

#define ASSERT(x) ((void)0)
#define VERIFY(x) ((void)(x))
#define TRACE(...) ((void)0)
