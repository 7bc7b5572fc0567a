/*
 * Implements the Win32 file calls over POSIX descriptors: CreateFileA opens the file, wraps the
 * descriptor in a FileObject and stores it in the handle table, and each later call resolves the
 * handle back to that object through FileFromHandle. The canRead and canWrite flags fixed at
 * creation gate reads, writes, truncation and the kind of lock taken. Failures set the thread's
 * last error, mostly mapped from errno.
 */
#include "WinFile.h"

#include "WinFileObject.h"
#include "WinModule.h"
#include "WinTempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace
{

using sxh::FileObject;

// The cast makes a handle of another kind, such as an event, fail like an unknown one.
std::shared_ptr<FileObject> FileFromHandle(HANDLE hFile)
{
    auto file = sxh::LookupHandleAs<FileObject>(hFile);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Reads errno at once, so it must follow the failing call directly.
BOOL FailErrno()
{
    SetLastError(SxhWin32ErrorFromErrno(errno));
    return FALSE;
}

// A name with no '/' or only a leading one has its parent taken as existing; "/a/b/c" checks
// "/a/b".
bool ParentFolderExists(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos || cut == 0)
        return true;
    struct stat st;
    return stat(path.substr(0, cut).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// open(2) gives ENOENT both for a missing file and for a missing folder on the way; the parent
// check tells them apart.
DWORD OpenError(int err, const std::string& path)
{
    if (err == ENOENT && !ParentFolderExists(path))
        return ERROR_PATH_NOT_FOUND;
    return SxhWin32ErrorFromErrno(err);
}

void ToFileTime(const timespec& ts, LPFILETIME out)
{
    if (!out)
        return;
    // 100 ns units since 1601-01-01.
    const int64_t ticks = int64_t(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + 116444736000000000LL;
    // The constant equals the 11644473600 seconds FileTimeToSystemTime subtracts, times 10000000;
    // e.g. ts {1, 500} gives that constant plus 10000005.
    out->dwLowDateTime = DWORD(uint64_t(ticks));
    out->dwHighDateTime = DWORD(uint64_t(ticks) >> 32);
}

} // namespace

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/)
{
    if (!lpFileName || !*lpFileName)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path(lpFileName);
    // An access of 0 still opens read-only, but with neither right recorded, so ReadFile and
    // WriteFile on it answer ERROR_ACCESS_DENIED.
    const bool all = (dwDesiredAccess & GENERIC_ALL) != 0;
    const bool read = all || (dwDesiredAccess & GENERIC_READ) != 0;
    const bool write = all || (dwDesiredAccess & GENERIC_WRITE) != 0;
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    // There a final symbolic link makes open(2) fail instead of being followed.
    if (SxhIsInPrivateTempFolder(lpFileName))
        flags |= O_NOFOLLOW;
    const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    bool existed = false;
    int fd = -1;
    switch (dwCreationDisposition)
    {
    case CREATE_NEW:
        fd = open(lpFileName, flags | O_CREAT | O_EXCL, mode);
        break;
    case TRUNCATE_EXISTING:
        if (!write)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        fd = open(lpFileName, flags | O_TRUNC);
        existed = fd >= 0;
        break;
    case OPEN_EXISTING:
        fd = open(lpFileName, flags);
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // Tells an existing file from a new one, as the Win32 last error must.
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
        {
            // If another process creates the file between this open and the O_EXCL one below,
            // EEXIST sends the loop round again, at most 8 times. CREATE_ALWAYS truncates only
            // when the handle may write.
            fd = open(lpFileName, flags | (dwCreationDisposition == CREATE_ALWAYS && write ? O_TRUNC : 0));
            if (fd >= 0)
            {
                existed = true;
                break;
            }
            if (errno != ENOENT)
                break;
            fd = open(lpFileName, flags | O_CREAT | O_EXCL, mode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0)
    {
        SetLastError(OpenError(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // open(2) can succeed on a directory, so it is checked afterwards and let through only with
    // FILE_FLAG_BACKUP_SEMANTICS or when fstat fails.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))
    {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The FileObject owns fd from here on; its destructor closes it.
    HANDLE handle = sxh::InsertHandle(std::make_shared<FileObject>(fd, read, write));
    // existed is also set by TRUNCATE_EXISTING, which must not report ERROR_ALREADY_EXISTS.
    const bool reportExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    // Zeroed first so every early failure reports 0 bytes.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!file->canRead)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    // Short reads repeat until the count or end of file; e.g. asking 100 bytes with 40 left
    // returns TRUE and 40. On an error the bytes already read are still reported.
    while (done < nNumberOfBytesToRead)
    {
        const ssize_t n = read(file->fd, static_cast<char*>(lpBuffer) + done, nNumberOfBytesToRead - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            if (lpNumberOfBytesRead)
                *lpNumberOfBytesRead = done;
            return FailErrno();
        }
        if (n == 0)
            break;
        done += DWORD(n);
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!file->canWrite)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    // Partial writes continue where they stopped; EINTR retries.
    while (done < nNumberOfBytesToWrite)
    {
        const ssize_t n = write(file->fd, static_cast<const char*>(lpBuffer) + done, nNumberOfBytesToWrite - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            return FailErrno();
        }
        done += DWORD(n);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // High and low form one signed 64-bit distance, e.g. high -1 and low -16 give -16; alone, the
    // low LONG is sign-extended.
    int64_t distance = lpDistanceToMoveHigh
                           ? int64_t((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) | uint32_t(lDistanceToMove))
                           : int64_t(lDistanceToMove);
    int64_t base;
    if (dwMoveMethod == FILE_BEGIN)
        base = 0;
    else if (dwMoveMethod == FILE_CURRENT)
        base = lseek(file->fd, 0, SEEK_CUR);
    else if (dwMoveMethod == FILE_END)
    {
        struct stat st;
        base = fstat(file->fd, &st) == 0 ? int64_t(st.st_size) : -1;
    }
    else
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // lseek(2) and the fstat branch both give -1 on failure, leaving errno for FailErrno.
    if (base < 0)
    {
        FailErrno();
        return INVALID_SET_FILE_POINTER;
    }
    const int64_t target = base + distance;
    // e.g. FILE_CURRENT at 10 with distance -20 fails here without moving.
    if (target < 0)
    {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the position must fit the DWORD result and differ from
    // INVALID_SET_FILE_POINTER, so 0xFFFFFFFE is the largest allowed.
    if (!lpDistanceToMoveHigh && target > int64_t(0xFFFFFFFEu))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(file->fd, off_t(target), SEEK_SET) < 0)
    {
        FailErrno();
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = LONG(uint64_t(target) >> 32);
    // Lets a caller that passed a high part tell a real low part of 0xFFFFFFFF from a failure.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(target));
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (!file->canWrite)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // ftruncate(2) cuts or extends the file to the current position.
    const off_t position = lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd, position) != 0)
        return FailErrno();
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    // fsync(2) gives EINVAL for descriptors that cannot be synced, such as pipes; that counts as
    // success.
    if (fsync(file->fd) != 0 && errno != EINVAL)
        return FailErrno();
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0)
    {
        FailErrno();
        return INVALID_FILE_SIZE;
    }
    // Without lpFileSizeHigh a size of 4 GiB or more comes back cut to its low 32 bits.
    const uint64_t size = uint64_t(st.st_size);
    if (lpFileSizeHigh)
        *lpFileSizeHigh = DWORD(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(size);
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0)
        return FailErrno();
    // Linux keeps no creation time in stat; the status change time stands in for it.
    ToFileTime(st.st_ctim, lpCreationTime);
    // ToFileTime skips any null output.
    ToFileTime(st.st_atim, lpLastAccessTime);
    ToFileTime(st.st_mtim, lpLastWriteTime);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (!lpFileTime || !lpSystemTime)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint64_t ticks = (uint64_t(lpFileTime->dwHighDateTime) << 32) | lpFileTime->dwLowDateTime;
    if (ticks > 0x7FFFFFFFFFFFFFFFull)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // e.g. 116444736012345678 ticks give 1970-01-01 00:00:01 and, from the remainder,
    // wMilliseconds 234.
    const int64_t seconds = int64_t(ticks / 10000000) - 11644473600LL;
    const time_t t = time_t(seconds);
    tm parts{};
    if (!gmtime_r(&t, &parts))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpSystemTime->wYear = WORD(parts.tm_year + 1900);
    lpSystemTime->wMonth = WORD(parts.tm_mon + 1);
    lpSystemTime->wDayOfWeek = WORD(parts.tm_wday);
    lpSystemTime->wDay = WORD(parts.tm_mday);
    lpSystemTime->wHour = WORD(parts.tm_hour);
    lpSystemTime->wMinute = WORD(parts.tm_min);
    lpSystemTime->wSecond = WORD(parts.tm_sec);
    lpSystemTime->wMilliseconds = WORD((ticks / 10000) % 1000);
    return TRUE;
}

// The lockedRanges list mirrors the kernel locks held through this handle: a lock may not overlap
// any range held here, and an unlock must name exactly one held range.
static BOOL ChangeLock(HANDLE hFile, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh, bool lock)
{
    auto file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    const uint64_t start = (uint64_t(offHigh) << 32) | offLow;
    const uint64_t length = (uint64_t(lenHigh) << 32) | lenLow;
    // A zero length succeeds without touching the list or the kernel.
    if (length == 0)
        return TRUE;
    // start + length must fit off_t; start INT64_MAX with length 1 is refused.
    if (start > uint64_t(INT64_MAX) || length > uint64_t(INT64_MAX) - start)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(file->lockedLock);
    auto& ranges = file->lockedRanges;
    auto found = ranges.end();
    for (auto it = ranges.begin(); it != ranges.end(); ++it)
    {
        // Ranges are half-open: held start 10 length 10 and a request at 15 of length 10 overlap,
        // since 15 < 20 and 10 < 25.
        const bool overlaps = start < it->first + it->second && it->first < start + length;
        if (lock && overlaps)
        {
            SetLastError(ERROR_LOCK_VIOLATION);
            return FALSE;
        }
        if (!lock && it->first == start && it->second == length)
            found = it;
    }
    if (!lock && found == ranges.end())
    {
        SetLastError(158); // ERROR_NOT_LOCKED
        return FALSE;
    }
    struct flock fl{};
    // A read-only handle takes a shared read lock, a writable one an exclusive write lock;
    // F_OFD_SETLK never waits.
    fl.l_type = short(!lock ? F_UNLCK : file->canWrite ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    if (fcntl(file->fd, F_OFD_SETLK, &fl) != 0)
    {
        SetLastError((errno == EAGAIN || errno == EACCES) ? ERROR_LOCK_VIOLATION : SxhWin32ErrorFromErrno(errno));
        return FALSE;
    }
    // The list changes only after fcntl succeeded, so a failure leaves it as it was.
    if (lock)
        ranges.emplace_back(start, length);
    else
        ranges.erase(found);
    return TRUE;
}

BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh)
{
    return ChangeLock(hFile, dwFileOffsetLow, dwFileOffsetHigh, nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh, true);
}

BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh)
{
    return ChangeLock(hFile, dwFileOffsetLow, dwFileOffsetHigh, nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh,
                      false);
}
