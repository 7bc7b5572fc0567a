#include "AccessCodes.h"

#include <sodium.h>

#include <cstring>
#include <string>
#include <vector>

#include "CFileException.h"
#include "CStdioFile.h"
#include "ProgramUtil.h"
#include "WinFile.h"
#include "WinFileAccess.h"
#include "WinModule.h"

namespace
{
// The table is eight short lines; anything much longer is not one.
const DWORD kMaxFileBytes = 4096;
// Bounds of the cost a file may ask for: below them a hash is cheap to guess, above them one login
// could exhaust the machine.
const ULONGLONG kMaxPasses = 16;
const ULONGLONG kMaxMemoryKiB = 1024 * 1024;

bool ParseHexBytes(const std::string& text, BYTE* out, size_t count)
{
    if (text.size() != 2 * count)
        return false;
    size_t written = 0;
    return sodium_hex2bin(out, count, text.data(), text.size(), NULL, &written, NULL) == 0 && written == count;
}

// A decimal number of at most 9 digits after the given prefix.
bool ParseField(const std::string& word, const char* prefix, ULONGLONG& value)
{
    const size_t n = std::strlen(prefix);
    if (word.compare(0, n, prefix) != 0 || word.size() == n || word.size() > n + 9)
        return false;
    value = 0;
    for (size_t i = n; i < word.size(); i++)
    {
        if (word[i] < '0' || word[i] > '9')
            return false;
        value = value * 10 + ULONGLONG(word[i] - '0');
    }
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Closes the handle on every way out.
struct FileHandle
{
    HANDLE h;
    ~FileHandle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

std::string g_testTablePath;

// The README's table, which ./run writes beside the demonstration's program.
const char* const kDemonstrationCodes[ACCESS_CODE_ENTRIES] = {
    "DEMOSERVICEA", "DEMOSERVICEB", "DEMOSERVICEC", "DEMOFACTORY", "DEMOCHECKER", "DEMOMONITOR", "DEMOADMIN"};
} // namespace

void SetAccessCodeFilePathForTest(LPCSTR pszPath) { g_testTablePath = pszPath ? pszPath : ""; }

CString GetAccessCodeFilePath()
{
    if (!g_testTablePath.empty())
        return CString(g_testTablePath.c_str());
    CString module = GetModulePath();
    return module.IsEmpty() ? module : ReplacePathExtension(module, "codes");
}

AccessCodeFileStatus ParseAccessCodeTable(const CString& text, AccessCodeTable& table)
{
    std::vector<std::string> lines;
    for (const std::string& line : Split(std::string((LPCSTR)text, size_t(text.GetLength())), '\n'))
        lines.push_back(TrimBlanks(line));
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.size() != 1 + ACCESS_CODE_ENTRIES)
        return ACCESS_CODES_DAMAGED;

    const std::vector<std::string> head = Split(lines[0], ' ');
    AccessCodeTable parsed;
    if (head.size() != 4 || head[0] != "argon2id" || !ParseField(head[1], "t=", parsed.passes) ||
        !ParseField(head[2], "m=", parsed.memoryKiB) || head[3].compare(0, 5, "salt=") != 0 ||
        !ParseHexBytes(head[3].substr(5), parsed.salt, ACCESS_CODE_SALT_BYTES))
        return ACCESS_CODES_DAMAGED;
    if (parsed.passes < crypto_pwhash_OPSLIMIT_MIN || parsed.passes > kMaxPasses ||
        parsed.memoryKiB * 1024 < crypto_pwhash_MEMLIMIT_MIN || parsed.memoryKiB > kMaxMemoryKiB)
        return ACCESS_CODES_DAMAGED;
    for (int entry = 0; entry < ACCESS_CODE_ENTRIES; entry++)
        if (!ParseHexBytes(lines[1 + entry], parsed.verifiers[entry], ACCESS_CODE_KEY_BYTES))
            return ACCESS_CODES_DAMAGED;
    table = parsed;
    return ACCESS_CODES_OK;
}

AccessCodeFileStatus LoadAccessCodeTable(LPCSTR pszPath, AccessCodeTable& table)
{
    if (!pszPath || !*pszPath)
        return ACCESS_CODES_MISSING;
    FileHandle file{CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                NULL)};
    if (file.h == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ACCESS_CODES_MISSING
                                                                               : ACCESS_CODES_UNREADABLE;
    }
    if (SxhIsFileWritableByOthers(file.h))
        return ACCESS_CODES_UNSAFE;
    std::vector<char> bytes(kMaxFileBytes + 1);
    DWORD total = 0;
    for (;;)
    {
        DWORD got = 0;
        if (!ReadFile(file.h, bytes.data() + total, DWORD(bytes.size()) - total, &got, NULL))
            return ACCESS_CODES_UNREADABLE;
        if (got == 0)
            break;
        total += got;
        if (total > kMaxFileBytes)
            return ACCESS_CODES_DAMAGED;
    }
    if (std::memchr(bytes.data(), '\0', total))
        return ACCESS_CODES_DAMAGED;
    return ParseAccessCodeTable(CString(bytes.data(), int(total)), table);
}

bool IsDemonstrationCode(LPCSTR pszCode)
{
    for (LPCSTR word : kDemonstrationCodes)
        if (pszCode && std::strcmp(pszCode, word) == 0)
            return true;
    return false;
}

CString ReadKeyFileCode(LPCSTR pszPath)
{
    CString code;
    CStdioFile file;
    if (!pszPath || !*pszPath || !file.Open(pszPath, CFile::modeRead | CFile::typeText))
        return code;
    // A key file that opens but cannot be read is no code either: the login moves on to the next source.
    try
    {
        if (!file.ReadString(code))
            code.Empty();
        file.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
        code.Empty();
    }
    return code;
}

AccessCodeHashStatus MatchAccessCode(LPCSTR pszCode, const AccessCodeTable& table, int& level)
{
    level = 0;
    // The table holds words of letters only, so an empty code need not cost a slow hash.
    if (!pszCode || !*pszCode)
        return ACCESS_HASH_OK;
    if (sodium_init() < 0)
        return ACCESS_HASH_NO_LIBRARY;
    // The system promises memory that it may not have; a hash beyond what is free would push the
    // machine into swapping or have the process killed instead of failing.
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    if (GlobalMemoryStatusEx(&memory) && table.memoryKiB * 1024 > memory.ullAvailPhys)
        return ACCESS_HASH_NO_MEMORY;
    BYTE key[ACCESS_CODE_KEY_BYTES];
    // The parser keeps every other argument inside the hash's bounds: only the memory can fail it.
    if (crypto_pwhash(key, sizeof(key), pszCode, std::strlen(pszCode), table.salt, table.passes,
                      size_t(table.memoryKiB * 1024), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return ACCESS_HASH_NO_MEMORY;
    // Every entry is compared, in constant time, so neither the time nor the order tells which matched.
    for (int entry = ACCESS_CODE_ENTRIES - 1; entry >= 0; entry--)
    {
        const BYTE number = BYTE(entry + 1);
        BYTE verifier[ACCESS_CODE_KEY_BYTES];
        crypto_generichash(verifier, sizeof(verifier), &number, 1, key, sizeof(key));
        const int equal = sodium_memcmp(verifier, table.verifiers[entry], sizeof(verifier)) == 0;
        level = equal ? kAccessCodeLevels[entry] : level;
    }
    sodium_memzero(key, sizeof(key));
    return ACCESS_HASH_OK;
}
