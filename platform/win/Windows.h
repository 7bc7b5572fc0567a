// Every Win32 non-window type, constant and function of the platform.
#pragma once

#include "WinTypes.h"
#include "WinFile.h"
#include "WinProfile.h"
#include "WinRegistry.h"
#include "WinThread.h"
#include "WinMessages.h"
#include "WinTime.h"
#include "WinModule.h"
#include "WinProcess.h"
