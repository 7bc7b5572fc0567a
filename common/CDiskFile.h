// The file object of the imaging library: a path, the six open parameters and the open handle.
// Reads and size or time queries also work on a closed object, through a brief read-only open of the path.
#pragma once

#include <memory>

#include "Windows.h"

class CDiskFile
{
public:
    explicit CDiskFile(LPCSTR pszPath = nullptr);
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;
    virtual ~CDiskFile();

    virtual BOOL Flush();
    virtual DWORD Read(void* pBuffer, DWORD n);
    virtual DWORD Write(const void* pBuffer, DWORD n);
    virtual DWORD GetPosition();
    virtual DWORD Seek(LONG lDistance, DWORD dwMethod);
    virtual BOOL SetEnd();
    // Removes nLength bytes at the offset; the final position, or -1 when it could not be done.
    virtual LONG CutRange(LONG lOffset, DWORD nLength, DWORD dwMethod);
    virtual LPCSTR GetPath() const;
    // 0 for files of 4 GiB or more, and when the file cannot be opened.
    virtual DWORD GetSize();
    // The last write time, kept in the object; NULL when it cannot be had.
    virtual const SYSTEMTIME* GetFileTime();
    virtual BOOL Lock(DWORD dwOffset, DWORD nLength);
    virtual BOOL Unlock(DWORD dwOffset, DWORD nLength);
    // The old path stays when the copy cannot be made.
    virtual BOOL SetPath(LPCSTR pszPath);
    virtual HANDLE Open(LPCSTR pszPath);
    virtual HANDLE CreateFile();
    virtual BOOL Close();
    // The path before its last separator; empty when there is none or it is the first character.
    // At most nSize - 1 characters are stored; nSize of the path's length + 1 always suffices.
    virtual char* GetFolder(char* pszOut, size_t nSize) const;

    BOOL IsOpen() const { return m_hFile != nullptr; }
    HANDLE GetHandle() const { return m_hFile; }

    // Open parameters; every close puts them back to the defaults.
    void SetDesiredAccess(DWORD dw) { m_dwDesiredAccess = dw; }
    void SetShareMode(DWORD dw) { m_dwShareMode = dw; }
    void SetSecurityAttributes(LPSECURITY_ATTRIBUTES p) { m_pSecurity = p; }
    void SetCreationDisposition(DWORD dw) { m_dwCreationDisposition = dw; }
    void SetFlagsAndAttributes(DWORD dw) { m_dwFlagsAndAttributes = dw; }
    void SetTemplateFile(HANDLE h) { m_hTemplateFile = h; }
    DWORD GetDesiredAccess() const { return m_dwDesiredAccess; }
    DWORD GetShareMode() const { return m_dwShareMode; }
    DWORD GetCreationDisposition() const { return m_dwCreationDisposition; }
    DWORD GetFlagsAndAttributes() const { return m_dwFlagsAndAttributes; }

private:
    void ResetParameters();
    // A read-only open of the path for the queries on a closed object.
    BOOL OpenForQuery(CDiskFile& tmp) const;

    HANDLE m_hFile = nullptr;
    std::unique_ptr<char[]> m_pszPath;
    DWORD m_dwDesiredAccess = 0;
    DWORD m_dwShareMode = 0;
    LPSECURITY_ATTRIBUTES m_pSecurity = nullptr;
    DWORD m_dwCreationDisposition = 0;
    DWORD m_dwFlagsAndAttributes = 0;
    HANDLE m_hTemplateFile = nullptr;
    SYSTEMTIME m_stLastWrite{};
};
