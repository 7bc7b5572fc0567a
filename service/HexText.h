// Hexadecimal texts of the configuration and double-feed editors.
#pragma once

#include "CString.h"

// Upper-case digits without leading zeros; "0" for 0.
CString FormatHex(DWORD value);

// The text as a hexadecimal number, either case; digits above the lowest 32 bits are lost. A text
// with any other character (a blank included) gives 0 and *pbValid FALSE, so no caller writes a
// number that the user did not type; an empty text is 0.
DWORD ParseHex(LPCSTR pszText, BOOL* pbValid = NULL);
