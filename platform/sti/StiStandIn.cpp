// The "sti.dll" stand-in: the still-image object, its device objects and the driver's escapes.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "DeviceNotify.h"
#include "Sti.h"
#include "StiCdb.h"
#include "StiDevicePort.h"

namespace
{
// Through void (*)() so that the cast to the generic export type is a plain one.
template <class F> FARPROC AsProc(F* f)
{
    // Casting through a plain function pointer type keeps each step a
    // function-pointer-to-function-pointer cast, whatever the signature of f, so every export
    // reaches the module table in one generic form.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// Guards the port list only; the startup hooks run outside it, and the device lock has its own
// mutex.
std::mutex g_portLock;
// The list keeps add order; lookups copy the present entries out under g_portLock and then work on
// the copy.
std::vector<std::shared_ptr<StiDevicePort>>& Ports()
{
    // Never destroyed: a provider may still leave the list while the process exits.
    static auto* ports = new std::vector<std::shared_ptr<StiDevicePort>>;
    return *ports;
}

// Plain arrays, set up before any static object runs: providers add their hooks from theirs.
constexpr int kMaxStartupHooks = 4;
void (*g_startupHooks[kMaxStartupHooks])() = {};
// Number of filled slots in g_startupHooks; StiAddStartupHook drops any hook past
// kMaxStartupHooks.
int g_startupHookCount = 0;
std::once_flag g_startupOnce;

// Runs every registered hook once per process, on whichever of PresentPorts or StiCreateInstanceW
// gets here first; a hook added after that is never called.
void RunStartupHook()
{
    // call_once makes concurrent first callers wait until all hooks have returned, so no caller
    // sees the list before the providers have added their ports.
    std::call_once(g_startupOnce,
                   []
                   {
                       for (int i = 0; i < g_startupHookCount; ++i)
                           g_startupHooks[i]();
                   });
}

std::vector<std::shared_ptr<StiDevicePort>> PresentPorts()
{
    // Must come before g_portLock is taken: a hook that calls StiAddDevicePort takes the same
    // non-recursive mutex and would deadlock.
    RunStartupHook();
    std::lock_guard<std::mutex> lock(g_portLock);
    std::vector<std::shared_ptr<StiDevicePort>> out;
    // Ports on the list that are not present are neither listed nor found by name, but they stay
    // on the list and show up again once IsPresent answers true.
    for (auto& p : Ports())
        if (p->IsPresent())
            out.push_back(p);
    return out;
}

std::mutex g_traceLock;
StiEscapeTrace g_lastCdb;

// With length -1 the first call counts the terminating NUL too, so for "AB" n is 3; all 3 units
// are converted and the string is cut back to 2. A failed conversion (n of 0) gives an empty
// string.
std::u16string Widen(const std::string& s)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::u16string();
    std::u16string w(size_t(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
    w.resize(size_t(n - 1));
    return w;
}

// One LocalAlloc block: the entries, then their strings.
LPVOID BuildInfoBlock(const std::vector<std::shared_ptr<StiDevicePort>>& ports)
{
    std::vector<std::u16string> names;
    size_t chars = 0;
    for (auto& p : ports)
    {
        names.push_back(Widen(p->LocalName()));
        chars += names.back().size() + 1;
    }
    // Entries come first and the strings follow; head is a multiple of the entry size, so the
    // WCHAR text after it stays aligned.
    size_t head = ports.size() * sizeof(STI_DEVICE_INFORMATIONW);
    // chars counts each local name plus its NUL: for names "A" and "BC" it is 5, and the block is
    // two entries plus 12 bytes. The extra WCHAR keeps the size nonzero for an empty list, which
    // then still yields a block to free. LPTR zero-fills it.
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, head + chars * sizeof(WCHAR) + sizeof(WCHAR)));
    if (!block)
        return nullptr;
    auto* info = reinterpret_cast<STI_DEVICE_INFORMATIONW*>(block);
    WCHAR* text = reinterpret_cast<WCHAR*>(block + head);
    for (size_t i = 0; i < ports.size(); ++i)
    {
        info[i].dwSize = sizeof(STI_DEVICE_INFORMATIONW);
        info[i].DeviceType = StiDeviceTypeScanner;
        std::u16string internal = Widen(ports[i]->InternalName());
        // Internal names longer than 127 UTF-16 units are cut so the fixed array keeps room for
        // its NUL.
        size_t n = std::min<size_t>(internal.size(), STI_MAX_INTERNAL_NAME_LENGTH - 1);
        std::copy_n(internal.begin(), n, info[i].szDeviceInternalName);
        info[i].szDeviceInternalName[n] = 0;
        std::copy(names[i].begin(), names[i].end(), text);
        text[names[i].size()] = 0;
        // Local name and description point at the same string inside the block, so one LocalFree
        // releases entries and text together.
        info[i].pszLocalName = text;
        info[i].pszDeviceDescription = text;
        text += names[i].size() + 1;
    }
    return block;
}

// Exact, case-sensitive match on the UTF-16 internal name; the first match wins. A null name, or a
// device that is listed but not present, gives nullptr.
std::shared_ptr<StiDevicePort> FindPresent(LPCWSTR internalName)
{
    if (!internalName)
        return nullptr;
    std::u16string want(internalName);
    for (auto& p : PresentPorts())
        if (Widen(p->InternalName()) == want)
            return p;
    return nullptr;
}

class StiDeviceObject;
// g_lockOwner maps a device's internal name to the device object holding its lock, so all objects
// made for one device contend for one entry; g_lockFreed wakes LockDevice waiters when an entry is
// freed. All three are used under g_lockLock.
std::mutex g_lockLock;
std::condition_variable g_lockFreed;
std::map<std::string, const StiDeviceObject*> g_lockOwner;

class StiDeviceObject final : public IStiDevice
{
public:
    // The name is copied once here, so the lock entry can still be found and freed after the port
    // is gone.
    explicit StiDeviceObject(std::shared_ptr<StiDevicePort> port) : m_port(port), m_name(port->InternalName())
    {
    }

    ULONG AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    // The last Release unlocks first, so an object dropped while locked frees its entry and its
    // port hold; when it held nothing, UnLockDevice just answers STIERR_NOT_LOCKED.
    ULONG Release() override
    {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0)
        {
            UnLockDevice();
            delete this;
        }
        return ULONG(n);
    }

    HRESULT LockDevice(DWORD dwTimeOut) override
    {
        std::unique_lock<std::mutex> lock(g_lockLock);
        // The deadline is fixed once, so waiting on another object and retrying a refused port
        // hold share one time budget.
        auto deadline = std::chrono::steady_clock::now() + SxhScaledDuration(dwTimeOut);
        auto free = [&]
        {
            auto it = g_lockOwner.find(m_name);
            return it == g_lockOwner.end() || it->second == this;
        };
        // Taken once before the loop; if the port has been destroyed, port is null and the lock is
        // granted with no device hold.
        std::shared_ptr<StiDevicePort> port = m_port.lock();
        for (;;)
        {
            if (dwTimeOut == INFINITE)
                g_lockFreed.wait(lock, free);
            else if (!g_lockFreed.wait_until(lock, deadline, free))
                return STIERR_LOCK_TIMEOUT;
            // Held here already, or the device's own hold (another process may have it).
            if (g_lockOwner.count(m_name) || !port || port->Acquire())
                break;
            // Acquire refused (another process holds the device), so the deadline is checked here,
            // since wait_until returns at once while the name is free.
            if (dwTimeOut != INFINITE && std::chrono::steady_clock::now() >= deadline)
                return STIERR_LOCK_TIMEOUT;
            // The mutex is let go for the 5 ms pause so other objects can lock or unlock; the next
            // pass waits again, as another object may have taken the name meanwhile.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lock.lock();
        }
        // A repeated LockDevice by the owner gets here without a second Acquire, so one
        // UnLockDevice gives back exactly one port hold.
        g_lockOwner[m_name] = this;
        return S_OK;
    }

    HRESULT UnLockDevice() override
    {
        std::lock_guard<std::mutex> lock(g_lockLock);
        // Only the owning object may unlock; otherwise nothing changes.
        auto it = g_lockOwner.find(m_name);
        if (it == g_lockOwner.end() || it->second != this)
            return STIERR_NOT_LOCKED;
        g_lockOwner.erase(it);
        if (std::shared_ptr<StiDevicePort> port = m_port.lock())
            port->Release();
        // notify_all, because waiters on different devices share one condition variable and each
        // rechecks its own entry.
        g_lockFreed.notify_all();
        return S_OK;
    }

    HRESULT Escape(STI_RAW_CONTROL_CODE code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                   LPDWORD actual) override
    {
        // As the Still Image service has it: escapes only between LockDevice and UnLockDevice.
        if (!HoldsLock())
            return STIERR_NEEDS_LOCK;
        // The lock check runs first, so an unlocked call gets STIERR_NEEDS_LOCK even for a
        // vanished device.
        std::shared_ptr<StiDevicePort> port = m_port.lock();
        if (!port || !port->IsPresent())
            return STIERR_OFFLINE;
        DWORD got = 0;
        HRESULT hr = Run(*port, code, static_cast<BYTE*>(in), inSize, static_cast<BYTE*>(out), outSize, got);
        // got is set only on success paths, so *actual reads 0 after any failed escape that
        // reached Run.
        if (actual)
            *actual = got;
        return hr;
    }

private:
    ~StiDeviceObject() = default;

    bool HoldsLock() const
    {
        std::lock_guard<std::mutex> lock(g_lockLock);
        auto it = g_lockOwner.find(m_name);
        return it != g_lockOwner.end() && it->second == this;
    }

    static HRESULT Run(StiDevicePort& port, DWORD code, BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                       DWORD& got)
    {
        // The form is chosen by shape alone: no in size and no out buffer. Direct reads write
        // through in, and escape 3 takes the value from the pointer bits themselves: Escape(3,
        // (LPVOID)2, 0, nullptr, 0, ...) sets state 2.
        const bool direct = inSize == 0 && !out;
        DWORD value = 0;
        switch (code)
        {
        case STI_ESCAPE_CDB:
            return direct ? CdbDirect(port, in) : CdbBuffered(port, in, inSize, out, outSize, got);
        case STI_ESCAPE_GET_STATE:
        case STI_ESCAPE_GET_VENDOR_VALUE:
            value = code == STI_ESCAPE_GET_STATE ? port.GetState() : port.GetVendorValue();
            // Buffered reads need at least 4 bytes of out and report 4 in got; direct reads report
            // 0.
            if (direct && in)
                std::memcpy(in, &value, 4);
            else if (out && outSize >= 4)
                std::memcpy(out, &value, 4), got = 4;
            else
                return E_INVALIDARG;
            return S_OK;
        case STI_ESCAPE_SET_STATE:
            if (direct)
                value = DWORD(reinterpret_cast<uintptr_t>(in));
            else if (in && inSize >= 4)
                std::memcpy(&value, in, 4);
            else
                return E_INVALIDARG;
            port.SetState(value);
            return S_OK;
        case STI_ESCAPE_SET_VENDOR_VALUE:
            // Unlike escape 3, the direct form of 0x8000 reads the value from the memory in points
            // at.
            if (!in || (!direct && inSize < 4))
                return E_INVALIDARG;
            std::memcpy(&value, in, 4);
            port.SetVendorValue(value);
            return S_OK;
        case STI_ESCAPE_GET_VENDOR_BLOCK:
        {
            // Filled by the port (zeros in the base class) and copied whole; a buffered caller
            // needs room for all 64 bytes.
            BYTE block[STI_VENDOR_BLOCK_SIZE];
            port.GetVendorBlock(block);
            if (direct && in)
                std::memcpy(in, block, sizeof block);
            else if (out && outSize >= sizeof block)
                std::memcpy(out, block, sizeof block), got = sizeof block;
            else
                return E_INVALIDARG;
            return S_OK;
        }
        case STI_ESCAPE_GET_TRANSFER_LIMIT:
        {
            // limit starts zeroed and at most 59 node bytes are copied, so szNode always ends in
            // NUL; a longer node name is cut.
            if (direct || outSize < sizeof(tagSTILIMIT))
                return E_INVALIDARG;
            tagSTILIMIT limit = {};
            limit.dwMaxTransfer = port.TransferLimit();
            std::string node = port.NodeName();
            std::memcpy(limit.szNode, node.c_str(), std::min(node.size(), sizeof limit.szNode - 1));
            std::memcpy(out, &limit, sizeof limit);
            got = sizeof limit;
            return S_OK;
        }
        default:
            // Any other code answers E_NOTIMPL and leaves the buffers untouched.
            return E_NOTIMPL;
        }
    }

    // Called before the arguments are checked, so tests also see the sizes of calls rejected with
    // E_INVALIDARG.
    static void Trace(DWORD inSize, DWORD outSize, bool direct)
    {
        std::lock_guard<std::mutex> lock(g_traceLock);
        g_lastCdb = StiEscapeTrace{STI_ESCAPE_CDB, inSize, outSize, direct};
    }

    // Status block: DWORD 0 = 1 good, 2 check condition; DWORD 4 = the bytes read.
    static HRESULT Finish(StiDevicePort::Status st, DWORD moved, BYTE* status)
    {
        // As the driver reports them: an error of the escape, the status block left untouched.
        if (st == StiDevicePort::Status::Gone)
            return STIERR_OFFLINE;
        if (st == StiDevicePort::Status::TimedOut)
            return STI_HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT);
        if (st == StiDevicePort::Status::Failed)
            return STI_HRESULT_FROM_WIN32(ERROR_IO_DEVICE);
        // Check becomes status 2 but still reports the bytes moved; the sense itself stays with
        // the device for a following REQUEST SENSE.
        DWORD s = st == StiDevicePort::Status::Good ? STICDB_STATUS_GOOD : 2u;
        std::memcpy(status, &s, 4);
        std::memcpy(status + 4, &moved, 4);
        return S_OK;
    }

    static HRESULT CdbBuffered(StiDevicePort& port, BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                               DWORD& got)
    {
        Trace(inSize, outSize, false);
        // Whatever the direction, in must hold the 28-byte tagSTICDB and out the 68-byte status
        // block.
        if (!in || inSize < sizeof(tagSTICDB) || !out || outSize < STICDB_STATUS_SIZE)
            return E_INVALIDARG;
        tagSTICDB head;
        std::memcpy(&head, in, sizeof head);
        // A CDB length above 10 is cut to 10; shorter ones, 0 included, pass as given.
        int cdbLength = std::min<int>(head.wCdbLength, STICDB_MAX_CDB);
        BYTE* data = nullptr;
        DWORD length = head.dwDataLength;
        if (head.dwDirection == STICDB_DIR_OUT)
        {
            // Write data follows the 24-byte header and must fit in the in block; inSize is at
            // least 28 here, so the subtraction cannot wrap. inSize 536 allows 512 bytes.
            if (length > inSize - STICDB_HEADER_SIZE)
                return E_INVALIDARG;
            data = in + STICDB_HEADER_SIZE;
        }
        else if (head.dwDirection == STICDB_DIR_IN)
        {
            // Read data lands after the status block and a longer request is shortened: outSize
            // 580 with dwDataLength 1024 gives 512.
            length = std::min(length, outSize - STICDB_STATUS_SIZE);
            data = out + STICDB_STATUS_SIZE;
        }
        else
            length = 0;
        // For DIR_NONE or any other direction value, data stays null with length 0, and the
        // direction goes to Execute unchanged.
        DWORD moved = 0;
        StiDevicePort::Status st = port.Execute(head.bCdb, cdbLength, head.dwDirection, data, length, &moved);
        HRESULT hr = Finish(st, moved, out);
        if (SUCCEEDED(hr))
            got = STICDB_STATUS_SIZE + (head.dwDirection == STICDB_DIR_IN ? moved : 0);
        return hr;
    }

    static HRESULT CdbDirect(StiDevicePort& port, BYTE* in)
    {
        Trace(0, 0, true);
        if (!in)
            return E_INVALIDARG;
        tagSTICDBPTR block;
        // Of the pointer fields, only the full-width pData and pStatus are used; dwData32 and
        // dwStatus32 are not read.
        std::memcpy(&block, in, sizeof block);
        BYTE* status = static_cast<BYTE*>(block.pStatus);
        if (!status || (block.dwDataLength && !block.pData))
            return E_INVALIDARG;
        int cdbLength = std::min<int>(block.wCdbLength, STICDB_MAX_CDB);
        DWORD dir = block.dwDirection;
        // With DIR_NONE the given length is not used, so nothing moves.
        DWORD length = dir == STICDB_DIR_NONE ? 0 : block.dwDataLength;
        DWORD moved = 0;
        StiDevicePort::Status st = port.Execute(
            block.bCdb, cdbLength, dir, length ? static_cast<BYTE*>(block.pData) : nullptr, length, &moved);
        // The status goes through pStatus and got stays 0, so the caller's *actual reads 0.
        return Finish(st, moved, status);
    }

    // Starts at 1: the reference handed out by CreateDevice.
    volatile LONG m_refs = 1;
    // Weak, so a device object does not keep a removed port alive; Escape then answers
    // STIERR_OFFLINE.
    std::weak_ptr<StiDevicePort> m_port;
    std::string m_name;
};

class StiStillImage final : public IStillImageW
{
public:
    ULONG AddRef() override { return ULONG(InterlockedIncrement(&m_refs)); }
    ULONG Release() override
    {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0)
            delete this;
        return ULONG(n);
    }

    // Type and flags are ignored: every present port is listed as a scanner. *count is written
    // only when the block was allocated.
    HRESULT GetDeviceList(DWORD, DWORD, DWORD* count, LPVOID* buffer) override
    {
        if (!count || !buffer)
            return E_POINTER;
        std::vector<std::shared_ptr<StiDevicePort>> ports = PresentPorts();
        *buffer = BuildInfoBlock(ports);
        if (!*buffer)
            return E_OUTOFMEMORY;
        *count = DWORD(ports.size());
        return S_OK;
    }

    HRESULT GetDeviceInfo(LPWSTR name, LPVOID* buffer) override
    {
        if (!buffer)
            return E_POINTER;
        std::shared_ptr<StiDevicePort> port = FindPresent(name);
        if (!port)
            return STIERR_NOT_FOUND;
        *buffer = BuildInfoBlock({port});
        return *buffer ? S_OK : E_OUTOFMEMORY;
    }

    // Mode and outer object are ignored; the caller owns the one reference of the new object and
    // must Release it.
    HRESULT CreateDevice(LPWSTR name, DWORD, IStiDevice** device, IUnknown*) override
    {
        if (!device)
            return E_POINTER;
        *device = nullptr;
        std::shared_ptr<StiDevicePort> port = FindPresent(name);
        if (!port)
            return STIERR_NOT_FOUND;
        *device = new StiDeviceObject(port);
        return S_OK;
    }

    HRESULT GetDeviceValue(LPWSTR, LPWSTR, LPDWORD, LPBYTE, LPDWORD) override { return E_NOTIMPL; }
    HRESULT SetDeviceValue(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD) override { return E_NOTIMPL; }
    HRESULT GetSTILaunchInformation(LPWSTR, DWORD*, LPWSTR) override { return E_NOTIMPL; }
    HRESULT RegisterLaunchApplication(LPWSTR, LPWSTR) override { return E_NOTIMPL; }
    HRESULT UnregisterLaunchApplication(LPWSTR) override { return E_NOTIMPL; }
    // Answers success without touching the list.
    HRESULT RefreshDeviceBus(LPWSTR) override { return S_OK; }

private:
    ~StiStillImage() = default;
    volatile LONG m_refs = 1;
};

// Version and instance are ignored; the hooks run here so providers' ports are listed before the
// caller's first GetDeviceList.
HRESULT StiCreateInstanceW(HINSTANCE, DWORD, IStillImageW** sti, IUnknown*)
{
    if (!sti)
        return E_POINTER;
    RunStartupHook();
    *sti = new StiStillImage();
    return S_OK;
}

// Per-thread nesting count of CoInitialize calls.
thread_local int t_apartment = 0;
} // namespace

void StiDevicePort::GetVendorBlock(BYTE* out64)
{
    std::memset(out64, 0, STI_VENDOR_BLOCK_SIZE);
}

void StiAddDevicePort(std::shared_ptr<StiDevicePort> port)
{
    std::lock_guard<std::mutex> lock(g_portLock);
    // A null port or the same pointer again is ignored, so each port is listed at most once.
    if (port && std::find(Ports().begin(), Ports().end(), port) == Ports().end())
        Ports().push_back(std::move(port));
}

void StiRemoveDevicePort(const std::shared_ptr<StiDevicePort>& port)
{
    std::lock_guard<std::mutex> lock(g_portLock);
    // Removes every equal entry; an absent port is a no-op. Device objects made earlier still
    // reach the port while some shared_ptr keeps it alive.
    Ports().erase(std::remove(Ports().begin(), Ports().end(), port), Ports().end());
}

void StiAddStartupHook(void (*hook)())
{
    // Null hooks and hooks past the fourth are dropped silently; no lock is taken here.
    if (hook && g_startupHookCount < kMaxStartupHooks)
        g_startupHooks[g_startupHookCount++] = hook;
}

StiEscapeTrace StiLastCdbEscape()
{
    std::lock_guard<std::mutex> lock(g_traceLock);
    // A copy taken under the trace lock; all fields are zero before the first escape 1.
    return g_lastCdb;
}

void StiRegisterModules()
{
    // Each count argument matches its array: one export for sti.dll, two for user32.dll.
    const SxhModuleExport sti[] = {{"StiCreateInstanceW", AsProc(&StiCreateInstanceW)}};
    SxhRegisterModule("sti.dll", sti, 1);
    const SxhModuleExport user32[] = {
        {"RegisterDeviceNotificationA", AsProc(&RegisterDeviceNotificationA)},
        {"UnregisterDeviceNotification", AsProc(&UnregisterDeviceNotification)}};
    SxhRegisterModule("user32.dll", user32, 2);
}

HRESULT CoInitialize(LPVOID)
{
    // The first call on a thread gives S_OK, nested ones S_FALSE.
    return t_apartment++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Extra calls leave the count at 0 instead of going negative.
    if (t_apartment > 0)
        --t_apartment;
}
