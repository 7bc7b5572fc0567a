/*
 * Keeps the process-wide table that maps 32-bit handle values to shared kernel objects under one
 * mutex, and builds CloseHandle and DuplicateHandle on it. InsertHandle hands out the next free
 * key, LookupHandle returns a shared reference, and RemoveHandle drops the table's reference, so
 * an object outlives its handle while any caller still holds it.
 */
#include "WinKernel.h"

#include <unordered_map>

namespace sxh
{
namespace
{

struct HandleTable
{
    std::mutex lock;
    std::unordered_map<uint32_t, std::shared_ptr<KernelObject>> objects;
    // Keys start at 0x100 and step by 4, so a handle value is never 0.
    uint32_t next = 0x100;
};

// Never destroyed: detached threads may still close handles while the process exits.
HandleTable& Table()
{
    static HandleTable* table = new HandleTable;
    return *table;
}

bool ToKey(HANDLE handle, uint32_t& key)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Rejects 0 and anything above 0x7FFFFFFF, which includes the pseudo handles -1 and -2 as
    // unsigned values.
    if (value == 0 || value > 0x7FFFFFFFu)
        return false;
    key = static_cast<uint32_t>(value);
    return true;
}

} // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (;;)
    {
        const uint32_t key = table.next;
        // After 0x7FFFFFF0 numbering wraps to 0x100; keys still in use are skipped.
        table.next = (table.next >= 0x7FFFFFF0u) ? 0x100u : table.next + 4u;
        if (table.objects.find(key) == table.objects.end())
        {
            table.objects.emplace(key, std::move(object));
            return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(key));
        }
    }
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    uint32_t key;
    if (!ToKey(handle, key))
        return nullptr;
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(key);
    return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle)
{
    uint32_t key;
    if (!ToKey(handle, key))
        return false;
    // dropped is declared before guard, so it is destroyed after the lock is released and a
    // closing descriptor never runs under it.
    std::shared_ptr<KernelObject> dropped; // released outside the table lock (a file closes in its destructor)
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(key);
    if (it == table.objects.end())
        return false;
    dropped = std::move(it->second);
    table.objects.erase(it);
    return true;
}

std::mutex& SyncMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& SyncCondition()
{
    static std::condition_variable* condition = new std::condition_variable;
    return *condition;
}

} // namespace sxh

#include "WinModule.h"
#include "WinThread.h"

BOOL CloseHandle(HANDLE hObject)
{
    // The pseudo handles are never in the table, so closing them succeeds without effect.
    if (hObject == sxh::CurrentProcessPseudoHandle() || hObject == sxh::CurrentThreadPseudoHandle())
        return TRUE;
    if (!sxh::RemoveHandle(hObject))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     LPHANDLE lpTargetHandle, DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, DWORD dwOptions)
{
    // Only this process exists for the handle table.
    if (hSourceProcessHandle != sxh::CurrentProcessPseudoHandle() ||
        hTargetProcessHandle != sxh::CurrentProcessPseudoHandle() || !lpTargetHandle)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<sxh::KernelObject> object;
    // The thread pseudo handle resolves to the real thread object, so the duplicate names this
    // thread from any other.
    if (hSourceHandle == sxh::CurrentThreadPseudoHandle())
        object = sxh::CurrentThreadObject();
    else
        object = sxh::LookupHandle(hSourceHandle);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpTargetHandle = sxh::InsertHandle(std::move(object));
    // The source is closed only after the new handle holds its own reference to the object.
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        sxh::RemoveHandle(hSourceHandle);
    return TRUE;
}
