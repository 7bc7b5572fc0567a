// CInvalidArgException: a caller passed an argument that the operation cannot take.
#pragma once

#include "CException.h"

class CInvalidArgException : public CException
{
public:
    explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;
};

// Throws a new CInvalidArgException by pointer.
[[noreturn]] void AfxThrowInvalidArgException();
