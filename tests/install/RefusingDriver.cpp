// A button-launch driver that refuses to hand the scanner over: a program that takes the Windows 2000
// path and finds it says "Close GlideDeskPilot and tray again." instead of opening its main dialog.
extern "C" int DriverToFlintkey(const char*, int)
{
    return 1;
}
