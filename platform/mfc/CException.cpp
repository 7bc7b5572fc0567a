/*
 * Gives the root exception its conditional self-deletion, an empty default message, and the helper
 * that copies a message into a caller's buffer, cut to fit.
 */
#include "CException.h"

#include <cstring>

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError > 0)
        *lpszError = '\0';
    return FALSE;
}

BOOL CException::CopyMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError)
{
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // One byte is kept for the terminator.
    size_t n = strnlen(text, nMaxError - 1);
    memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return TRUE;
}
