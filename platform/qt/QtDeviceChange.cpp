// WM_DEVICECHANGE from the device-notification stand-in: the registered windows get the arrival or
// removal, every top-level window DBT_DEVNODES_CHANGED, each on the UI thread. An event reported by
// another thread is queued with its own copy of the data, so that thread never waits for a UI
// thread that may itself be waiting for it.
#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <memory>
#include <vector>

#include "DeviceNotify.h"
#include "QtInternal.h"
#include "SxhUiHooks.h"

namespace
{
void Deliver(HANDLE recipient, WPARAM event, const DEV_BROADCAST_HDR* data)
{
    if (recipient)
    {
        // A queued event may reach a window that has gone meanwhile.
        if (::IsWindow(HWND(recipient)))
            ::SendMessageA(HWND(recipient), WM_DEVICECHANGE, event, LPARAM(data));
        return;
    }
    for (HWND h : SxhTopLevelWindows())
        ::SendMessageA(h, WM_DEVICECHANGE, event, LPARAM(data));
}

void Sink(HANDLE recipient, WPARAM event, const DEV_BROADCAST_HDR* data)
{
    if (SxhIsUiThread())
    {
        Deliver(recipient, event, data);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto copy = std::make_shared<std::vector<BYTE>>();
    if (data)
    {
        const BYTE* p = reinterpret_cast<const BYTE*>(data);
        copy->assign(p, p + std::max<size_t>(data->dbch_size, sizeof(DEV_BROADCAST_HDR)));
    }
    QMetaObject::invokeMethod(
        app,
        [recipient, event, copy] {
            Deliver(recipient, event,
                    copy->empty() ? nullptr : reinterpret_cast<const DEV_BROADCAST_HDR*>(copy->data()));
        },
        Qt::QueuedConnection);
}
} // namespace

namespace sxh
{
void InstallDeviceChangeSink() { SxhSetDeviceChangeSink(&Sink); }
} // namespace sxh
