/*
 * Keeps a per-thread Win32 last-error value and turns POSIX errno values into Win32 error codes;
 * the other files of the layer set the value through SetLastError after each failure, and callers
 * read it with GetLastError.
 */
#include "WinFile.h"
#include "WinModule.h"

#include <cerrno>

namespace
{
// thread_local gives each thread its own value, so one thread's failure never overwrites
// another's; a new thread starts at ERROR_SUCCESS.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}

DWORD SxhWin32ErrorFromErrno(int err)
{
    switch (err)
    {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return 206; // ERROR_FILENAME_EXCED_RANGE
    case EBUSY:
    case EAGAIN: return 170;       // ERROR_BUSY
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return 17;         // ERROR_NOT_SAME_DEVICE
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOEXEC: return 193;      // ERROR_BAD_EXE_FORMAT
    case E2BIG: return ERROR_BAD_ARGUMENTS;
    case ESPIPE: return 25;        // ERROR_SEEK
    case EFBIG: return 223;        // ERROR_FILE_TOO_LARGE
    case ELOOP: return 1921;       // ERROR_CANT_RESOLVE_FILENAME
    case EIO: return 1117;         // ERROR_IO_DEVICE
    case ENOSYS:
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    // Any errno without a case here, such as EINTR, falls to this one generic code.
    default: return 31;            // ERROR_GEN_FAILURE
    }
}
