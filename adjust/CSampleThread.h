// The worker of a live sampling dialog and its hand-over event: started suspended with its handle
// duplicated, stopped by a flag and the event and then joined, so no worker outlives its dialog.
#pragma once

#include <atomic>

#include "AfxWin.h"

class CSampleThread
{
public:
    CSampleThread();
    ~CSampleThread();
    CSampleThread(const CSampleThread&) = delete;
    CSampleThread& operator=(const CSampleThread&) = delete;

    // FALSE when a worker is already there (running or ended but not yet joined) or none can start.
    BOOL Start(AFX_THREADPROC pfnProc, LPVOID pParam);
    // Joins the worker and closes its handle and the event; nothing when none was started.
    void Stop();
    BOOL IsStarted() const { return m_hThread != NULL; }
    // Started and not yet ended.
    BOOL IsRunning() const;
    BOOL IsStopping() const { return m_bStop.load(); }
    // The UI side hands a reading back.
    void Signal();
    // The worker side: waits until the reading is taken; FALSE once the stop flag is set. The wait
    // never holds a lock of the dialog, so the UI can always take the reading.
    BOOL WaitTaken();

private:
    HANDLE m_hThread;
    HANDLE m_hEvent;
    std::atomic<bool> m_bStop;
};
