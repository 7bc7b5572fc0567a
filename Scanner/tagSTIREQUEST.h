// One request to the Still Image worker thread, and the record that carries it there.
#pragma once

// The Still Image stand-in's interface types: its folder is not on this library's include path.
#include "../platform/sti/Sti.h"

enum
{
    STIREQ_CREATE_INSTANCE = 0,
    STIREQ_RELEASE_INSTANCE = 1,
    STIREQ_GET_DEVICE_LIST = 2,
    STIREQ_GET_DEVICE_INFO = 3,
    STIREQ_CREATE_DEVICE = 4,
    STIREQ_GET_DEVICE_VALUE = 5,
    STIREQ_SET_DEVICE_VALUE = 6,
    STIREQ_GET_LAUNCH_INFO = 7,
    STIREQ_REGISTER_LAUNCH = 8,
    STIREQ_UNREGISTER_LAUNCH = 9,
    STIREQ_REFRESH_BUS = 10,
    STIREQ_RELEASE_DEVICE = 11,
    STIREQ_LOCK = 12,
    STIREQ_UNLOCK = 13,
    STIREQ_ESCAPE = 14
};

struct tagSTIREQUEST
{
    int nType;
    IStiDevice* pDevice;
    // Pointer-sized: several arguments are buffer addresses.
    DWORD_PTR dwArg[6];
};

struct tagSTIPOST
{
    tagSTIREQUEST* pRequest;
    HANDLE hEvent;
    HRESULT hr;
};

#define WM_STI_QUIT (WM_APP + 1)
#define WM_STI_REQUEST (WM_APP + 2)
