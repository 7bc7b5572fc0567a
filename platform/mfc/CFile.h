// CFile: an unbuffered file on a Linux file descriptor.
// Bytes are written as given in every mode: "\n" stays "\n" (text readers accept CR LF).
// Deny-sharing flags take advisory locks (flock), which only other deny-flag opens respect.
#pragma once

#include "CFileException.h"
#include "CObject.h"
#include "CString.h"

class CFile : public CObject
{
public:
    enum OpenFlags
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };

    enum SeekPosition
    {
        begin = 0x0,
        current = 0x1,
        end = 0x2
    };

    // m_hFile holds the descriptor; compare it with hFileNull only, it is no platform handle.
    static const HANDLE hFileNull;

    CFile();
    // Opens or throws a CFileException pointer.
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes without throwing.
    ~CFile() override;

    // FALSE on failure, with the cause in *pError when given.
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);

    // Read answers the bytes read (fewer at the end of the file); the rest throw on failure.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // A short write throws (diskFull).
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    virtual void Close();
    // Closes and ignores every error.
    virtual void Abort();

    // The full path as opened, and its last component.
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileName() const;

    static void Remove(LPCSTR lpszFileName);
    // Fails when the new name exists, as on Windows.
    static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);

    HANDLE m_hFile;

protected:
    int Fd() const;
    // Opens the descriptor with the flags' access, creation, truncation and advisory lock.
    // Answers the descriptor, or -1 with the failure in *pError.
    int OpenDescriptor(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
    // Takes the descriptor as the open file of that name.
    void Attach(int fd, LPCSTR lpszFileName);
    [[noreturn]] void ThrowErrno(int nErrno) const;
    void CheckOpen() const;

    CString m_strFileName;
};
