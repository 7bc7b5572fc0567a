// Starts a dialog's worker on a state it shares with the dialog, so a worker still inside a device
// command after its dialog has gone touches only that state.
#pragma once

#include <memory>

#include "CWinThread.h"

// The worker receives a heap-held std::shared_ptr<T>* and owns it from then on. Answers FALSE when
// no thread can be made; *phThread is a handle of the dialog's own to wait on.
template <class T>
BOOL StartSharedStateWorker(AFX_THREADPROC proc, const std::shared_ptr<T>& state, HANDLE* phThread)
{
    auto held = std::make_unique<std::shared_ptr<T>>(state);
    CWinThread* thread = AfxBeginThread(proc, held.get(), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return FALSE;
    held.release();
    DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), phThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    thread->m_bAutoDelete = TRUE;
    thread->ResumeThread();
    return TRUE;
}
