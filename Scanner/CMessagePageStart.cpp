/*
 * Destructor for the start-of-page marker, a message with no payload.
 */
#include "CMessagePageStart.h"

CMessagePageStart::~CMessagePageStart() = default;
