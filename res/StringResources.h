// The program's string table, behind CString::LoadString.
#pragma once

#include "WinTypes.h"

// NULL for an id without a string.
LPCSTR SxhFindStringResource(UINT nID);
