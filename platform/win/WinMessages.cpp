/*
 * Keeps one message queue per thread and moves thread messages between threads through it. A
 * thread's first PeekMessageA, GetMessageA or PostQuitMessage creates its queue and files it in a
 * process-wide registry under the thread id. PostThreadMessageA finds the target queue there, then
 * appends under that queue's own lock and wakes any waiter. Readers scan their own queue with Take
 * under the queue lock. Quit is kept as a flag, not a stored message. When the thread ends, or
 * sxh::QueueThreadCleanup runs, the queue leaves the registry. Messages for windows leave through
 * the atomic dispatcher pointer.
 */
#include "WinMessages.h"

#include "WinKernel.h"
#include "WinModule.h"
#include "WinThread.h"
#include "WinTime.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace
{

// Only its owning thread reads the deque; any thread may append to it. quit and quitCode stand for
// one pending WM_QUIT that has not been read yet.
struct ThreadQueue
{
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<MSG> messages;
    bool quit = false;
    int quitCode = 0;
};

struct QueueRegistry
{
    std::mutex lock;
    // Entries are shared_ptr so that a poster which has looked up a queue can still append to it
    // after the owning thread drops it from the map.
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueRegistry& Registry()
{
    // Deliberately never deleted, so QueueOwner destructors that run late in thread or process
    // teardown still find a live registry.
    static auto* registry = new QueueRegistry;
    return *registry;
}

// The calling thread's queue, removed from the registry when the thread ends.
struct QueueOwner
{
    std::shared_ptr<ThreadQueue> queue;
    DWORD threadId = 0;

    void Drop()
    {
        if (!queue)
            return;
        QueueRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.queues.find(threadId);
        // Thread ids can be reused. The entry is erased only if it still holds this owner's queue,
        // so a newer thread's queue under the same id survives.
        if (it != registry.queues.end() && it->second == queue)
            registry.queues.erase(it);
        queue.reset();
    }

    ~QueueOwner() { Drop(); }
};

// Its destructor runs at thread exit and unregisters the queue. Posts to that id then fail with
// ERROR_INVALID_THREAD_ID.
thread_local QueueOwner t_queue;

ThreadQueue& CurrentQueue()
{
    if (!t_queue.queue)
    {
        t_queue.queue = std::make_shared<ThreadQueue>();
        t_queue.threadId = GetCurrentThreadId();
        QueueRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.queues[t_queue.threadId] = t_queue.queue;
    }
    return *t_queue.queue;
}

std::atomic<SxhWindowDispatcher> g_dispatcher{nullptr};

bool Matches(const MSG& msg, HWND hWnd, UINT filterMin, UINT filterMax)
{
    // A filter of (HWND)-1 accepts only thread messages, which have hwnd NULL. A NULL filter
    // accepts every message.
    if (hWnd == (HWND)(intptr_t)-1)
    {
        if (msg.hwnd != NULL)
            return false;
    }
    else if (hWnd != NULL && msg.hwnd != hWnd)
        return false;
    // Both bounds 0 disables the range test. Otherwise the range is inclusive: 0x0100 to 0x0102
    // takes WM_KEYDOWN, WM_KEYUP and WM_CHAR.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Under the queue's lock: takes (or copies) the first matching message, else WM_QUIT when asked for.
bool Take(ThreadQueue& queue, LPMSG out, HWND hWnd, UINT filterMin, UINT filterMax, bool remove)
{
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it)
    {
        if (Matches(*it, hWnd, filterMin, filterMax))
        {
            *out = *it;
            if (remove)
                queue.messages.erase(it);
            return true;
        }
    }
    // Quit is checked only after no stored message matched, and it ignores hWnd and the range. A
    // filtered read therefore still returns WM_QUIT.
    if (queue.quit)
    {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = WPARAM(queue.quitCode);
        out->time = GetTickCount();
        // When peeking without PM_REMOVE the flag stays set, so every such peek reports WM_QUIT
        // again.
        if (remove)
            queue.quit = false;
        return true;
    }
    return false;
}

} // namespace

namespace sxh
{
// Unregisters the calling thread's queue before the thread ends. A later PeekMessageA or
// GetMessageA on the same thread makes a fresh, empty queue.
void QueueThreadCleanup()
{
    t_queue.Drop();
}
} // namespace sxh

BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> queue;
    {
        QueueRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.queues.find(idThread);
        if (it != registry.queues.end())
            queue = it->second;
    }
    // A thread that has never read its queue has none yet, so it cannot receive posts.
    if (!queue)
    {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    MSG msg{};
    msg.message = Msg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    {
        std::lock_guard<std::mutex> guard(queue->lock);
        queue->messages.push_back(msg);
    }
    // Waking after the lock is released lets the woken reader take the lock at once.
    queue->arrived.notify_all();
    return TRUE;
}

BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    // The queue is created even when lpMsg is NULL. A call with no buffer therefore readies the
    // thread for posts.
    ThreadQueue& queue = CurrentQueue();
    if (!lpMsg)
        return FALSE;
    std::lock_guard<std::mutex> guard(queue.lock);
    return Take(queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ThreadQueue& queue = CurrentQueue();
    std::unique_lock<std::mutex> lock(queue.lock);
    // The predicate runs under the lock on each wake-up, including spurious ones. The wait ends
    // only once Take has removed a message or consumed the quit flag.
    queue.arrived.wait(lock, [&] { return Take(queue, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true); });
    // On a NULL lpMsg the function returns -1 through the BOOL type, as the error case above
    // shows.
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

void PostQuitMessage(int nExitCode)
{
    ThreadQueue& queue = CurrentQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    // No notify is needed: only the owning thread reads this queue, and that thread is the one
    // running here. A second call before the read replaces the code.
    queue.quit = true;
    queue.quitCode = nExitCode;
}

BOOL TranslateMessage(const MSG* /*lpMsg*/)
{
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* lpMsg)
{
    // Thread messages have no window, so they are never passed to the dispatcher.
    if (!lpMsg || lpMsg->hwnd == NULL)
        return 0;
    SxhWindowDispatcher dispatcher = g_dispatcher.load();
    return dispatcher ? dispatcher(lpMsg) : 0;
}

void SxhSetWindowDispatcher(SxhWindowDispatcher dispatcher)
{
    g_dispatcher.store(dispatcher);
}
