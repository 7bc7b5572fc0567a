// Device arrival and removal for RegisterDeviceNotificationA / UnregisterDeviceNotification, the
// exports of the "user32.dll" stand-in (registered with the Still Image stand-in). Events come from the
// Still Image providers. A registered recipient gets WM_DEVICECHANGE through the sink that the window
// layer installs (it must deliver synchronously, as SendMessage does); listeners see every event.
#pragma once

#include <functional>
#include <string>

#include "Windows.h"

// {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}, the interface class of imaging devices.
extern const GUID GUID_DEVINTERFACE_IMAGE;

typedef HDEVNOTIFY (*PFN_RegisterDeviceNotificationA)(HANDLE hRecipient, LPVOID NotificationFilter,
                                                      DWORD Flags);
typedef BOOL (*PFN_UnregisterDeviceNotification)(HDEVNOTIFY Handle);

HDEVNOTIFY RegisterDeviceNotificationA(HANDLE hRecipient, LPVOID NotificationFilter, DWORD Flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY Handle);

// The window layer's delivery of WM_DEVICECHANGE(event, data) to one recipient (NULL removes it).
// DBT_DEVNODES_CHANGED goes to every top-level window: recipient NULL.
typedef void (*SxhDeviceChangeSink)(HANDLE hRecipient, WPARAM event, const DEV_BROADCAST_HDR* data);
void SxhSetDeviceChangeSink(SxhDeviceChangeSink sink);

// Tests and the platform itself: every event with the device path ("" for DBT_DEVNODES_CHANGED).
int SxhAddDeviceChangeListener(std::function<void(WPARAM event, const std::string& path)> listener);
void SxhRemoveDeviceChangeListener(int id);
// The number of live registrations (tests).
int SxhDeviceNotificationCount();

// A device interface came or went: DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE to the registered
// recipients, then DBT_DEVNODES_CHANGED to every window.
void SxhBroadcastDeviceChange(bool arrival, const std::string& devicePath);
