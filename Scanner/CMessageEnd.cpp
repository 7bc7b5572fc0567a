/*
 * Destructor for the end-of-stream marker, which carries no data.
 */
#include "CMessageEnd.h"

CMessageEnd::~CMessageEnd() = default;
