// CFileException: a failed file operation, with its cause, the OS error code and the file name.
#pragma once

#include "CException.h"
#include "CString.h"

class CFileException : public CException
{
public:
    enum
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszArchiveName = NULL)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
    {
    }

    // Back to "no error", as before the failed call.
    void Clear()
    {
        m_cause = none;
        m_lOsError = -1;
        m_strFileName.Empty();
    }

    // A sentence naming the file and what went wrong, cut to nMaxError - 1 characters.
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;

    // The cause that a Win32 error code stands for.
    static int OsErrorToException(LONG lOsError);
    // The Win32 error code that a Linux errno value stands for.
    static LONG OsErrorFromErrno(int nErrno);

    [[noreturn]] static void ThrowOsError(LONG lOsError, LPCSTR lpszFileName = NULL);
    // Throws for the errno value; nErrno is that of the failed call.
    [[noreturn]] static void ThrowErrno(int nErrno, LPCSTR lpszFileName = NULL);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = NULL);
