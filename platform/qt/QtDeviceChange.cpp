// Delivers the device-notification stand-in's arrivals and removals as WM_DEVICECHANGE: to each
// registered window at once (SendMessage, so the block it points to is still alive), and
// DBT_DEVNODES_CHANGED to every top-level window.
#include "DeviceNotify.h"
#include "SxhUiHooks.h"
#include "WinUser.h"

namespace
{
void Deliver(HANDLE hRecipient, WPARAM event, const DEV_BROADCAST_HDR* data)
{
    if (hRecipient)
    {
        if (IsWindow(HWND(hRecipient)))
            SendMessageA(HWND(hRecipient), WM_DEVICECHANGE, event, LPARAM(data));
        return;
    }
    for (HWND top : SxhTopLevelWindows())
        SendMessageA(top, WM_DEVICECHANGE, event, 0);
}
} // namespace

namespace sxh
{
void SxhInstallDeviceChangeDelivery() { SxhSetDeviceChangeSink(&Deliver); }
} // namespace sxh
