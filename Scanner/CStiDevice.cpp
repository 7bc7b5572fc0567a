/*
 * Wraps one opened Still Image device, packing each call into a request that Request runs on the
 * shared worker thread. The state, vendor value and vendor block helpers choose between two escape
 * layouts by UseBufferedForm. The command methods pass command blocks to CStiThread::SendCdb under
 * m_commandLock, and a failed command leaves its sense in m_sense for GetSense to copy out.
 */
#include "CStiDevice.h"

#include <algorithm>
#include <cstring>

#include "CStiThread.h"

CStiDevice::CStiDevice(IStiDevice* device, CStiThread* thread) : m_pDevice(device), m_pThread(thread) {}

LONG CStiDevice::AddRef()
{
    return InterlockedIncrement(&m_cRef);
}

HRESULT CStiDevice::Release()
{
    // The count starts at 1, so the creator's single Release frees the device.
    if (InterlockedDecrement(&m_cRef) != 0)
        return S_OK;
    HRESULT hr = Request(STIREQ_RELEASE_DEVICE);
    if (SUCCEEDED(hr))
        delete this;
    return hr;
}

HRESULT CStiDevice::Request(int type, DWORD_PTR a0, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4,
                            DWORD_PTR a5)
{
    // The six arguments land in dwArg in order; Escape, for example, puts code, in, inSize, out,
    // outSize and actual in slots 0 to 5.
    tagSTIREQUEST r = {type, m_pDevice, {a0, a1, a2, a3, a4, a5}};
    return m_pThread->Call(&r);
}

HRESULT CStiDevice::LockDevice(DWORD ms)
{
    return Request(STIREQ_LOCK, ms);
}

HRESULT CStiDevice::UnLockDevice()
{
    return Request(STIREQ_UNLOCK);
}

HRESULT CStiDevice::Escape(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD actual)
{
    return Request(STIREQ_ESCAPE, code, reinterpret_cast<DWORD_PTR>(in), inSize,
                   reinterpret_cast<DWORD_PTR>(out), outSize, reinterpret_cast<DWORD_PTR>(actual));
}

HRESULT CStiDevice::ReadDword(DWORD code, DWORD* value)
{
    DWORD actual = 0;
    // In the buffered form the device writes the DWORD into the out buffer; otherwise the value
    // pointer itself travels as the in buffer with size 0.
    if (CStiThread::UseBufferedForm())
        return Escape(code, NULL, 0, value, sizeof(DWORD), &actual);
    return Escape(code, value, 0, NULL, 0, &actual);
}

HRESULT CStiDevice::GetState(DWORD* state)
{
    return ReadDword(STI_ESCAPE_GET_STATE, state);
}

HRESULT CStiDevice::SetState(DWORD state)
{
    DWORD actual = 0;
    if (CStiThread::UseBufferedForm())
        return Escape(STI_ESCAPE_SET_STATE, &state, sizeof state, NULL, 0, &actual);
    // The unbuffered form carries the value itself in the pointer slot, not its address.
    return Escape(STI_ESCAPE_SET_STATE, reinterpret_cast<LPVOID>(uintptr_t(state)), 0, NULL, 0, &actual);
}

HRESULT CStiDevice::GetVendorValue(DWORD* value)
{
    return ReadDword(STI_ESCAPE_GET_VENDOR_VALUE, value);
}

HRESULT CStiDevice::SetVendorValue(DWORD value)
{
    DWORD actual = 0;
    return Escape(STI_ESCAPE_SET_VENDOR_VALUE, &value, CStiThread::UseBufferedForm() ? sizeof value : 0, NULL,
                  0, &actual);
}

HRESULT CStiDevice::GetVendorBlock(BYTE* block)
{
    DWORD actual = 0;
    if (CStiThread::UseBufferedForm())
        return Escape(STI_ESCAPE_GET_VENDOR_BLOCK, NULL, 0, block, STI_VENDOR_BLOCK_SIZE, &actual);
    return Escape(STI_ESCAPE_GET_VENDOR_BLOCK, block, 0, NULL, 0, &actual);
}

HRESULT CStiDevice::ExecuteNoData(const BYTE* cdb, int length)
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    // A failing command rewrites m_sense while this lock is held, so GetSense cannot read a
    // half-written sense.
    return CStiThread::SendCdb(this, cdb, length, NULL, 0, m_sense, FALSE);
}

HRESULT CStiDevice::Write(const BYTE* cdb, int length, const void* data, int size)
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    return CStiThread::SendCdb(this, cdb, length, const_cast<void*>(data), size, m_sense, TRUE);
}

HRESULT CStiDevice::Read(const BYTE* cdb, int length, void* data, int size)
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    return CStiThread::SendCdb(this, cdb, length, data, size, m_sense, FALSE);
}

int CStiDevice::GetSense(BYTE* out, int size)
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    // SendCdb writes 14 bytes of sense; a size of 100 copies all 64 bytes of the buffer, and a
    // negative size copies nothing.
    int n = std::clamp(size, 0, int(SENSE_SIZE));
    std::memcpy(out, m_sense, size_t(n));
    return n;
}
