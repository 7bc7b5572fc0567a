// CException: the root of the exceptions that the class library throws by pointer.
#pragma once

#include "CObject.h"

class CException : public CObject
{
public:
    // Thrown objects are heap objects that the catch site ends with Delete().
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    ~CException() override = default;

    // Frees the object when it was made to be thrown; an object on the stack stays.
    void Delete();

    // Copies a readable text of the error; FALSE (and an empty text) when there is none.
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const;

    BOOL m_bAutoDelete;

protected:
    // Copies text into the caller's buffer, cut to fit; FALSE when nothing can be copied.
    static BOOL CopyMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError);
};
