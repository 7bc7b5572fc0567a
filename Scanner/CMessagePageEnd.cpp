/*
 * Destructor for the end-of-page marker, a message with no payload.
 */
#include "CMessagePageEnd.h"

CMessagePageEnd::~CMessagePageEnd() = default;
