// One opened Still Image device; every call goes through the access object's worker thread.
#pragma once

#include <mutex>

#include "tagSTIREQUEST.h"

class CStiThread;

class CStiDevice
{
public:
    enum
    {
        SENSE_SIZE = 64
    };

    CStiDevice(IStiDevice* device, CStiThread* thread);
    CStiDevice(const CStiDevice&) = delete;
    CStiDevice& operator=(const CStiDevice&) = delete;

    LONG AddRef();
    // At zero the device is released on the worker and, when that succeeds, this object freed.
    HRESULT Release();

    HRESULT LockDevice(DWORD ms);
    HRESULT UnLockDevice();
    HRESULT Escape(DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD actual);

    HRESULT GetState(DWORD* state);
    HRESULT SetState(DWORD state);
    HRESULT GetVendorValue(DWORD* value);
    HRESULT SetVendorValue(DWORD value);
    HRESULT GetVendorBlock(BYTE* block);

    HRESULT ExecuteNoData(const BYTE* cdb, int length);
    HRESULT Write(const BYTE* cdb, int length, const void* data, int size);
    HRESULT Read(const BYTE* cdb, int length, void* data, int size);
    int GetSense(BYTE* out, int size);

private:
    ~CStiDevice() = default;
    HRESULT Request(int type, DWORD_PTR a0 = 0, DWORD_PTR a1 = 0, DWORD_PTR a2 = 0, DWORD_PTR a3 = 0,
                    DWORD_PTR a4 = 0, DWORD_PTR a5 = 0);
    HRESULT ReadDword(DWORD code, DWORD* value);
    HRESULT WriteDword(DWORD code, DWORD value);

    volatile LONG m_cRef = 1;
    IStiDevice* m_pDevice;
    CStiThread* m_pThread;
    BYTE m_sense[SENSE_SIZE] = {};
    // The sense buffer is filled by each command and read by GetSense, one at a time; a command and
    // the reading of its own sense are kept together by the transport's lock.
    std::recursive_mutex m_commandLock;
};
