/*
 * Runs one worker thread at a time and passes an auto-reset event between it and the UI. Start
 * launches the thread suspended and keeps a duplicate of its handle, so the join in Stop still
 * works after MFC has deleted the thread object; Stop sets the flag, wakes the worker and waits
 * for it to end.
 */
#include "CSampleThread.h"

CSampleThread::CSampleThread() : m_hThread(NULL), m_hEvent(NULL), m_bStop(false) {}

CSampleThread::~CSampleThread()
{
    Stop();
}

BOOL CSampleThread::Start(AFX_THREADPROC pfnProc, LPVOID pParam)
{
    if (m_hThread)
        return FALSE;
    m_bStop = false;
    // Auto-reset: each Signal releases one WaitTaken and then clears itself.
    m_hEvent = ::CreateEventA(NULL, FALSE, FALSE, NULL);
    if (!m_hEvent)
        return FALSE;
    CWinThread* pThread = AfxBeginThread(pfnProc, pParam, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!pThread)
    {
        ::CloseHandle(m_hEvent);
        m_hEvent = NULL;
        return FALSE;
    }
    HANDLE hThread = NULL;
    if (!::DuplicateHandle(::GetCurrentProcess(), pThread->m_hThread, ::GetCurrentProcess(), &hThread, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
    {
        // Never resumed: the thread object is ours to delete.
        delete pThread;
        ::CloseHandle(m_hEvent);
        m_hEvent = NULL;
        return FALSE;
    }
    m_hThread = hThread;
    // Set only once the handle is duplicated; from here the thread object deletes itself when the
    // thread ends.
    pThread->m_bAutoDelete = TRUE;
    pThread->ResumeThread();
    return TRUE;
}

void CSampleThread::Stop()
{
    if (m_hThread)
    {
        m_bStop = true;
        ::SetEvent(m_hEvent);
        // The worker waits for nothing but the event and its current device command.
        ::WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
        m_hThread = NULL;
    }
    if (m_hEvent)
    {
        ::CloseHandle(m_hEvent);
        m_hEvent = NULL;
    }
}

BOOL CSampleThread::IsRunning() const
{
    return m_hThread && ::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
}

void CSampleThread::Signal()
{
    if (m_hEvent)
        ::SetEvent(m_hEvent);
}

BOOL CSampleThread::WaitTaken()
{
    // The 100 ms timeout lets the stop flag be seen even when no signal comes.
    while (!m_bStop)
        if (::WaitForSingleObject(m_hEvent, 100) == WAIT_OBJECT_0)
            break;
    return !m_bStop;
}
