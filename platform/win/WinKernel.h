// Kernel objects and the one handle table of the platform (internal to platform/win).
#pragma once

#include "WinTypes.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace sxh
{

class KernelObject
{
public:
    virtual ~KernelObject() = default;

    // The wait protocol, called under SyncMutex(). Objects that are not waitable make a wait fail.
    virtual bool IsWaitable() const { return false; }
    virtual bool IsSignalledFor(DWORD /*threadId*/) const { return false; }
    // Takes what must be taken outside the process (a named mutex's lock file); false: not now.
    virtual bool Prepare(DWORD /*threadId*/) { return true; }
    virtual void Unprepare() {}
    // Consumes the signal (auto-reset event, mutex ownership); true when the object was abandoned.
    virtual bool Acquire(DWORD /*threadId*/) { return false; }
    // True while a wait on it must poll (its state can change in another process).
    virtual bool NeedsPolling() const { return false; }
};

// Handle values are 32-bit and never 0 or -1, so they fit the 32-bit fields of fixed layouts.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// One lock and one condition for every waitable state, so a wait on several objects sees them together.
std::mutex& SyncMutex();
std::condition_variable& SyncCondition();

// On the UI thread: sleeps for d while serving the calls carried to it (true); elsewhere false at once.
bool SleepServingUi(std::chrono::steady_clock::duration d);

// What a thread leaves behind when it ends: abandoned mutexes, its message queue.
void SyncThreadCleanup();
void QueueThreadCleanup();

// Pseudo handles of GetCurrentProcess and GetCurrentThread.
inline HANDLE CurrentProcessPseudoHandle() { return (HANDLE)(intptr_t)-1; }
inline HANDLE CurrentThreadPseudoHandle() { return (HANDLE)(intptr_t)-2; }

// The current thread's object (made on demand for threads this layer did not start).
std::shared_ptr<KernelObject> CurrentThreadObject();

} // namespace sxh
