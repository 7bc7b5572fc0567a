/*
 * Runs Win32 threads on detached std::thread objects. Each thread's state lives in a
 * reference-counted ThreadObject shared by the running thread, its handle and CreateThread. Every
 * change to that state happens under sxh::SyncMutex and is announced on sxh::SyncCondition, and a
 * thread counts as signalled once finished is set. CreateThread blocks until the new thread has
 * published its id. A suspended thread then waits in RunThread until ResumeThread drops its count
 * to zero or TerminateThread marks it ended. Threads started elsewhere get an object on first use
 * through CurrentThreadObject, and a thread-local destructor marks that object finished when they
 * exit.
 */
#include "WinThread.h"

#include "WinKernel.h"
#include "WinModule.h"
#include "WinTime.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace
{

class ThreadObject : public sxh::KernelObject
{
public:
    // All fields below are guarded by sxh::SyncMutex().
    DWORD threadId = 0;
    // RunThread does not call the thread function while this is above zero.
    DWORD suspendCount = 0;
    DWORD exitCode = STILL_ACTIVE;
    bool finished = false;
    // Set by TerminateThread. It keeps that call's exit code from being overwritten when the
    // function returns later, and it lets a thread that is still suspended skip its function.
    bool terminated = false;

    bool IsWaitable() const override { return true; }
    // The waiting thread is ignored: the object is signalled exactly when finished is set, whoever
    // waits.
    bool IsSignalledFor(DWORD) const override { return finished; }
};

DWORD KernelThreadId()
{
    // Asks the kernel for the calling thread's own id through the gettid system call.
    return DWORD(syscall(SYS_gettid));
}

// Marks a thread that this layer did not start as ended when it goes away.
struct CurrentThread
{
    std::shared_ptr<ThreadObject> object;
    bool started = false; // by CreateThread, which signals the end itself

    // Runs as the thread-local dies at thread exit. Only threads adopted through
    // CurrentThreadObject are signalled here, with exit code 0.
    ~CurrentThread()
    {
        // Mutexes and the queue are cleaned by their own thread-local owners.
        if (!object || started)
            return;
        std::lock_guard<std::mutex> guard(sxh::SyncMutex());
        object->exitCode = 0;
        object->finished = true;
        sxh::SyncCondition().notify_all();
    }
};

// Holds one object per thread and keeps it alive for as long as that thread runs.
thread_local CurrentThread t_current;
// Caches the kernel id, so GetCurrentThreadId makes the system call only once per thread.
thread_local DWORD t_threadId = 0;

void RunThread(std::shared_ptr<ThreadObject> self, LPTHREAD_START_ROUTINE start, LPVOID parameter)
{
    // The object is set before the id is published, so calls the thread makes about itself find
    // this object instead of creating a new one.
    t_current.object = self;
    t_current.started = true;
    bool run;
    {
        std::unique_lock<std::mutex> lock(sxh::SyncMutex());
        // Publishing a nonzero id releases CreateThread, which waits for exactly this.
        self->threadId = GetCurrentThreadId();
        sxh::SyncCondition().notify_all();
        // A suspended thread parks here until ResumeThread or TerminateThread notifies the
        // condition.
        sxh::SyncCondition().wait(lock, [&] { return self->suspendCount == 0 || self->terminated; });
        run = !self->terminated;
    }
    const DWORD code = run ? start(parameter) : 0;
    // Per-thread cleanup runs before finished is set, so a waiter woken by the signal does not
    // race with it.
    sxh::SyncThreadCleanup();
    sxh::QueueThreadCleanup();
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    if (!self->terminated)
        self->exitCode = code;
    self->finished = true;
    sxh::SyncCondition().notify_all();
}

struct BeginThreadArgs
{
    unsigned(__stdcall* start)(void*);
    void* arg;
};

DWORD WINAPI BeginThreadTrampoline(LPVOID parameter)
{
    // Takes ownership of the heap block that _beginthreadex allocated and frees it once the start
    // function returns.
    std::unique_ptr<BeginThreadArgs> args(static_cast<BeginThreadArgs*>(parameter));
    return args->start(args->arg);
}

} // namespace

namespace sxh
{
std::shared_ptr<KernelObject> CurrentThreadObject()
{
    if (!t_current.object)
    {
        auto object = std::make_shared<ThreadObject>();
        object->threadId = GetCurrentThreadId();
        t_current.object = object;
    }
    return t_current.object;
}
} // namespace sxh

HANDLE CreateThread(LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, SIZE_T /*dwStackSize*/,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId)
{
    if (!lpStartAddress)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    auto self = std::make_shared<ThreadObject>();
    // Only CREATE_SUSPENDED is honoured; all other creation flags are ignored.
    self->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    try
    {
        // Detached at once: the thread keeps its object alive until its function returns.
        std::thread(RunThread, self, lpStartAddress, lpParameter).detach();
    }
    catch (const std::system_error&)
    {
        // std::thread reports a failed start as std::system_error, which is mapped to
        // ERROR_NOT_ENOUGH_MEMORY here.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    DWORD threadId;
    {
        std::unique_lock<std::mutex> lock(sxh::SyncMutex());
        // Waits for RunThread to publish the id, so lpThreadId is valid on return, even for a
        // suspended thread.
        sxh::SyncCondition().wait(lock, [&] { return self->threadId != 0; });
        threadId = self->threadId;
    }
    if (lpThreadId)
        *lpThreadId = threadId;
    return sxh::InsertHandle(self);
}

uintptr_t _beginthreadex(void* /*security*/, unsigned /*stack_size*/, unsigned(__stdcall* start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr)
{
    if (!start_address)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto* args = new BeginThreadArgs{start_address, arglist};
    DWORD threadId = 0;
    // Only the suspend bit of initflag is passed on. The trampoline adapts the start function,
    // which returns unsigned, to the DWORD routine CreateThread expects.
    HANDLE handle = CreateThread(NULL, 0, BeginThreadTrampoline, args, initflag & CREATE_SUSPENDED, &threadId);
    if (!handle)
    {
        // No thread took the block, so it is freed here.
        delete args;
        return 0;
    }
    if (thrdaddr)
        *thrdaddr = threadId;
    return reinterpret_cast<uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE hThread)
{
    // The current-thread pseudo handle is not resolved; it is passed to the lookup as NULL.
    auto self = sxh::LookupHandleAs<ThreadObject>(hThread == sxh::CurrentThreadPseudoHandle()
                                                      ? NULL : hThread);
    if (!self)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    const DWORD previous = self->suspendCount;
    // The count never goes below zero. The condition is notified only on the step to zero, which
    // is what lets RunThread call the function.
    if (previous > 0 && --self->suspendCount == 0)
        sxh::SyncCondition().notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    std::shared_ptr<ThreadObject> self;
    // For the pseudo handle the calling thread's own object is used, created on first use.
    // GetExitCodeThread(GetCurrentThread()) therefore reports STILL_ACTIVE.
    if (hThread == sxh::CurrentThreadPseudoHandle())
        self = std::static_pointer_cast<ThreadObject>(sxh::CurrentThreadObject());
    else
        self = sxh::LookupHandleAs<ThreadObject>(hThread);
    if (!self || !lpExitCode)
    {
        SetLastError(self ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    *lpExitCode = self->finished ? self->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode)
{
    auto self = sxh::LookupHandleAs<ThreadObject>(hThread);
    if (!self)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    // A thread that has already finished keeps its real exit code, and the call still succeeds.
    if (!self->finished)
    {
        self->terminated = true;
        self->exitCode = dwExitCode;
        self->finished = true;
        sxh::SyncCondition().notify_all();
    }
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = KernelThreadId();
    return t_threadId;
}

DWORD GetCurrentProcessId()
{
    return DWORD(getpid());
}

HANDLE GetCurrentThread()
{
    return sxh::CurrentThreadPseudoHandle();
}

HANDLE GetCurrentProcess()
{
    return sxh::CurrentProcessPseudoHandle();
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0)
    {
        std::this_thread::yield();
        return;
    }
    if (dwMilliseconds == INFINITE)
    {
        // Never returns. It sleeps in 24-hour slices and falls back to a plain sleep for any slice
        // where SleepServingUi returns false.
        for (;;)
            if (!sxh::SleepServingUi(std::chrono::hours(24)))
                std::this_thread::sleep_for(std::chrono::hours(24));
    }
    // Other durations are scaled by the clock in microseconds, so a short sleep is never rounded
    // down to zero.
    const auto d = SxhScaledDuration(dwMilliseconds);
    if (!sxh::SleepServingUi(d))
        std::this_thread::sleep_for(d);
}

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // The mutex lives on the heap behind Impl until DeleteCriticalSection frees it and clears the
    // pointer.
    lpCriticalSection->Impl = new std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD /*dwSpinCount*/)
{
    InitializeCriticalSection(lpCriticalSection);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    auto* m = static_cast<std::recursive_mutex*>(lpCriticalSection->Impl);
    // An uncontended entry takes the lock at once; only a contended one goes through
    // SxhLockServingUi.
    if (!m->try_lock())
        SxhLockServingUi([m] { return m->try_lock(); }, [m] { m->lock(); });
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // Serves no carried calls and returns FALSE at once when another thread holds the section.
    return static_cast<std::recursive_mutex*>(lpCriticalSection->Impl)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    static_cast<std::recursive_mutex*>(lpCriticalSection->Impl)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    delete static_cast<std::recursive_mutex*>(lpCriticalSection->Impl);
    lpCriticalSection->Impl = nullptr;
}
