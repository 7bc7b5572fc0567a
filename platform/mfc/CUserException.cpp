/*
 * Throws a new CUserException by pointer, auto-deleting by default.
 */
#include "CUserException.h"

void AfxThrowUserException() { throw new CUserException(); }
