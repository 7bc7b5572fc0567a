// The one worker thread that carries every Still Image call, in its own apartment.
#pragma once

#include "tagSTIREQUEST.h"

class CStiDevice;

class CStiThread
{
public:
    // The longest call a device can hold the worker in is a 60 s lock; Stop waits a little longer.
    static const DWORD STOP_WAIT_MS = 65000;

    CStiThread();
    CStiThread(const CStiThread&) = delete;
    CStiThread& operator=(const CStiThread&) = delete;
    ~CStiThread();

    BOOL Start();
    void Stop();
    HRESULT Call(tagSTIREQUEST* request);

    // One command block through escape 1, on the calling thread; a failure fetches the sense into
    // sense (14 bytes) by REQUEST SENSE and answers E_FAIL.
    static HRESULT SendCdb(CStiDevice* device, const BYTE* cdb, int cdbLength, void* data, int dataLength,
                           BYTE* sense, BOOL write);
    // TRUE for the buffered escape forms: IsWow64Process of "kernel32" says so.
    static BOOL UseBufferedForm();

    IStillImageW* GetStillImage() const { return m_pSti; }
    DWORD GetThreadId() const { return m_dwThreadId; }
    BOOL IsRunning() const { return m_hThread != NULL; }

private:
    static unsigned __stdcall ThreadProc(void* param);
    void Run(HANDLE startEvent);
    void Dispatch(tagSTIPOST* post);
    HRESULT Execute(tagSTIREQUEST& r);

    HMODULE m_hSti = NULL;
    HANDLE m_hThread = NULL;
    DWORD m_dwThreadId = 0;
    IStillImageW* m_pSti = NULL;
};
