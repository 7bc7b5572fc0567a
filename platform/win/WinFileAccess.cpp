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
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}
