#include "WinFileAccess.h"

#include "WinFileObject.h"
#include "WinModule.h"

#include <sys/stat.h>

BOOL SxhIsFileWritableByOthers(HANDLE hFile)
{
    auto file = sxh::LookupHandleAs<sxh::FileObject>(hFile);
    struct stat st;
    if (!file || fstat(file->fd, &st) != 0)
    {
        // Unknown is answered as writable: the caller then trusts nothing it would read.
        SetLastError(ERROR_INVALID_HANDLE);
        return TRUE;
    }
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}
