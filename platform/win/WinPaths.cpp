/*
 * Implements the Win32 file and folder calls on POSIX: folder creation, deletion, attributes,
 * moves, temp file names, folder search and the temp, Windows and current folders. Failures turn
 * errno into a Win32 code, either through SxhWin32ErrorFromErrno or as a fixed code, and store it
 * with SetLastError. FindFirstFileA reads every matching entry at once into a FindObject kept in
 * the handle table. FindNextFileA then only walks that snapshot, and FindClose releases it through
 * CloseHandle. Calls that return a path share CopyOut's length rules.
 */
#include "WinFile.h"
#include "WinTempFolder.h"

#include "WinKernel.h"
#include "WinModule.h"
#include "WinTestHooks.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{

// Copies a path result by the Win32 convention: the length on success, the size needed (with the
// terminator) when the buffer is too small, which is then left untouched.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    // Example: "/tmp/x" (6 chars) with size 6 returns 7 and writes nothing; with size 7 it copies
    // 7 bytes and returns 6. A null buffer always gets the needed size.
    if (!buffer || size < text.size() + 1)
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

// Lower-cases only A to Z, so matching ignores case for ASCII letters and compares every other
// byte as it is.
char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Matches '*' (any run, also empty) and '?' (one character) against the whole name. It remembers
// the last star and, on a mismatch, lets that star take one more name character and retries, so no
// recursion is needed. Example: "a*c" against "abcbc" fails twice before the star takes "bcb" and
// the last 'c' matches.
bool WildcardMatch(const char* pattern, const char* name)
{
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name)
    {
        if (*pattern == '*')
        {
            starPattern = ++pattern;
            starName = name;
        }
        else if (*pattern == '?' || (*pattern && Fold(*pattern) == Fold(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (starPattern)
        {
            pattern = starPattern;
            name = ++starName;
        }
        else
            return false;
    }
    // Trailing stars may match nothing, so "abc*" matches "abc".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// "*.*" also matches names without a dot, as on Windows.
bool NameMatches(const std::string& pattern, const char* name)
{
    if (WildcardMatch(pattern.c_str(), name))
        return true;
    // Example: "*.*" against "README" fails the first test, then "*" matches; "foo.*" matches
    // "foo" the same way.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && !std::strchr(name, '.'))
        return WildcardMatch(pattern.substr(0, pattern.size() - 2).c_str(), name);
    return false;
}

void ToFileTime(const timespec& ts, FILETIME& out)
{
    // FILETIME counts 100-nanosecond ticks since 1601, and the constant is that count at the Unix
    // epoch. Example: tv_sec 1 with tv_nsec 250 gives 10000002 ticks before the offset; the
    // nanoseconds below one tick are dropped.
    const int64_t ticks = int64_t(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + 116444736000000000LL;
    out.dwLowDateTime = DWORD(uint64_t(ticks));
    out.dwHighDateTime = DWORD(uint64_t(ticks) >> 32);
}

// Only the owner's write bit decides READONLY; FILE_ATTRIBUTE_NORMAL is returned only when no
// other bit is set.
DWORD AttributesOf(const struct stat& st)
{
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// entries is the sorted snapshot taken by FindFirstFileA, and next is the index of the entry that
// FindNextFileA returns next.
class FindObject : public sxh::KernelObject
{
public:
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

} // namespace

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/)
{
    if (!lpPathName || !*lpPathName)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // The process umask narrows mode 0777. A missing parent (ENOENT) reports ERROR_PATH_NOT_FOUND,
    // and an existing entry reports ERROR_ALREADY_EXISTS.
    if (mkdir(lpPathName, 0777) == 0)
        return TRUE;
    const int err = errno;
    SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : err == ENOENT ? ERROR_PATH_NOT_FOUND : SxhWin32ErrorFromErrno(err));
    return FALSE;
}

BOOL DeleteFileA(LPCSTR lpFileName)
{
    struct stat st;
    // lstat does not follow links, so a symbolic link is removed itself rather than judged by its
    // target.
    if (!lpFileName || lstat(lpFileName, &st) != 0)
    {
        SetLastError(lpFileName ? SxhWin32ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Directories are refused with ERROR_ACCESS_DENIED before unlink is tried.
    if (S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(lpFileName) != 0)
    {
        SetLastError(SxhWin32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    struct stat st;
    // stat follows symbolic links, so a link reports its target's attributes and a dangling link
    // fails.
    if (!lpFileName || stat(lpFileName, &st) != 0)
    {
        SetLastError(lpFileName ? SxhWin32ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st);
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    if (!lpExistingFileName || !lpNewFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // RENAME_NOREPLACE makes an existing target fail with EEXIST instead of replacing it.
    if (renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName, RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno == EINVAL || errno == ENOSYS)
    {
        // A file system without RENAME_NOREPLACE.
        struct stat st;
        // Checks the target first, because the plain rename below would replace an existing one.
        if (lstat(lpNewFileName, &st) == 0)
        {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (rename(lpExistingFileName, lpNewFileName) == 0)
            return TRUE;
    }
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : SxhWin32ErrorFromErrno(errno));
    return FALSE;
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder(lpPathName);
    // A separator is added unless one ends the folder; an empty folder stays empty and gives a
    // relative name.
    if (!folder.empty() && folder.back() != SXH_PATH_SEP)
        folder += SXH_PATH_SEP;
    // Only the first three prefix characters are used: "abcdef" gives "abc".
    const std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
    auto nameFor = [&](UINT unique) {
        char number[8];
        // Four upper-case hex digits of the low 16 bits: number 0x1A with prefix "abc" in "/tmp/"
        // gives "/tmp/abc001A.TMP".
        std::snprintf(number, sizeof(number), "%04X", unique & 0xFFFFu);
        return folder + prefix + number + ".TMP";
    };
    // The 8 are the four digits and ".TMP"; using >= keeps room for the terminator within
    // MAX_PATH, the size the result is copied into.
    if (folder.size() + prefix.size() + 8 >= MAX_PATH)
    {
        SetLastError(111); // ERROR_BUFFER_OVERFLOW
        return 0;
    }
    // With a caller's number the name is only built: no file is created, nothing is checked, and
    // the low 16 bits are returned.
    if (uUnique != 0)
    {
        const std::string name = nameFor(uUnique);
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique & 0xFFFFu;
    }
    // The start mixes pid and time. The loop then steps through all 65536 values, wrapping at
    // 0xFFFF and skipping 0, because a return of 0 means failure.
    UINT unique = UINT((unsigned(getpid()) ^ unsigned(time(nullptr))) & 0xFFFFu);
    for (int attempt = 0; attempt < 0x10000; ++attempt)
    {
        unique = (unique + 1) & 0xFFFFu;
        if (unique == 0)
            continue;
        const std::string name = nameFor(unique);
        // O_EXCL claims the name in one step and leaves an empty file for the caller. EEXIST moves
        // on to the next number, and any other error ends the search.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            close(fd);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            return unique;
        }
        if (errno != EEXIST)
        {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : SxhWin32ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !*lpFileName || !lpFindFileData)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string pattern(lpFileName);
    const size_t cut = pattern.find_last_of(SXH_PATH_SEP);
    const std::string folder = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : pattern.substr(0, cut);
    const std::string namePattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
    {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : SxhWin32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    while (dirent* entry = readdir(dir))
    {
        const size_t length = std::strlen(entry->d_name);
        // cFileName holds MAX_PATH bytes, so longer names are skipped, not cut. "." and ".." are
        // listed whenever the pattern matches them.
        if (length >= MAX_PATH || !NameMatches(namePattern, entry->d_name))
            continue;
        WIN32_FIND_DATAA data{};
        struct stat st;
        const std::string full = folder + SXH_PATH_SEP + entry->d_name;
        // stat follows links, and lstat then covers a link whose target is gone. If both fail, the
        // entry keeps zero times and size. Creation time comes from st_ctim, the status-change
        // time.
        if (stat(full.c_str(), &st) == 0 || lstat(full.c_str(), &st) == 0)
        {
            data.dwFileAttributes = AttributesOf(st);
            ToFileTime(st.st_ctim, data.ftCreationTime);
            ToFileTime(st.st_atim, data.ftLastAccessTime);
            ToFileTime(st.st_mtim, data.ftLastWriteTime);
            data.nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
            data.nFileSizeLow = DWORD(uint64_t(st.st_size));
        }
        else
            data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        std::memcpy(data.cFileName, entry->d_name, length + 1);
        find->entries.push_back(data);
    }
    closedir(dir);
    // When nothing matches, no handle is made, so there is nothing to close.
    if (find->entries.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Directory order is arbitrary on Linux; callers get a defined one.
    std::sort(find->entries.begin(), find->entries.end(), [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
        // strcmp orders by byte value, so upper-case names sort before lower-case ones.
        return std::strcmp(a.cFileName, b.cFileName) < 0;
    });
    *lpFindFileData = find->entries[0];
    // Entry 0 is already returned, so FindNextFileA starts at index 1.
    find->next = 1;
    return sxh::InsertHandle(find);
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    auto find = sxh::LookupHandleAs<FindObject>(hFindFile);
    // A failed lookup reports ERROR_INVALID_HANDLE; a valid handle with a null output reports
    // ERROR_INVALID_PARAMETER.
    if (!find || !lpFindFileData)
    {
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size())
    {
        SetLastError(18); // ERROR_NO_MORE_FILES
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // Only a handle that looks up as a FindObject reaches CloseHandle, which releases the
    // snapshot.
    if (!sxh::LookupHandleAs<FindObject>(hFindFile))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hFindFile);
}

std::string SxhPrivateTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    // TMPDIR counts only when absolute. Trailing slashes are trimmed, and a bare "/" becomes empty
    // so the result never starts with "//". Example: TMPDIR unset and uid 1000 give
    // "/tmp/sxh480-1000".
    std::string folder = (base && base[0] == '/') ? std::string(base) : std::string("/tmp");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder == "/")
        folder.clear();
    return folder + "/sxh480-" + std::to_string(getuid());
}

bool SxhIsInPrivateTempFolder(const char* path)
{
    if (!path)
        return false;
    // The trailing "/" stops "/tmp/sxh480-10000/x" from matching uid 1000's folder. The folder
    // path itself does not count as inside.
    const std::string prefix = SxhPrivateTempFolder() + "/";
    return std::strncmp(path, prefix.c_str(), prefix.size()) == 0;
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
    const std::string folder = SxhPrivateTempFolder();
    // Mode 0700 lets only this user enter. EEXIST is accepted, and the checks below then test the
    // existing entry.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        SetLastError(SxhWin32ErrorFromErrno(errno));
        return 0;
    }
    // A shared temp folder would let another user plant or redirect our files.
    struct stat st;
    // lstat does not follow links, so a link at this path fails S_ISDIR; the owner must also be
    // this user.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Only the permission bits are compared, and wider bits are narrowed back to 0700.
    if ((st.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // The result ends in "/", so a caller can append a file name directly.
    return CopyOut(folder + "/", lpBuffer, nBufferLength);
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize)
{
    const char* configured = SxhTestHookValue("SXH_SYSTEM_DIR");
    // SXH_SYSTEM_DIR from the test hooks overrides the default. Trailing slashes are trimmed, so
    // unlike GetTempPathA the result ends without one; a lone "/" is kept.
    std::string folder = (configured && *configured) ? std::string(configured) : std::string("/usr/share");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return CopyOut(folder, lpBuffer, uSize);
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    // Starts at 4096 bytes and doubles while getcwd reports ERANGE. After 1 MiB comes one last try
    // at 2 MiB; if that fails too, the call reports an error.
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size()))
    {
        if (errno != ERANGE || buffer.size() > (1u << 20))
        {
            SetLastError(SxhWin32ErrorFromErrno(errno));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
    return CopyOut(std::string(buffer.data()), lpBuffer, nBufferLength);
}
