/*
 * Maps CDiskFile onto the Win32 file calls. The object keeps its own copy of the path and the six
 * CreateFileA parameters; CreateFile opens with them, and Close releases the handle and restores
 * the defaults. On a closed object, Read, GetSize and GetFileTime open a temporary CDiskFile
 * read-only on the same path, which closes when it leaves scope. Writes, seeks and locks need an
 * open handle.
 */
#include "CDiskFile.h"

#include <cstdint>
#include <cstring>
#include <new>

CDiskFile::CDiskFile(LPCSTR pszPath)
{
    ResetParameters();
    if (pszPath)
        SetPath(pszPath);
}

CDiskFile::~CDiskFile()
{
    Close();
}

void CDiskFile::ResetParameters()
{
    // Defaults: read and write access, others may read, and the file is opened or created.
    m_dwDesiredAccess = GENERIC_READ | GENERIC_WRITE;
    m_dwShareMode = FILE_SHARE_READ;
    m_pSecurity = nullptr;
    m_dwCreationDisposition = OPEN_ALWAYS;
    m_dwFlagsAndAttributes = FILE_ATTRIBUTE_NORMAL;
    m_hTemplateFile = nullptr;
}

// OPEN_EXISTING, so a query never creates the file; tmp keeps the read-share default, so a file
// open for writing elsewhere cannot be opened.
BOOL CDiskFile::OpenForQuery(CDiskFile& tmp) const
{
    if (!m_pszPath)
        return FALSE;
    tmp.SetDesiredAccess(GENERIC_READ);
    tmp.SetCreationDisposition(OPEN_EXISTING);
    return tmp.Open(m_pszPath.get()) != nullptr;
}

BOOL CDiskFile::Flush()
{
    return m_hFile && FlushFileBuffers(m_hFile);
}

DWORD CDiskFile::Read(void* pBuffer, DWORD n)
{
    if (!m_hFile)
    {
        CDiskFile tmp;
        // tmp is open whenever its Read runs, so this never recurses.
        return OpenForQuery(tmp) ? tmp.Read(pBuffer, n) : 0;
    }
    DWORD got = 0;
    return ReadFile(m_hFile, pBuffer, n, &got, nullptr) ? got : 0;
}

DWORD CDiskFile::Write(const void* pBuffer, DWORD n)
{
    DWORD put = 0;
    return m_hFile && WriteFile(m_hFile, pBuffer, n, &put, nullptr) ? put : 0;
}

DWORD CDiskFile::GetPosition()
{
    return Seek(0, FILE_CURRENT);
}

DWORD CDiskFile::Seek(LONG lDistance, DWORD dwMethod)
{
    return m_hFile ? SetFilePointer(m_hFile, lDistance, nullptr, dwMethod) : INVALID_SET_FILE_POINTER;
}

BOOL CDiskFile::SetEnd()
{
    return m_hFile && SetEndOfFile(m_hFile);
}

// Moves the tail down over the range, then sets the end. For 100 bytes, offset 10 and length 20,
// bytes 30 to 99 are read and written at 10, and the file ends at 80, which is also the result. A
// range past the end just truncates at the offset.
LONG CDiskFile::CutRange(LONG lOffset, DWORD nLength, DWORD dwMethod)
{
    DWORD start = Seek(lOffset, dwMethod);
    DWORD end = Seek(0, FILE_END);
    if (start == INVALID_SET_FILE_POINTER || end == INVALID_SET_FILE_POINTER)
        return -1;
    if (start >= end) // nothing behind the offset: setting the end there would grow the file
        return LONG(Seek(LONG(start), FILE_BEGIN));
    // In 64 bits, so start plus length cannot wrap.
    uint64_t tailStart = uint64_t(start) + nLength;
    DWORD tail = tailStart < end ? DWORD(end - tailStart) : 0;
    std::unique_ptr<BYTE[]> buf;
    if (tail)
    {
        buf.reset(new (std::nothrow) BYTE[tail]);
        if (!buf)
            return -1;
        Seek(LONG(tailStart), FILE_BEGIN);
        if (Read(buf.get(), tail) != tail)
            return -1;
        Seek(LONG(start), FILE_BEGIN);
        if (Write(buf.get(), tail) != tail)
            return -1;
    }
    else
        Seek(LONG(start), FILE_BEGIN);
    if (!SetEnd())
        return -1;
    return LONG(GetPosition());
}

LPCSTR CDiskFile::GetPath() const
{
    return m_pszPath.get();
}

DWORD CDiskFile::GetSize()
{
    if (!m_hFile)
    {
        CDiskFile tmp;
        return OpenForQuery(tmp) ? tmp.GetSize() : 0;
    }
    DWORD high = 0;
    DWORD low = GetFileSize(m_hFile, &high);
    return high || low == INVALID_FILE_SIZE ? 0 : low;
}

const SYSTEMTIME* CDiskFile::GetFileTime()
{
    if (!m_hFile)
    {
        CDiskFile tmp;
        if (!OpenForQuery(tmp) || !tmp.GetFileTime())
            return nullptr;
        // Copied into this object, since tmp and its time are gone on return.
        m_stLastWrite = tmp.m_stLastWrite;
        return &m_stLastWrite;
    }
    FILETIME ft{};
    if (!::GetFileTime(m_hFile, nullptr, nullptr, &ft) || !FileTimeToSystemTime(&ft, &m_stLastWrite))
        return nullptr;
    return &m_stLastWrite;
}

BOOL CDiskFile::Lock(DWORD dwOffset, DWORD nLength)
{
    return m_hFile && LockFile(m_hFile, dwOffset, 0, nLength, 0);
}

BOOL CDiskFile::Unlock(DWORD dwOffset, DWORD nLength)
{
    return m_hFile && UnlockFile(m_hFile, dwOffset, 0, nLength, 0);
}

// Keeps its own copy of the string; NULL clears the path.
BOOL CDiskFile::SetPath(LPCSTR pszPath)
{
    if (!pszPath)
    {
        m_pszPath.reset();
        return TRUE;
    }
    size_t len = std::strlen(pszPath);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[len + 1]);
    if (!copy)
        return FALSE;
    std::memcpy(copy.get(), pszPath, len + 1);
    m_pszPath = std::move(copy);
    return TRUE;
}

HANDLE CDiskFile::Open(LPCSTR pszPath)
{
    if (!SetPath(pszPath))
        return nullptr;
    return CreateFile();
}

HANDLE CDiskFile::CreateFile()
{
    if (!m_pszPath)
        return nullptr;
    if (m_hFile) // an open over an open one would leak the first handle
    {
        CloseHandle(m_hFile);
        m_hFile = nullptr;
    }
    // For write access the parent folder is made first; CreateDirectoryA makes one level, and its
    // failure, for example on an existing folder, is ignored.
    if (m_dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL))
    {
        size_t size = std::strlen(m_pszPath.get()) + 1;
        std::unique_ptr<char[]> folder(new (std::nothrow) char[size]);
        if (folder && *GetFolder(folder.get(), size))
            CreateDirectoryA(folder.get(), nullptr);
    }
    HANDLE h = CreateFileA(m_pszPath.get(), m_dwDesiredAccess, m_dwShareMode, m_pSecurity,
                           m_dwCreationDisposition, m_dwFlagsAndAttributes, m_hTemplateFile);
    // Failure gives INVALID_HANDLE_VALUE; it is stored as null so every check in the class tests
    // for null.
    m_hFile = h == INVALID_HANDLE_VALUE ? nullptr : h;
    return m_hFile;
}

BOOL CDiskFile::Close()
{
    BOOL ok = TRUE;
    if (m_hFile)
        ok = CloseHandle(m_hFile);
    m_hFile = nullptr;
    // Runs even with no handle, so the next open uses the defaults unless they are set again.
    ResetParameters();
    return ok;
}

char* CDiskFile::GetFolder(char* pszOut, size_t nSize) const
{
    if (!pszOut || !nSize)
        return pszOut;
    pszOut[0] = '\0';
    const char* path = m_pszPath.get();
    if (!path || !*path)
        return pszOut;
    const char* p = path + std::strlen(path);
    while (p > path)
    {
        // CharPrevA steps back by whole characters, so a trail byte of a double-byte character is
        // not taken for the separator.
        p = CharPrevA(path, p);
        if (*p == SXH_PATH_SEP)
            break;
    }
    if (p == path) // no separator, or only the first character
        return pszOut;
    // With more than nSize - 1 bytes before the separator, the folder is cut short; dir<sep>f.txt
    // gives dir.
    size_t n = size_t(p - path) < nSize - 1 ? size_t(p - path) : nSize - 1;
    std::memcpy(pszOut, path, n);
    pszOut[n] = '\0';
    return pszOut;
}
