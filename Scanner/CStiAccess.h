// The process-wide Still Image object, reference counted, with the worker thread it owns.
#pragma once

#include <memory>

#include "tagSTIREQUEST.h"

class CStiDevice;
class CStiThread;

class CStiAccess
{
public:
    CStiAccess(const CStiAccess&) = delete;
    CStiAccess& operator=(const CStiAccess&) = delete;

    // Drops a reference; at zero the instance is released on the worker and, when that succeeds, the
    // thread stopped and this object freed. 0 while references remain.
    HRESULT Release();
    // The caller frees the list with LocalFree.
    HRESULT GetDeviceList(DWORD* count, STI_DEVICE_INFORMATIONW** list);
    HRESULT CreateDevice(LPWSTR internalName, CStiDevice** out);

private:
    friend HRESULT GetStiAccess(HINSTANCE module, CStiAccess** out);
    friend struct std::default_delete<CStiAccess>;
    CStiAccess();
    ~CStiAccess();

    LONG m_cRef = 0;
    IStillImageW* m_pSti = NULL;
    std::unique_ptr<CStiThread> m_pThread;
};

// The first call makes the object, starts its thread and creates the instance; every successful call
// adds a reference.
HRESULT GetStiAccess(HINSTANCE module, CStiAccess** out);
