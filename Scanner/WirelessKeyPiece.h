// The installation's wireless key piece file: its first line holds the 8-digit piece. The piece is
// never logged.
#pragma once

#include "CString.h"
#include "WinTypes.h"

// The piece in the file, or empty when the file is missing or its first line holds no 8 digits
// (blanks around them aside).
CString ReadWirelessKeyPiece(LPCSTR pszPath);
