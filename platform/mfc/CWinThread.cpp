/*
 * Wraps a platform thread. CreateThread starts Start with the object itself as its argument. Start
 * runs the stored function and then calls Delete, which frees auto-delete objects. AfxBeginThread
 * builds an auto-delete object and resumes it only after recording its priority.
 */
#include "CWinThread.h"

CWinThread::CWinThread()
    : m_pMainWnd(NULL), m_hThread(NULL), m_nThreadID(0), m_bAutoDelete(TRUE), m_pfnThreadProc(nullptr),
      m_pThreadParams(nullptr), m_nPriority(THREAD_PRIORITY_NORMAL)
{
}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) : CWinThread()
{
    m_pfnThreadProc = pfnThreadProc;
    m_pThreadParams = pParam;
}

CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
}

DWORD WINAPI CWinThread::Start(LPVOID pThread)
{
    CWinThread* self = static_cast<CWinThread*>(pThread);
    // A thread without a function ends with code 0. After Delete an auto-delete object is gone, so
    // the code is kept in a local.
    UINT code = self->m_pfnThreadProc ? self->m_pfnThreadProc(self->m_pThreadParams) : 0;
    self->Delete();
    return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (m_hThread)
        return FALSE;
    // Always created suspended, so m_hThread is set before an auto-delete thread can end.
    DWORD id = 0;
    HANDLE h = ::CreateThread(lpSecurityAttrs, nStackSize, &CWinThread::Start, this, dwCreateFlags | CREATE_SUSPENDED, &id);
    if (!h)
        return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(h);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    m_nPriority = nPriority;
    return TRUE;
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc)
        return NULL;
    CWinThread* thread = new CWinThread(pfnThreadProc, pParam);
    // Passed suspended so that this function, not CreateThread, resumes the thread. A failed
    // create never ran, so the object is deleted here.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs))
    {
        delete thread;
        return NULL;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}
