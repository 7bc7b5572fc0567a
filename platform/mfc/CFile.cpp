/*
 * Implements the file class on a POSIX descriptor kept, cast, in the HANDLE field, with hFileNull
 * marking a closed file. Open closes any earlier descriptor, lets OpenDescriptor apply access,
 * creation, lock and truncation, then Attach records the descriptor and the full path. Reads and
 * writes loop over partial transfers and EINTR, and a failing call turns its errno into a Win32
 * code and a CFileException thrown by pointer. Close and Abort both return the object to the
 * closed state; the destructor uses Abort, so it never throws.
 */
#include "CFile.h"

#include "WinTempFolder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace
{
constexpr LONG kErrNegativeSeek = 131;

HANDLE FdHandle(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

// Joins a relative name to the working folder without resolving "." or "..": in /tmp, "a.txt"
// gives "/tmp/a.txt", and in / it gives "/a.txt" with no doubled slash. If the working folder
// cannot be read, the name is kept as given.
CString FullPath(LPCSTR name)
{
    if (name[0] == '/')
        return CString(name);
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return CString(name);
    CString full(cwd);
    if (full.Right(1) != "/")
        full += '/';
    return full + name;
}

// Windows tells a missing folder (path not found) from a missing file.
bool ParentMissing(LPCSTR name)
{
    CString path(name);
    int slash = path.ReverseFind('/');
    // A slash at 0 means the parent is the root, which exists; a name without a slash has the
    // working folder as its parent.
    if (slash <= 0)
        return false;
    struct stat st;
    return stat(path.Left(slash), &st) != 0 || !S_ISDIR(st.st_mode);
}

void Fail(CFileException* pError, LONG lOsError, LPCSTR name)
{
    if (pError)
    {
        pError->m_cause = CFileException::OsErrorToException(lOsError);
        pError->m_lOsError = lOsError;
        pError->m_strFileName = name;
    }
}
} // namespace

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull)
{
    CFileException e;
    // The error is filled on the stack and then copied to a heap object, because callers catch
    // CFileException pointers and Delete them.
    if (!Open(lpszFileName, nOpenFlags, &e))
        throw new CFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull)
        CFile::Abort();
}

int CFile::Fd() const { return m_hFile == hFileNull ? -1 : int(reinterpret_cast<intptr_t>(m_hFile)); }

void CFile::ThrowErrno(int nErrno) const { CFileException::ThrowErrno(nErrno, m_strFileName); }

void CFile::CheckOpen() const
{
    if (m_hFile == hFileNull)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFileName);
}

int CFile::OpenDescriptor(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (pError)
        pError->Clear();
    if (!lpszFileName || !*lpszFileName)
    {
        Fail(pError, ERROR_PATH_NOT_FOUND, lpszFileName);
        return -1;
    }
    int oflags = O_CLOEXEC;
    // Only the low two bits select access; the value 3 matches none of the modes and fails as an
    // invalid parameter.
    switch (nOpenFlags & 3)
    {
    case modeRead:
        oflags |= O_RDONLY;
        break;
    case modeWrite:
        oflags |= O_WRONLY;
        break;
    case modeReadWrite:
        oflags |= O_RDWR;
        break;
    default:
        Fail(pError, ERROR_INVALID_PARAMETER, lpszFileName);
        return -1;
    }
    const bool writes = (nOpenFlags & 3) != modeRead;
    if (nOpenFlags & modeCreate)
        oflags |= O_CREAT;
    // O_NOFOLLOW makes open fail when the last component is a symbolic link; that errno maps to
    // path not found.
    if (SxhIsInPrivateTempFolder(lpszFileName))
        oflags |= O_NOFOLLOW;

    int fd;
    do
        fd = open(lpszFileName, oflags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        int err = errno;
        // A missing file inside a missing folder reports path not found; otherwise errno is mapped
        // as usual.
        Fail(pError, err == ENOENT && ParentMissing(lpszFileName) ? ERROR_PATH_NOT_FOUND : CFileException::OsErrorFromErrno(err),
             lpszFileName);
        return -1;
    }
    struct stat st;
    // Linux opens a folder read-only without error, so it is refused here as access denied.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        close(fd);
        Fail(pError, ERROR_ACCESS_DENIED, lpszFileName);
        return -1;
    }

    // A write-deny or exclusive open conflicts with another such open of the file.
    int lock = 0;
    switch (nOpenFlags & 0x70)
    {
    case shareExclusive:
    case shareDenyRead:
        lock = LOCK_EX;
        break;
    case shareDenyWrite:
        // Read-only deny-write opens share one lock, so several readers coexist, while a writing
        // one must hold it alone.
        lock = writes ? LOCK_EX : LOCK_SH;
        break;
    default:
        break;
    }
    // LOCK_NB makes a conflicting lock fail at once instead of waiting, and EWOULDBLOCK becomes a
    // sharing violation.
    if (lock && flock(fd, lock | LOCK_NB) != 0)
    {
        int err = errno;
        close(fd);
        Fail(pError, err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : CFileException::OsErrorFromErrno(err), lpszFileName);
        return -1;
    }
    // Truncated only once the lock is held, so a refused open leaves the file as it was.
    if ((nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate) && writes && ftruncate(fd, 0) != 0)
    {
        int err = errno;
        close(fd);
        Fail(pError, CFileException::OsErrorFromErrno(err), lpszFileName);
        return -1;
    }
    return fd;
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Reopening an open object closes the old descriptor first, ignoring its errors.
    if (m_hFile != hFileNull)
        Abort();
    int fd = OpenDescriptor(lpszFileName, nOpenFlags, pError);
    if (fd < 0)
        return FALSE;
    Attach(fd, lpszFileName);
    return TRUE;
}

void CFile::Attach(int fd, LPCSTR lpszFileName)
{
    m_hFile = FdHandle(fd);
    m_strFileName = FullPath(lpszFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    CheckOpen();
    char* p = static_cast<char*>(lpBuf);
    UINT done = 0;
    // Stops early only at end of file: a 10-byte file read for 16 bytes answers 10.
    while (done < nCount)
    {
        ssize_t r = read(Fd(), p + done, nCount - done);
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (r == 0)
            break;
        done += UINT(r);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    CheckOpen();
    const char* p = static_cast<const char*>(lpBuf);
    UINT done = 0;
    while (done < nCount)
    {
        ssize_t r = write(Fd(), p + done, nCount - done);
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        // A write that moves no bytes would loop forever, so it is reported as disk full.
        if (r == 0)
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
        done += UINT(r);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckOpen();
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
    if (whence < 0)
        CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFileName);
    off_t pos = lseek(Fd(), off_t(lOff), whence);
    // With a valid whence, EINVAL comes from a target before the start of the file and is reported
    // as a bad seek.
    if (pos < 0)
        CFileException::ThrowOsError(errno == EINVAL ? kErrNegativeSeek : CFileException::OsErrorFromErrno(errno), m_strFileName);
    return ULONGLONG(pos);
}

ULONGLONG CFile::GetLength() const
{
    CheckOpen();
    struct stat st;
    if (fstat(Fd(), &st) != 0)
        ThrowErrno(errno);
    return ULONGLONG(st.st_size);
}

ULONGLONG CFile::GetPosition() const
{
    CheckOpen();
    off_t pos = lseek(Fd(), 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return ULONGLONG(pos);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    CheckOpen();
    if (ftruncate(Fd(), off_t(dwNewLen)) != 0)
        ThrowErrno(errno);
    Seek(LONGLONG(dwNewLen), begin);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    // fsync gives EINVAL for descriptors that cannot be synced, which is not treated as a failure.
    if (fsync(Fd()) != 0 && errno != EINVAL)
        ThrowErrno(errno);
}

void CFile::Close()
{
    if (m_hFile == hFileNull)
        return;
    int fd = Fd();
    CString name = m_strFileName;
    // The object is marked closed before close runs, so a throw below leaves no descriptor for the
    // destructor to close again.
    m_hFile = hFileNull;
    m_strFileName.Empty();
    if (close(fd) != 0 && errno != EINTR)
        CFileException::ThrowErrno(errno, name);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        close(Fd());
    m_hFile = hFileNull;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const
{
    int slash = m_strFileName.ReverseFind('/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

void CFile::Remove(LPCSTR lpszFileName)
{
    if (!lpszFileName || unlink(lpszFileName) != 0)
        CFileException::ThrowErrno(lpszFileName ? errno : ENOENT, lpszFileName);
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    if (!lpszOldName || !lpszNewName)
        CFileException::ThrowErrno(ENOENT, lpszOldName);
    // RENAME_NOREPLACE makes an existing target fail with EEXIST, which maps to access denied;
    // EINVAL or ENOSYS means the file system or kernel lacks it.
    if (renameat2(AT_FDCWD, lpszOldName, AT_FDCWD, lpszNewName, RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        CFileException::ThrowErrno(errno, lpszOldName);
    // File systems without the no-replace rename: check, then rename.
    struct stat st;
    // lstat, so that a symbolic link at the new name, even a dangling one, counts as existing.
    if (lstat(lpszNewName, &st) == 0)
        CFileException::ThrowErrno(EEXIST, lpszOldName);
    if (rename(lpszOldName, lpszNewName) != 0)
        CFileException::ThrowErrno(errno, lpszOldName);
}
