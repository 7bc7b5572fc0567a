/*
 * Emulates Win32 events and mutexes on POSIX, with named mutexes shared between processes through
 * flock'd lock files in a per-user folder. All object state is guarded by sxh::SyncMutex(), and
 * every change that may release a waiter notifies sxh::SyncCondition(). A wait takes an object in
 * three steps under that lock: IsSignalledFor, then Prepare (for a named mutex, the cross-process
 * file lock), then Acquire. The registered UI thread runs its serve callback and the calls carried
 * to it while it waits, sleeps or locks, with the sync lock released meanwhile. Each thread
 * records the mutexes it takes, and they are abandoned when it ends.
 */
#include "WinThread.h"

#include "WinFile.h"
#include "WinKernel.h"
#include "WinModule.h"
#include "WinTime.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace
{

class EventObject : public sxh::KernelObject
{
public:
    bool manualReset;
    bool signalled;

    EventObject(bool manual, bool initial) : manualReset(manual), signalled(initial) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override { return signalled; }
    // Clears an auto-reset event, so one SetEvent releases a single waiter; a manual-reset event
    // stays signalled until ResetEvent. It returns false because an event is never abandoned.
    bool Acquire(DWORD) override
    {
        if (!manualReset)
            signalled = false;
        return false;
    }
};

class MutexObject;
void NoteOwned(const std::shared_ptr<MutexObject>& mutex);

// Two lock files per name: every process that has the name open holds a shared lock on the first (so the
// name "exists" while one does), the owner an exclusive lock on the second.
struct NamedMutexFiles
{
    int existFd = -1;
    int ownFd = -1;
    // True while this process holds the exclusive lock on ownFd, whichever of its threads owns the
    // mutex.
    bool ownLocked = false;

    // Closing a descriptor drops its flock, so ownership and this process's share of the name end
    // with the object.
    ~NamedMutexFiles()
    {
        if (ownFd >= 0)
            close(ownFd);
        if (existFd >= 0)
            close(existFd);
    }
};

class MutexObject : public sxh::KernelObject, public std::enable_shared_from_this<MutexObject>
{
public:
    // Guarded by sxh::SyncMutex().
    DWORD owner = 0;
    // owner 0 means unowned; recursion counts the owner's acquisitions; abandoned is reported
    // once, to the next acquirer.
    DWORD recursion = 0;
    bool abandoned = false;
    std::string name;
    std::unique_ptr<NamedMutexFiles> files;

    ~MutexObject() override;

    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD threadId) const override { return owner == 0 || owner == threadId; }
    // A release by another process unlocks a file and never notifies SyncCondition, so waits on
    // named mutexes must poll.
    bool NeedsPolling() const override { return files != nullptr; }

    // Takes the owner file lock without blocking and returns false while another process holds it.
    // An unnamed mutex, the current owner, or a process already holding the lock needs nothing
    // more.
    bool Prepare(DWORD threadId) override
    {
        if (!files || owner == threadId || files->ownLocked)
            return true;
        if (flock(files->ownFd, LOCK_EX | LOCK_NB) != 0)
            return false;
        files->ownLocked = true;
        return true;
    }

    // Undoes a Prepare that no Acquire followed (owner is still 0), so a failed wait-all does not
    // keep another process out.
    void Unprepare() override
    {
        if (files && owner == 0 && files->ownLocked)
        {
            flock(files->ownFd, LOCK_UN);
            files->ownLocked = false;
        }
    }

    // A new owner starts at recursion 0 and is added to its thread's list. Taking it twice gives
    // recursion 2, which needs two ReleaseMutex calls. The result is whether the last owner
    // abandoned it; the flag is cleared here.
    bool Acquire(DWORD threadId) override
    {
        const bool wasAbandoned = abandoned;
        abandoned = false;
        if (owner != threadId)
        {
            owner = threadId;
            recursion = 0;
            NoteOwned(shared_from_this());
        }
        ++recursion;
        return wasAbandoned;
    }

    // Under sxh::SyncMutex().
    void Free()
    {
        owner = 0;
        recursion = 0;
        if (files && files->ownLocked)
        {
            flock(files->ownFd, LOCK_UN);
            files->ownLocked = false;
        }
        // Wakes waiters in this process only; other processes notice the unlocked file by polling.
        sxh::SyncCondition().notify_all();
    }
};

// Named mutexes of this process by name; an entry lives as long as a handle to it.
std::map<std::string, std::weak_ptr<MutexObject>>& NamedMutexes()
{
    // Never freed, so it outlives static destruction and mutex destructors running at exit can
    // still use it.
    static auto* names = new std::map<std::string, std::weak_ptr<MutexObject>>;
    return *names;
}

MutexObject::~MutexObject()
{
    if (!name.empty())
    {
        std::lock_guard<std::mutex> guard(sxh::SyncMutex());
        auto& names = NamedMutexes();
        auto it = names.find(name);
        // Erases only an expired entry: once this object died, a live entry belongs to a newer
        // mutex of the same name.
        if (it != names.end() && it->second.expired())
            names.erase(it);
    }
}

// The mutexes a thread owns, abandoned when it ends.
struct OwnedMutexes
{
    std::vector<std::weak_ptr<MutexObject>> list;

    void AbandonAll()
    {
        // Declared before the guard, so these references are dropped after the lock is released; a
        // last reference dying inside would run ~MutexObject, which takes SyncMutex again.
        std::vector<std::shared_ptr<MutexObject>> owned;
        std::lock_guard<std::mutex> guard(sxh::SyncMutex());
        const DWORD self = GetCurrentThreadId();
        for (auto& weak : list)
        {
            auto mutex = weak.lock();
            if (mutex && mutex->owner == self)
            {
                mutex->abandoned = true;
                mutex->Free();
                owned.push_back(std::move(mutex)); // released after the lock
            }
        }
        list.clear();
    }

    ~OwnedMutexes() { AbandonAll(); }
};

// Its destructor abandons whatever the thread still owns when it exits.
thread_local OwnedMutexes t_owned;

void NoteOwned(const std::shared_ptr<MutexObject>& mutex)
{
    // Called under SyncMutex from Acquire. Expired entries are pruned so the list does not grow; a
    // mutex taken again after release may appear twice, which AbandonAll's owner check makes
    // harmless.
    auto& list = t_owned.list;
    list.erase(std::remove_if(list.begin(), list.end(), [](const std::weak_ptr<MutexObject>& w) { return w.expired(); }),
               list.end());
    list.push_back(mutex);
}

std::string RuntimeFolder()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    // XDG_RUNTIME_DIR counts only if it is absolute, an existing directory and owned by this user;
    // otherwise the temp path is used.
    if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
        return std::string(runtime) + "/";
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof(temp), temp);
    // A result of zero, or one that does not fit the buffer, gives an empty folder, and
    // OpenNamedMutexFiles then fails.
    if (n == 0 || n >= sizeof(temp))
        return std::string();
    return std::string(temp, n);
}

std::string FileSafeName(const std::string& name)
{
    std::string safe;
    for (unsigned char c : name)
        safe += (isalnum(c) || c == '-' || c == '_' || c == '.') ? char(c) : '_';
    return safe;
}

// Opens the lock files of a name; existed tells whether another process had the name open.
std::unique_ptr<NamedMutexFiles> OpenNamedMutexFiles(const std::string& name, bool& existed)
{
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return nullptr;
    const std::string base = folder + "sxh480-mutex-" + FileSafeName(name);
    auto files = std::make_unique<NamedMutexFiles>();
    files->existFd = open((base + ".name").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    files->ownFd = open((base + ".owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (files->existFd < 0 || files->ownFd < 0)
    {
        // Any descriptor that did open is closed by ~NamedMutexFiles when files goes out of scope.
        SetLastError(SxhWin32ErrorFromErrno(errno));
        return nullptr;
    }
    // The non-blocking exclusive lock succeeds only when no other process holds the shared lock,
    // that is, when none has the name open; either way the process keeps a shared lock.
    if (flock(files->existFd, LOCK_EX | LOCK_NB) == 0)
    {
        existed = false;
        flock(files->existFd, LOCK_SH);
    }
    else
    {
        existed = true;
        flock(files->existFd, LOCK_SH);
    }
    return files;
}

} // namespace

namespace sxh
{
// Lets a thread give up its mutexes before its thread_local objects are destroyed.
void SyncThreadCleanup()
{
    t_owned.AbandonAll();
}
} // namespace sxh

namespace
{
// Guarded by sxh::SyncMutex(), so a wait sees a queued call and its objects' states together.
struct UiWaitServer
{
    // threadId 0 means no UI thread. serve returns non-FALSE while it has more to do; wake nudges
    // the UI thread's own loop; calls holds the functions carried to it.
    DWORD threadId = 0;
    BOOL (*serve)() = nullptr;
    void (*wake)() = nullptr;
    std::deque<std::function<void()>> calls;
};

UiWaitServer& Ui()
{
    static auto* ui = new UiWaitServer;
    return *ui;
}

// On the UI thread, with the sync lock held: runs what waits for the UI thread, the lock released
// meanwhile. True while the caller must look again soon.
bool ServeWhileWaiting(std::unique_lock<std::mutex>& lock, DWORD self, bool* served)
{
    UiWaitServer& ui = Ui();
    *served = false;
    // Only the registered UI thread with a serve callback serves. The lock is released around
    // serve so that it can take the sync lock itself, for instance in SxhServeCarriedCalls.
    if (self != ui.threadId || !ui.serve)
        return false;
    auto serve = ui.serve;
    lock.unlock();
    const bool again = serve() != FALSE;
    lock.lock();
    *served = true;
    return again;
}

bool UiCallsQueued(DWORD self)
{
    // The caller must hold the sync lock.
    return self == Ui().threadId && !Ui().calls.empty();
}

bool IsUiThread(DWORD self)
{
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    return self == Ui().threadId;
}
} // namespace

// Registering thread 0 makes SxhCarryToUiThread refuse every call.
void SxhSetUiWaitServer(DWORD uiThreadId, BOOL (*serve)(), void (*wake)())
{
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    Ui().threadId = uiThreadId;
    Ui().serve = serve;
    Ui().wake = wake;
}

BOOL SxhCarryToUiThread(std::function<void()> fn)
{
    void (*wake)() = nullptr;
    {
        std::lock_guard<std::mutex> guard(sxh::SyncMutex());
        // With no UI thread, fn is dropped and the call fails.
        if (!Ui().threadId)
            return FALSE;
        Ui().calls.push_back(std::move(fn));
        wake = Ui().wake;
        // The notify reaches a UI thread waiting in this file; wake, called after the lock is
        // released, reaches one waiting elsewhere.
        sxh::SyncCondition().notify_all();
    }
    if (wake)
        wake();
    return TRUE;
}

namespace sxh
{
bool SleepServingUi(std::chrono::steady_clock::duration d)
{
    const DWORD self = GetCurrentThreadId();
    // Other threads get false at once and must sleep by themselves.
    if (!IsUiThread(self))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + d;
    std::unique_lock<std::mutex> sync(SyncMutex());
    for (;;)
    {
        bool served = false;
        const bool again = ServeWhileWaiting(sync, self, &served);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return true;
        if (UiCallsQueued(self))
            continue;
        auto until = deadline;
        // When serve has more to do, the sleep is cut to 5 ms; for a 20 ms sleep with serve always
        // returning TRUE, it serves about every 5 ms until the deadline.
        if (again && until - now > std::chrono::milliseconds(5))
            until = now + std::chrono::milliseconds(5);
        SyncCondition().wait_until(sync, until);
    }
}
} // namespace sxh

BOOL SxhServeCarriedCalls()
{
    BOOL ran = FALSE;
    const DWORD self = GetCurrentThreadId();
    for (;;)
    {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> guard(sxh::SyncMutex());
            // Each call is taken under the lock but run outside it, so it may carry further calls
            // or wait; on any other thread this returns FALSE.
            if (self != Ui().threadId || Ui().calls.empty())
                return ran;
            call = std::move(Ui().calls.front());
            Ui().calls.pop_front();
        }
        call();
        ran = TRUE;
    }
}

void SxhLockServingUi(const std::function<bool()>& tryLock, const std::function<void()>& lock)
{
    const DWORD self = GetCurrentThreadId();
    if (!IsUiThread(self))
    {
        // Threads other than the UI thread simply block; the UI thread keeps serving while
        // tryLock, called with the sync lock held, fails.
        lock();
        return;
    }
    std::unique_lock<std::mutex> sync(sxh::SyncMutex());
    while (!tryLock())
    {
        // A lock's release is not announced: look again every millisecond, at once after a call.
        bool served = false;
        ServeWhileWaiting(sync, self, &served);
        if (!UiCallsQueued(self))
            sxh::SyncCondition().wait_for(sync, std::chrono::milliseconds(1));
    }
}

// The number of upcoming CreateEventA calls that fail, for tests.
static std::atomic<int> g_failedEventsForTest{0};

void SxhFailEventCreationForTest(int count)
{
    g_failedEventsForTest.store(count > 0 ? count : 0);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES /*lpEventAttributes*/, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR /*lpName*/)
{
    int failing = g_failedEventsForTest.load();
    // Takes one from the counter atomically; failing keeps the value seen before the decrement.
    // With 2 set, the first two calls fail and the third succeeds.
    while (failing > 0 && !g_failedEventsForTest.compare_exchange_weak(failing, failing - 1))
    {
    }
    if (failing > 0)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    SetLastError(ERROR_SUCCESS);
    // lpName is ignored, so every event is unnamed and private to the process.
    return sxh::InsertHandle(std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE));
}

static BOOL SetEventState(HANDLE hEvent, bool state)
{
    auto event = sxh::LookupHandleAs<EventObject>(hEvent);
    if (!event)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    event->signalled = state;
    // Only setting can release a waiter, so only that notifies.
    if (state)
        sxh::SyncCondition().notify_all();
    return TRUE;
}

BOOL SetEvent(HANDLE hEvent)
{
    return SetEventState(hEvent, true);
}

BOOL ResetEvent(HANDLE hEvent)
{
    return SetEventState(hEvent, false);
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES /*lpMutexAttributes*/, BOOL bInitialOwner, LPCSTR lpName)
{
    const DWORD self = GetCurrentThreadId();
    std::shared_ptr<MutexObject> mutex;
    bool existed = false;
    // A NULL or empty name gives an unnamed mutex.
    if (lpName && *lpName)
    {
        const std::string name(lpName);
        {
            std::lock_guard<std::mutex> guard(sxh::SyncMutex());
            auto& names = NamedMutexes();
            auto it = names.find(name);
            if (it != names.end())
                mutex = it->second.lock();
        }
        // Found in this process: the new handle shares the same object.
        if (mutex)
            existed = true;
        else
        {
            auto files = OpenNamedMutexFiles(name, existed);
            if (!files)
                return NULL;
            mutex = std::make_shared<MutexObject>();
            mutex->name = name;
            mutex->files = std::move(files);
            std::lock_guard<std::mutex> guard(sxh::SyncMutex());
            NamedMutexes()[name] = mutex;
        }
    }
    else
        mutex = std::make_shared<MutexObject>();

    // Initial ownership applies only to a new name. If another process holds the owner file,
    // Prepare fails and the handle is returned unowned.
    if (bInitialOwner && !existed)
    {
        std::lock_guard<std::mutex> guard(sxh::SyncMutex());
        if (mutex->IsSignalledFor(self) && mutex->Prepare(self))
            mutex->Acquire(self);
    }
    HANDLE handle = sxh::InsertHandle(mutex);
    // Set after InsertHandle so that it is the last error the caller sees; ERROR_ALREADY_EXISTS
    // covers a name open in this or another process.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto mutex = sxh::LookupHandleAs<MutexObject>(hMutex);
    if (!mutex)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    if (mutex->owner != GetCurrentThreadId())
    {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Only the last matching release frees the mutex, its file lock and its waiters.
    if (--mutex->recursion == 0)
        mutex->Free();
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    // At least one and at most MAXIMUM_WAIT_OBJECTS handles.
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<sxh::KernelObject>> objects(nCount);
    bool polling = false;
    for (DWORD i = 0; i < nCount; ++i)
    {
        // The current thread's pseudo-handle stands for its thread object.
        objects[i] = lpHandles[i] == sxh::CurrentThreadPseudoHandle() ? sxh::CurrentThreadObject()
                                                                        : sxh::LookupHandle(lpHandles[i]);
        if (!objects[i] || !objects[i]->IsWaitable())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        polling = polling || objects[i]->NeedsPolling();
    }

    using Clock = std::chrono::steady_clock;
    const bool forever = dwMilliseconds == INFINITE;
    const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + SxhScaledDuration(dwMilliseconds);
    const auto pollPeriod = std::chrono::milliseconds(5);
    const DWORD self = GetCurrentThreadId();

    std::unique_lock<std::mutex> lock(sxh::SyncMutex());
    for (;;)
    {
        // Wait-any takes the first ready object in array order; if objects 1 and 2 are both
        // signalled, the result is WAIT_OBJECT_0 + 1.
        if (!bWaitAll)
        {
            for (DWORD i = 0; i < nCount; ++i)
            {
                if (objects[i]->IsSignalledFor(self) && objects[i]->Prepare(self))
                    return (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
            }
        }
        else
        {
            // Wait-all checks every object, then prepares all of them, before acquiring any, so
            // nothing is consumed unless all succeed.
            bool all = true;
            for (DWORD i = 0; i < nCount && all; ++i)
                all = objects[i]->IsSignalledFor(self);
            DWORD prepared = 0;
            for (; all && prepared < nCount; ++prepared)
            {
                if (!objects[prepared]->Prepare(self))
                    all = false;
            }
            if (all)
            {
                bool abandoned = false;
                for (DWORD i = 0; i < nCount; ++i)
                    abandoned = objects[i]->Acquire(self) || abandoned;
                return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
            // prepared also counts the object whose Prepare failed, so i + 1 < prepared undoes
            // only those that succeeded; after a failed signal check prepared is 0.
            for (DWORD i = 0; i + 1 < prepared; ++i)
                objects[i]->Unprepare();
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return WAIT_TIMEOUT;
        Clock::time_point until = deadline;
        bool served = false;
        const bool serving = ServeWhileWaiting(lock, self, &served);
        if (served)
        {
            // The lock was let go meanwhile: a state may have changed unseen.
            bool ready = UiCallsQueued(self);
            if (!ready)
            {
                DWORD signalled = 0;
                for (DWORD i = 0; i < nCount; ++i)
                    signalled += objects[i]->IsSignalledFor(self) ? 1 : 0;
                ready = bWaitAll ? signalled == nCount : signalled > 0;
            }
            if (ready)
                continue;
        }
        // Named mutexes, or a serve that asks again, cap the sleep at 5 ms.
        if ((polling || serving) && until - now > pollPeriod)
            until = now + pollPeriod;
        // An INFINITE wait with nothing to poll sleeps until a notify.
        if (until == Clock::time_point::max())
            sxh::SyncCondition().wait(lock);
        else
            sxh::SyncCondition().wait_until(lock, until);
    }
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    // One handle as a wait-any.
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}
