// Who besides its owner may change a file: the one question of POSIX permissions that Win32's own
// security calls would answer, asked of an open file so it cannot be swapped between check and read.
#pragma once

#include "WinTypes.h"

// fstat(2) of the open file: TRUE when its group or other users have write permission, and when it
// cannot be looked at (a handle that is not a file, a failed fstat; with ERROR_INVALID_HANDLE);
// FALSE otherwise.
BOOL SxhIsFileWritableByOthers(HANDLE hFile);
