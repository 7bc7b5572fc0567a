/*
 * Layers a C stdio stream over the descriptor that CFile opens. Open gets the descriptor from
 * OpenDescriptor, wraps it with fdopen, and only then calls Attach. Every later call first runs
 * CheckStream, which throws a CFileException when no stream is open. Reads, writes and seeks all
 * go through m_pStream; only SetLength touches the descriptor, after a flush. Close and Abort
 * clear m_pStream and m_hFile together.
 */
#include "CStdioFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

namespace
{
constexpr LONG kErrNegativeSeek = 131;
}

CStdioFile::CStdioFile() : m_pStream(nullptr) {}

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_pStream(nullptr)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        throw new CFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile()
{
    CStdioFile::Abort();
    free(m_pLine);
}

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_pStream || m_hFile != hFileNull)
        Abort();
    int fd = OpenDescriptor(lpszFileName, nOpenFlags, pError);
    if (fd < 0)
        return FALSE;
    // The low two flag bits pick the stdio mode: modeWrite gives "w", modeReadWrite "r+", and
    // anything else "r".
    LPCSTR mode = (nOpenFlags & 3) == modeWrite ? "w" : (nOpenFlags & 3) == modeReadWrite ? "r+" : "r";
    m_pStream = fdopen(fd, mode);
    if (!m_pStream)
    {
        // errno is saved before close can change it. The descriptor is closed here because no
        // stream owns it yet.
        int err = errno;
        close(fd);
        if (pError)
        {
            pError->m_lOsError = CFileException::OsErrorFromErrno(err);
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    Attach(fd, lpszFileName);
    return TRUE;
}

void CStdioFile::CheckStream() const
{
    if (!m_pStream)
        CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFileName);
}

BOOL CStdioFile::ReadString(CString& rString)
{
    CheckStream();
    rString.Empty();
    // getline grows m_pLine and m_nLineCap as needed. A negative count is either end of file
    // (FALSE) or an error, which ferror tells apart.
    ssize_t n = getline(&m_pLine, &m_nLineCap, m_pStream);
    if (n < 0)
    {
        if (ferror(m_pStream))
            ThrowErrno(errno);
        return FALSE;
    }
    // Strips one "\n" and then one "\r" before it, so "ab\r\n" goes from n = 4 to 2, giving "ab".
    // A lone "\r" without "\n" is kept.
    if (n > 0 && m_pLine[n - 1] == '\n')
    {
        --n;
        if (n > 0 && m_pLine[n - 1] == '\r')
            --n;
    }
    rString = CString(std::string_view(m_pLine, size_t(n)));
    return TRUE;
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax)
{
    CheckStream();
    if (!lpsz || nMax == 0)
        return NULL;
    if (nMax > UINT(INT_MAX))
        nMax = UINT(INT_MAX);
    if (!fgets(lpsz, int(nMax), m_pStream))
    {
        if (ferror(m_pStream))
            ThrowErrno(errno);
        return NULL;
    }
    size_t len = strlen(lpsz);
    if (len >= 2 && lpsz[len - 2] == '\r' && lpsz[len - 1] == '\n')
    {
        lpsz[len - 2] = '\n';
        lpsz[len - 1] = '\0';
    }
    else if (len >= 1 && lpsz[len - 1] == '\r')
    {
        // The buffer filled up between CR and LF: the LF still belongs to this line.
        int c = getc(m_pStream);
        // With nMax = 4 and input "ab\r\n", fgets stops at "ab\r". The peeked LF replaces the CR
        // to give "ab\n"; any other byte is pushed back for the next read.
        if (c == '\n')
            lpsz[len - 1] = '\n';
        else if (c != EOF)
            ungetc(c, m_pStream);
    }
    return lpsz;
}

void CStdioFile::WriteString(LPCSTR lpsz)
{
    CheckStream();
    if (!lpsz)
        CFileException::ThrowOsError(ERROR_INVALID_PARAMETER, m_strFileName);
    Write(lpsz, UINT(strlen(lpsz)));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    CheckStream();
    size_t n = fread(lpBuf, 1, nCount, m_pStream);
    if (n < nCount && ferror(m_pStream))
        ThrowErrno(errno);
    return UINT(n);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    CheckStream();
    if (nCount == 0)
        return;
    if (fwrite(lpBuf, 1, nCount, m_pStream) != nCount)
    {
        int err = errno;
        // fwrite can fail without setting errno. Both that case and ENOSPC are reported as a full
        // disk.
        if (err == 0 || err == ENOSPC)
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
        ThrowErrno(err);
    }
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckStream();
    // Any nFrom other than begin, current or end gives whence -1. That is an invalid-parameter
    // error, and the stream is not touched.
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : -1;
    if (whence < 0 || fseeko(m_pStream, off_t(lOff), whence) != 0)
        AfxThrowFileException(CFileException::badSeek, whence < 0 ? ERROR_INVALID_PARAMETER : kErrNegativeSeek, m_strFileName);
    return GetPosition();
}

ULONGLONG CStdioFile::GetPosition() const
{
    CheckStream();
    off_t pos = ftello(m_pStream);
    if (pos < 0)
        ThrowErrno(errno);
    return ULONGLONG(pos);
}

ULONGLONG CStdioFile::GetLength() const
{
    CheckStream();
    // Through the stream, so bytes still in its buffer count.
    off_t pos = ftello(m_pStream);
    if (pos < 0 || fseeko(m_pStream, 0, SEEK_END) != 0)
        ThrowErrno(errno);
    off_t len = ftello(m_pStream);
    if (fseeko(m_pStream, pos, SEEK_SET) != 0 || len < 0)
        ThrowErrno(errno);
    return ULONGLONG(len);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    CheckStream();
    // The flush comes first so ftruncate sees the buffered bytes. Afterwards the position is the
    // new length.
    if (fflush(m_pStream) != 0 || ftruncate(fileno(m_pStream), off_t(dwNewLen)) != 0)
        ThrowErrno(errno);
    Seek(LONGLONG(dwNewLen), begin);
}

void CStdioFile::Flush()
{
    if (m_pStream && fflush(m_pStream) != 0)
        ThrowErrno(errno);
}

void CStdioFile::Close()
{
    if (!m_pStream)
    {
        CFile::Close();
        return;
    }
    // The members are cleared before fclose, so the object is closed even when fclose fails and
    // throws. The name is copied first because the exception still needs it.
    FILE* stream = m_pStream;
    CString name = m_strFileName;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_strFileName.Empty();
    if (fclose(stream) != 0)
        CFileException::ThrowErrno(errno, name);
}

void CStdioFile::Abort()
{
    // fclose also closes the descriptor, so m_hFile is set to hFileNull before CFile::Abort runs.
    if (m_pStream)
    {
        fclose(m_pStream);
        m_pStream = nullptr;
        m_hFile = hFileNull;
    }
    CFile::Abort();
}
