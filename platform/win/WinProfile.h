// Private profile (INI) files: our own reader with the Win32 rules (nothing writes them).
//
// Sections and keys are case-insensitive and the first match wins (only the first section of a name is
// consulted); ';' starts a comment line; keys and values are trimmed and one pair of enclosing quotes
// (" or ') is removed. Lines that cannot be read (no '=', overlong, containing NUL) are skipped.
#pragma once

#include "WinTypes.h"

// Key NULL lists the keys of the section, section NULL the sections: each terminated, then a final NUL.
// The value is cut to nSize - 1 and terminated; a cut list returns nSize - 2. Missing file or key: the
// default with its trailing blanks removed.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
// Leading digits of the value: an optional sign, "0x" for hex. Missing or empty value: the default.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
