/*
 * Out-of-line destructor for the abstract base of coded messages.
 */
#include "CMessageAny.h"

CMessageAny::~CMessageAny() = default;
