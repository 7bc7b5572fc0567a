/*
 * Supplies the fixed message text and the helper that throws a heap-allocated exception by
 * pointer.
 */
#include "CInvalidArgException.h"

BOOL CInvalidArgException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("An invalid argument was encountered.", lpszError, nMaxError);
}

void AfxThrowInvalidArgException() { throw new CInvalidArgException(); }
