// Threads, kernel objects, waits, critical sections and interlocked operations.
//
// Every HANDLE is a 32-bit value of the platform's handle table; kernel objects are reference counted
// (DuplicateHandle adds a reference, CloseHandle drops one). Threads run on std::thread, detached at once
// with their object kept alive by the thread itself until its function returns, so a handle may be closed
// at any time. Threads still running when the process exits end with it, as on Windows; the platform's
// own tables are never destroyed, so such a thread never touches a destroyed table.
#pragma once

#include "WinTypes.h"
#include "WinFile.h"

#include <functional>

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u
#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64u

#define SYNCHRONIZE 0x00100000u
#define EVENT_ALL_ACCESS 0x001F0003u
#define MUTEX_ALL_ACCESS 0x001F0001u

#define THREAD_PRIORITY_NORMAL 0
#define ERROR_NOT_OWNER 288L
#define ERROR_INVALID_THREAD_ID 1444L

// A created-suspended thread does not run its function before ResumeThread. Its handle is signalled when
// the function returns.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned(__stdcall* start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr);
DWORD ResumeThread(HANDLE hThread); // the previous suspend count; (DWORD)-1 for no thread
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// A thread cannot be killed safely under POSIX: this only marks it ended (its exit code is dwExitCode and
// its handle is signalled at once); the function itself runs on until it returns and is then forgotten.
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
DWORD GetCurrentThreadId(); // the kernel thread id
DWORD GetCurrentProcessId();
HANDLE GetCurrentThread();  // pseudo handle; DuplicateHandle turns it into a real one
HANDLE GetCurrentProcess(); // pseudo handle
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);

// Names of events are ignored (events are never shared between processes here).
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName);
// Tests: the next count events cannot be made (ERROR_NOT_ENOUGH_MEMORY), as when handles run out.
void SxhFailEventCreationForTest(int count);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// A named mutex is per user: the same name in one process is one object; between processes it is a pair of
// lock files "sxh480-mutex-<name>.*" in $XDG_RUNTIME_DIR (or the temp folder). ERROR_ALREADY_EXISTS when
// the name was open already, in this process or another; initial ownership is then not taken.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);

// Time-outs go through the one clock (SxhScaledMs). A mutex whose owner thread ended without releasing it
// is given to the next waiter with WAIT_ABANDONED.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// Scaled by the one clock; Sleep(0) yields.
void Sleep(DWORD dwMilliseconds);

// Re-entrant on the owning thread.
struct CRITICAL_SECTION
{
    void* Impl;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
typedef CRITICAL_SECTION* PCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Full barriers, as on Windows.
inline LONG InterlockedExchange(volatile LONG* Target, LONG Value)
{
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedIncrement(volatile LONG* Addend)
{
    return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(volatile LONG* Addend)
{
    return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(volatile LONG* Addend, LONG Value)
{
    return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(volatile LONG* Destination, LONG Exchange, LONG Comparand)
{
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comparand;
}
inline void* InterlockedExchangePointer(void* volatile* Target, void* Value)
{
    return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* Destination, void* Exchange, void* Comparand)
{
    __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comparand;
}

// ---- Calls carried to the UI thread ----
// A thread that needs the UI thread (a window change, a sent message, a message box) queues a call for
// it. The UI thread runs the queue from its event loop and from every wait of this layer
// (WaitForSingleObject, WaitForMultipleObjects, Sleep, critical sections), so a UI thread waiting for a
// worker never deadlocks against that worker's window call.
// serve is called by the UI thread's waits with no lock held; it runs the queue (SxhServeCarriedCalls)
// and whatever else must go on while the UI thread waits, and returns TRUE while the wait must look
// again soon (it then waits in short slices). wake tells the event loop that calls are queued.
void SxhSetUiWaitServer(DWORD uiThreadId, BOOL (*serve)(), void (*wake)());
// Queues fn for the UI thread (runs it at once on the UI thread). FALSE when no UI thread is set.
BOOL SxhCarryToUiThread(std::function<void()> fn);
// On the UI thread: runs the queued calls, oldest first; TRUE when one ran.
BOOL SxhServeCarriedCalls();
// Enters a lock by tryLock; on the UI thread the carried calls are served while it waits, elsewhere
// lock() blocks as usual.
void SxhLockServingUi(const std::function<bool()>& tryLock, const std::function<void()>& lock);
