// The simulated scanner's default clock: the platform's one clock, in logical ms.
#pragma once

#include "WinTypes.h"

ULONGLONG SimPlatformNow();
