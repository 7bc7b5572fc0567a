/*
 * Keeps the registrations and listeners for device-change events and sends each arrival or removal
 * to them. Registrations are stored under increasing ids that serve as the returned handles.
 * SxhBroadcastDeviceChange builds one DEV_BROADCAST_DEVICEINTERFACE_A block for the image class,
 * copies the matching recipients, the sink and the listeners under the one lock, and calls them
 * after releasing it. All shared state sits behind g_lock.
 */
#include "DeviceNotify.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

const GUID GUID_DEVINTERFACE_IMAGE = {
    0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

namespace
{
struct Registration
{
    HANDLE recipient;
    bool allClasses;
    GUID classGuid;
};

std::mutex g_lock;
// Ids start at 1, so no handle returned is null.
uintptr_t g_nextId = 1;
SxhDeviceChangeSink g_sink = nullptr;
int g_nextListener = 1;

// Never destroyed: a device may come or go while the process exits.
struct Tables
{
    std::map<uintptr_t, Registration> registrations;
    std::map<int, std::function<void(WPARAM, const std::string&)>> listeners;
};
Tables& T()
{
    static auto* tables = new Tables;
    return *tables;
}

bool SameGuid(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
} // namespace

HDEVNOTIFY RegisterDeviceNotificationA(HANDLE hRecipient, LPVOID NotificationFilter, DWORD Flags)
{
    auto* hdr = static_cast<const DEV_BROADCAST_HDR*>(NotificationFilter);
    // Only device-interface filters at least as long as the block's head are taken; the class guid
    // is stored even when all classes are asked for.
    if (!hRecipient || !hdr || hdr->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        hdr->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* filter = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(NotificationFilter);
    std::lock_guard<std::mutex> lock(g_lock);
    uintptr_t id = g_nextId++;
    T().registrations[id] =
        Registration{hRecipient, (Flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0, filter->dbcc_classguid};
    return reinterpret_cast<HDEVNOTIFY>(id);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY Handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // A handle that is unknown or already removed fails with ERROR_INVALID_HANDLE.
    if (T().registrations.erase(reinterpret_cast<uintptr_t>(Handle)) == 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void SxhSetDeviceChangeSink(SxhDeviceChangeSink sink)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_sink = sink;
}

int SxhAddDeviceChangeListener(std::function<void(WPARAM, const std::string&)> listener)
{
    std::lock_guard<std::mutex> lock(g_lock);
    int id = g_nextListener++;
    T().listeners[id] = std::move(listener);
    return id;
}

void SxhRemoveDeviceChangeListener(int id)
{
    std::lock_guard<std::mutex> lock(g_lock);
    T().listeners.erase(id);
}

int SxhDeviceNotificationCount()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return int(T().registrations.size());
}

void SxhBroadcastDeviceChange(bool arrival, const std::string& devicePath)
{
    const WPARAM event = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    const size_t head = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    // The path follows the head with its NUL, and dbcc_size counts both: a 40-character path gives
    // head + 41 bytes.
    std::vector<BYTE> block(head + devicePath.size() + 1, 0);
    auto* data = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(block.data());
    data->dbcc_size = DWORD(block.size());
    data->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    data->dbcc_classguid = GUID_DEVINTERFACE_IMAGE;
    std::memcpy(block.data() + head, devicePath.c_str(), devicePath.size() + 1);

    std::vector<HANDLE> recipients;
    SxhDeviceChangeSink sink;
    std::vector<std::function<void(WPARAM, const std::string&)>> listeners;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (auto& [id, r] : T().registrations)
            if (r.allClasses || SameGuid(r.classGuid, GUID_DEVINTERFACE_IMAGE))
                recipients.push_back(r.recipient);
        sink = g_sink;
        for (auto& [id, fn] : T().listeners)
            listeners.push_back(fn);
    }
    // Without a sink, registered recipients receive nothing, not even DBT_DEVNODES_CHANGED;
    // listeners are called either way.
    if (sink)
    {
        for (HANDLE h : recipients)
            sink(h, event, reinterpret_cast<const DEV_BROADCAST_HDR*>(block.data()));
        sink(nullptr, DBT_DEVNODES_CHANGED, nullptr);
    }
    for (auto& fn : listeners)
    {
        fn(event, devicePath);
        fn(DBT_DEVNODES_CHANGED, std::string());
    }
}
