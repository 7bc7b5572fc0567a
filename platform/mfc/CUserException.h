// CUserException: the silent exception that ends a command handler; the window layer swallows it.
#pragma once

#include "CException.h"

class CUserException : public CException
{
public:
    explicit CUserException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
};

// Throws a new CUserException by pointer.
[[noreturn]] void AfxThrowUserException();
