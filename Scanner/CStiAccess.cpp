/*
 * Keeps one process-wide Still Image access object behind a global mutex and a reference count,
 * building it on the first request and tearing it down on the last Release. All Still Image work
 * runs as requests handed to the object's worker thread, which owns the instance, and the devices
 * made here share that thread.
 */
#include "CStiAccess.h"

#include <mutex>

#include "CStiDevice.h"
#include "CStiThread.h"

namespace
{
std::mutex g_accessLock;
CStiAccess* g_pAccess = NULL;
} // namespace

CStiAccess::CStiAccess() : m_pThread(new CStiThread()) {}

CStiAccess::~CStiAccess() = default;

HRESULT GetStiAccess(HINSTANCE module, CStiAccess** out)
{
    std::lock_guard<std::mutex> lock(g_accessLock);
    if (!g_pAccess)
    {
        // If a later step fails, the unique_ptr deletes the half-built object, and its thread's
        // destructor stops the worker.
        std::unique_ptr<CStiAccess> access(new CStiAccess());
        if (!access->m_pThread->Start())
            return E_FAIL;
        tagSTIREQUEST r = {STIREQ_CREATE_INSTANCE, NULL, {reinterpret_cast<DWORD_PTR>(module)}};
        HRESULT hr = access->m_pThread->Call(&r);
        if (FAILED(hr))
            return hr;
        // Read only after Call has returned, when the worker has finished storing the instance.
        access->m_pSti = access->m_pThread->GetStillImage();
        g_pAccess = access.release();
    }
    ++g_pAccess->m_cRef;
    *out = g_pAccess;
    return S_OK;
}

HRESULT CStiAccess::Release()
{
    std::lock_guard<std::mutex> lock(g_accessLock);
    if (--m_cRef > 0)
        return 0;
    // The global lock is still held, so no GetStiAccess can hand out this object while it is being
    // torn down.
    tagSTIREQUEST r = {STIREQ_RELEASE_INSTANCE, NULL, {}};
    HRESULT hr = m_pThread->Call(&r);
    if (SUCCEEDED(hr))
    {
        if (g_pAccess == this)
            g_pAccess = NULL;
        m_pThread->Stop();
        delete this;
    }
    return hr;
}

HRESULT CStiAccess::GetDeviceList(DWORD* count, STI_DEVICE_INFORMATIONW** list)
{
    tagSTIREQUEST r = {STIREQ_GET_DEVICE_LIST,
                       NULL,
                       {0, 0, reinterpret_cast<DWORD_PTR>(count), reinterpret_cast<DWORD_PTR>(list)}};
    return m_pThread->Call(&r);
}

HRESULT CStiAccess::CreateDevice(LPWSTR internalName, CStiDevice** out)
{
    IStiDevice* device = NULL;
    tagSTIREQUEST r = {STIREQ_CREATE_DEVICE,
                       NULL,
                       {reinterpret_cast<DWORD_PTR>(internalName), reinterpret_cast<DWORD_PTR>(&device)}};
    // The device made next keeps a raw pointer to this object's thread, so every device must be
    // released before the last access reference goes.
    HRESULT hr = m_pThread->Call(&r);
    if (FAILED(hr))
        return hr;
    *out = new CStiDevice(device, m_pThread.get());
    return hr;
}
