// The installation's table of access codes. One installation-wide salt and argon2id cost give one
// derived key per typed code, whatever level it grants; seven verifiers, keyed hashes of that key and
// the entry number, stand in the table's order (service, service, service, factory, checker, monitor,
// admin). The codes themselves are never stored and never logged. The file, as text:
//
//     argon2id t=<passes> m=<KiB> salt=<32 hex digits>
//     <64 hex digits>          (seven lines, the verifier of each entry in table order)
#pragma once

#include "CString.h"
#include "WinTypes.h"

enum
{
    ACCESS_CODE_ENTRIES = 7,
    ACCESS_CODE_SALT_BYTES = 16,
    ACCESS_CODE_KEY_BYTES = 32,
};

enum AccessCodeFileStatus
{
    ACCESS_CODES_OK,
    ACCESS_CODES_MISSING,
    ACCESS_CODES_UNREADABLE,
    ACCESS_CODES_DAMAGED,
    // Its group or other users may write it: anyone of them could grant themselves any level.
    ACCESS_CODES_UNSAFE,
};

struct AccessCodeTable
{
    ULONGLONG passes = 0;
    ULONGLONG memoryKiB = 0;
    BYTE salt[ACCESS_CODE_SALT_BYTES] = {};
    BYTE verifiers[ACCESS_CODE_ENTRIES][ACCESS_CODE_KEY_BYTES] = {};
};

// The program path with the extension "codes". Nothing the user controls (a variable, an argument)
// names another file: whoever did would choose the codes that the login accepts.
CString GetAccessCodeFilePath();
// Test programs: the table to read in place of the program's own (NULL or empty: the program's own
// again). The program itself never calls it.
void SetAccessCodeFilePathForTest(LPCSTR pszPath);

AccessCodeFileStatus LoadAccessCodeTable(LPCSTR pszPath, AccessCodeTable& table);
// The table form of the text of a file; anything but the form above is ACCESS_CODES_DAMAGED.
AccessCodeFileStatus ParseAccessCodeTable(const CString& text, AccessCodeTable& table);

// The code of the key file (the program path with the extension "KEY"): its first line, as it
// stands; empty when there is no file, no line, or the file cannot be read.
CString ReadKeyFileCode(LPCSTR pszPath);

// Whether a code can be checked against the table at all.
enum AccessCodeHashStatus
{
    ACCESS_HASH_OK,
    ACCESS_HASH_NO_LIBRARY, // libsodium does not start
    ACCESS_HASH_NO_MEMORY,  // the memory that the table's cost asks for cannot be had
};

// level: that of the first entry that the code verifies against, compared as given (the caller
// upper-cases it); 0 when none does, and whenever the answer is not ACCESS_HASH_OK: then no code can
// be checked, and asking for another would refuse every one.
AccessCodeHashStatus MatchAccessCode(LPCSTR pszCode, const AccessCodeTable& table, int& level);

// Whether a code, upper-cased as the login compares it, is one of the demonstration's codes. They are
// published, so they open the demonstration's program and no other, whatever table lies beside it.
bool IsDemonstrationCode(LPCSTR pszCode);

// The level that each entry of the table grants, by line.
const int kAccessCodeLevels[ACCESS_CODE_ENTRIES] = {1, 1, 1, 5, 3, 4, 6};
