// The installation's table of access codes: seven salted slow hashes, one a line, in the
// table's order (service, service, service, factory, checker, monitor, admin). The codes
// themselves are never stored and never logged.
#pragma once

#include "CString.h"
#include "WinTypes.h"

// $SXH_ACCESS_CODES when set, else the program path with the extension "codes".
CString GetAccessCodeFilePath();

// The level of the first entry whose hash the code verifies against, compared as given (the
// caller upper-cases it); 0 when none does, the file is missing or an entry is damaged.
int MatchAccessCode(LPCSTR pszCode, LPCSTR pszTablePath);

// The level that each entry of the table grants, by line.
const int kAccessCodeLevels[7] = {1, 1, 1, 5, 3, 4, 6};
