// CWinThread and AfxBeginThread: a worker thread on platform/win's threads.
// An auto-delete thread object deletes itself when its function returns; a handle
// duplicated from m_hThread before that stays valid, since handles are reference counted.
#pragma once

#include "CCmdTarget.h"
#include "WinThread.h"

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWnd;

class CWinThread : public CCmdTarget
{
public:
    // The object of a thread that already runs (the application's main thread).
    CWinThread();
    // The object of a worker that CreateThread starts.
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;
    // Closes m_hThread; the thread itself goes on when it still runs.
    ~CWinThread() override;

    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
    // The previous suspend count, or (DWORD)-1 on failure.
    DWORD ResumeThread();
    int GetThreadPriority() const { return m_nPriority; }
    // Linux runs every worker at the normal priority; the value is kept for the caller.
    BOOL SetThreadPriority(int nPriority);
    // Deletes the object when m_bAutoDelete is set.
    virtual void Delete();
    // m_pMainWnd, else the window active in the calling thread (none in a thread without
    // windows). The window layer defines it.
    CWnd* GetMainWnd();

    operator HANDLE() const { return m_hThread; }

    CWnd* m_pMainWnd;
    HANDLE m_hThread;
    DWORD m_nThreadID;
    BOOL m_bAutoDelete;

private:
    static DWORD WINAPI Start(LPVOID pThread);

    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;
    int m_nPriority;
};

// Starts pfnThreadProc(pParam) on a new thread; CREATE_SUSPENDED waits for ResumeThread.
// NULL when no thread can be made.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
