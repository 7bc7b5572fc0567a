/*
 * Destructor for the code-and-value message, whose two fields are plain ints.
 */
#include "CMessageLong.h"

CMessageLong::~CMessageLong() = default;
