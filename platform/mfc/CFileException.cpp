/*
 * Turns a failed file operation into words in two steps: OsErrorFromErrno maps a Linux errno to a
 * Win32 code, and OsErrorToException maps that code to a cause, which picks the sentence
 * GetErrorMessage formats with the file name. The throw helpers allocate on the heap, so the catch
 * site owns the object and ends it with Delete.
 */
#include "CFileException.h"

#include <cerrno>

namespace
{
// Win32 codes that WinTypes.h does not name.
constexpr LONG kErrCurrentDirectory = 16;
constexpr LONG kErrNoMoreFiles = 18;
constexpr LONG kErrSeek = 25;
constexpr LONG kErrGenFailure = 31;
// Same value as the one CFile reports for a seek before the start of a file.
constexpr LONG kErrNegativeSeek = 131;
constexpr LONG kErrInvalidName = 123;
constexpr LONG kErrFilenameTooLong = 206;
constexpr LONG kErrFileTooLarge = 223;
constexpr LONG kErrIoDevice = 1117;

// Every format holds one %s, filled with the file name; genericException and unknown causes share
// the last sentence.
LPCSTR CauseFormat(int cause)
{
    switch (cause)
    {
    case CFileException::none:
        return "No error occurred while accessing \"%s\".";
    case CFileException::fileNotFound:
        return "Cannot find the file \"%s\".";
    case CFileException::badPath:
        return "The path \"%s\" is not valid.";
    case CFileException::tooManyOpenFiles:
        return "Cannot open \"%s\": too many files are open.";
    case CFileException::accessDenied:
        return "Access to \"%s\" is denied.";
    case CFileException::invalidFile:
        return "\"%s\" is not an open file.";
    case CFileException::removeCurrentDir:
        return "Cannot remove \"%s\": it is the current folder.";
    case CFileException::directoryFull:
        return "Cannot create \"%s\": the folder is full.";
    case CFileException::badSeek:
        return "Cannot move to that position in \"%s\".";
    case CFileException::hardIO:
        return "A device error occurred while accessing \"%s\".";
    case CFileException::sharingViolation:
        return "\"%s\" is in use by another program.";
    case CFileException::lockViolation:
        return "A part of \"%s\" is locked.";
    case CFileException::diskFull:
        return "The disk is full while writing \"%s\".";
    case CFileException::endOfFile:
        return "Read past the end of \"%s\".";
    default:
        return "An error occurred while accessing \"%s\".";
    }
}
} // namespace

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CString text;
    text.Format(CauseFormat(m_cause), m_strFileName.IsEmpty() ? "(unnamed)" : (LPCSTR)m_strFileName);
    // Only the generic cause adds the code: errno EXDEV has no case below, so it becomes
    // kErrGenFailure, cause genericException, and the text ends " (error 31)".
    if (m_cause == genericException && m_lOsError > 0)
        text.AppendFormat(" (error %ld)", long(m_lOsError));
    return CopyMessage(text, lpszError, nMaxError);
}

int CFileException::OsErrorToException(LONG lOsError)
{
    // Several codes share a cause: an existing file, like a refused access, is accessDenied, and
    // an invalid or too-long name is badPath. Codes with no case become genericException.
    switch (lOsError)
    {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case kErrInvalidName:
    case kErrFilenameTooLong:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case kErrCurrentDirectory:
        return removeCurrentDir;
    case kErrNoMoreFiles:
        return directoryFull;
    case kErrSeek:
    case kErrNegativeSeek:
        return badSeek;
    case ERROR_NOT_READY:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case kErrIoDevice:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_DISK_FULL:
    case kErrFileTooLarge:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

LONG CFileException::OsErrorFromErrno(int nErrno)
{
    // ENOENT always maps to file not found, and CFile checks the parent folder itself to report a
    // missing path. ELOOP joins ENOTDIR as path not found, which covers an O_NOFOLLOW open refused
    // on a symbolic link.
    switch (nErrno)
    {
    case 0:
        return NO_ERROR;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
        return kErrFilenameTooLong;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case ENOTEMPTY:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    // EWOULDBLOCK is what a refused non-blocking flock sets.
    case EWOULDBLOCK:
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EFBIG:
        return kErrFileTooLarge;
    case ESPIPE:
        return kErrSeek;
    case EIO:
        return kErrIoDevice;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // Any errno without a case becomes the general failure code, whose cause is genericException.
    default:
        return kErrGenFailure;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void CFileException::ThrowErrno(int nErrno, LPCSTR lpszFileName) { ThrowOsError(OsErrorFromErrno(nErrno), lpszFileName); }

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    // The cause is taken as given rather than derived from lOsError, so the two may disagree.
    throw new CFileException(cause, lOsError, lpszFileName);
}
