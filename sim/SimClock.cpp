/*
 * Gives the platform's 64-bit millisecond tick count as the default time.
 */
#include "SimClock.h"

#include "WinTime.h"

ULONGLONG SimPlatformNow()
{
    return GetTickCount64();
}
