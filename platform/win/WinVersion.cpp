/*
 * Serves the program's own version resource, the OS version and the UI language without a real
 * resource section. A version block is built once from compiled-in strings: a magic tag, its total
 * size, one language and code-page pair, then NUL-terminated name and value pairs ending in an
 * empty name. GetFileVersionInfoSizeA and GetFileVersionInfoA hand out that block only when the
 * path names the running executable. VerQueryValueA then reads the caller's copy back and answers
 * with pointers into it. GetVersionExA reports a fixed OS version that a test hook may override,
 * and GetUserDefaultLangID maps the POSIX locale variables to a LANGID.
 */
#include "WinModule.h"

#include "WinFile.h"
#include "VersionBlock.h"
#include "WinTestHooks.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Block layout: "SXHV", the DWORD size of the block, the translation (WORD language, WORD code page),
// then name and value pairs, each terminated, and a final empty name.
const char kMagic[4] = {'S', 'X', 'H', 'V'};
// Magic takes bytes 0-3 and the size takes bytes 4-7, so the translation sits at 8 and the first
// name at 12; VerQueryValueA reads these same offsets back, so they must agree with BuildBlock.
const size_t kTranslationOffset = 8;
const size_t kStringsOffset = 12;

// BuildBlock writes the rows in this order, and VerQueryValueA returns the first name that matches
// regardless of ASCII case.
const char* const kStrings[][2] = {
    {"FileVersion", SXH_VERSION_FILEVERSION},
    {"ProductVersion", SXH_VERSION_PRODUCTVERSION},
    {"LegalCopyright", SXH_VERSION_LEGALCOPYRIGHT},
    {"FileDescription", SXH_VERSION_FILEDESCRIPTION},
    {"ProductName", SXH_VERSION_PRODUCTNAME},
};

// Starts with kStringsOffset zero bytes and fills magic and translation in place, then appends the
// pairs. The size is written last because only then is the length known: pairs totalling 100 bytes
// with their terminators give 12 + 100 + 1 = 113.
std::vector<BYTE> BuildBlock()
{
    std::vector<BYTE> block(kStringsOffset);
    std::memcpy(block.data(), kMagic, 4);
    const WORD translation[2] = {SXH_VERSION_TRANSLATION_LANG, SXH_VERSION_TRANSLATION_CODEPAGE};
    std::memcpy(block.data() + kTranslationOffset, translation, 4);
    for (const auto& entry : kStrings)
    {
        // Copies the terminating NUL too (length + 1), so each name and each value ends in its own
        // zero byte.
        block.insert(block.end(), entry[0], entry[0] + std::strlen(entry[0]) + 1);
        block.insert(block.end(), entry[1], entry[1] + std::strlen(entry[1]) + 1);
    }
    // The empty name that ends the list; VerQueryValueA stops its scan on it.
    block.push_back(0);
    const DWORD size = DWORD(block.size());
    std::memcpy(block.data() + 4, &size, 4);
    return block;
}

// Built on the first call and never freed, so the returned reference stays valid for the rest of
// the process, including during static destruction; C++11 makes this first-call initialisation
// thread-safe.
const std::vector<BYTE>& Block()
{
    static const std::vector<BYTE>* block = new std::vector<BYTE>(BuildBlock());
    return *block;
}

// Returns the canonical absolute path with symlinks, "." and ".." resolved, or an empty string
// when realpath fails, for example for a file that does not exist.
std::string RealPath(const char* path)
{
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string();
}

// True only when file and the running executable resolve to the same canonical path, so a relative
// path or a symlink to the program also matches; null, empty or unresolvable names give false.
bool IsProgramFile(LPCSTR file)
{
    if (!file || !*file)
        return false;
    char program[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(NULL, program, sizeof(program));
    // A return equal to the buffer size means the name was truncated, so it is refused rather than
    // compared.
    if (n == 0 || n >= sizeof(program))
        return false;
    const std::string a = RealPath(file);
    return !a.empty() && a == RealPath(program);
}

// Compares exactly n bytes, folding only ASCII A-Z, so both strings must have n readable bytes or
// differ before either one ends.
bool EqualNoCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // The size check comes first, so EqualNoCase never reads past text's terminator.
    return text.size() >= n && EqualNoCase(text.c_str(), prefix, n);
}

} // namespace

// The handle is always set to 0. The size returned is that of the whole block, which
// GetFileVersionInfoA then needs as its minimum dwLen.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle)
{
    if (lpdwHandle)
        *lpdwHandle = 0;
    if (!IsProgramFile(lptstrFilename))
    {
        SetLastError(1813); // ERROR_RESOURCE_TYPE_NOT_FOUND
        return 0;
    }
    return DWORD(Block().size());
}

// dwHandle is ignored. A null buffer reports ERROR_INVALID_PARAMETER before the path is looked at;
// a path other than the program's reports 1813.
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData)
{
    if (!lpData || !IsProgramFile(lptstrFilename))
    {
        SetLastError(lpData ? 1813 : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<BYTE>& block = Block();
    // The whole block is copied or nothing is, so dwLen must be at least what
    // GetFileVersionInfoSizeA returned.
    if (dwLen < block.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpData, block.data(), block.size());
    return TRUE;
}

// Reads only the caller's copy, never Block(), and hands back pointers into it, so results live
// only as long as that copy; failures set no last error. It accepts the exact translation path, or
// "\StringFileInfo\" followed by the pair in hex, a backslash and a value name.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen)
{
    if (!pBlock || !lpSubBlock || !lplpBuffer)
        return FALSE;
    const BYTE* block = static_cast<const BYTE*>(pBlock);
    if (std::memcmp(block, kMagic, 4) != 0)
        return FALSE;
    DWORD size;
    std::memcpy(&size, block + 4, 4);
    // A block smaller than the 12-byte header plus the list's final zero cannot be scanned.
    if (size < kStringsOffset + 1)
        return FALSE;
    const std::string query(lpSubBlock);
    // The length test after the case-insensitive compare rejects longer queries that merely start
    // with this path.
    if (EqualNoCase(query.c_str(), "\\VarFileInfo\\Translation", 24) && query.size() == 24)
    {
        *lplpBuffer = const_cast<BYTE*>(block + kTranslationOffset);
        if (puLen)
            *puLen = 4;
        return TRUE;
    }
    const char prefix[] = "\\StringFileInfo\\";
    if (!StartsWithNoCase(query, prefix))
        return FALSE;
    const std::string rest = query.substr(sizeof(prefix) - 1);
    WORD translation[2];
    std::memcpy(translation, block + kTranslationOffset, 4);
    char expected[16];
    // Builds the lowercase hex key from the block's own translation: 0x0409 and 0x04B0 would give
    // "040904b0\". Upper-case queries still match because the comparison folds case.
    std::snprintf(expected, sizeof(expected), "%04x%04x\\", translation[0], translation[1]);
    if (!StartsWithNoCase(rest, expected))
        return FALSE;
    // Drops the 8 hex digits and the backslash, leaving the value name.
    const std::string name = rest.substr(9);
    const char* p = reinterpret_cast<const char*>(block + kStringsOffset);
    const char* end = reinterpret_cast<const char*>(block + size);
    // Walks pairs only up to the size the block records; each strnlen is bounded by end, so an
    // unterminated last string cannot run past it.
    while (p < end && *p)
    {
        const char* entryName = p;
        const size_t nameLength = strnlen(p, size_t(end - p));
        p += nameLength + 1;
        // A name with no room left for a value ends the scan as a failure.
        if (p >= end)
            return FALSE;
        const char* value = p;
        const size_t valueLength = strnlen(p, size_t(end - p));
        p += valueLength + 1;
        if (p > end)
            return FALSE;
        if (nameLength == name.size() && EqualNoCase(entryName, name.c_str(), nameLength))
        {
            *lplpBuffer = const_cast<char*>(value);
            if (puLen)
                *puLen = UINT(valueLength + 1);
            return TRUE;
        }
    }
    return FALSE;
}

// Only the plain and extended structure sizes are accepted, and the declared size is exactly the
// span that gets cleared below.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation)
{
    if (!lpVersionInformation || (lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                                  lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD major = 6, minor = 1;
    if (const char* text = SxhTestHookValue("SXH_OS_VERSION"))
    {
        unsigned a, b;
        char extra;
        // Requires exactly "major.minor": the trailing %c catches extra text. "5.1" gives 5 and 1,
        // while "5.1.2600" converts three fields and is ignored, as is any part of 100 or more.
        if (std::sscanf(text, "%u.%u%c", &a, &b, &extra) == 2 && a < 100 && b < 100)
        {
            major = a;
            minor = b;
        }
    }
    // Only the three listed pairs get a build number; any other hooked version reports build 0.
    DWORD build = 0;
    if (major == 5 && minor == 0)
        build = 2195;
    else if (major == 5 && minor == 1)
        build = 2600;
    else if (major == 6 && minor == 1)
        build = 7601;
    const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    // Clears everything after the size field, including the service-pack string and any extended
    // fields, so whatever is not set below reads as zero.
    std::memset(reinterpret_cast<BYTE*>(lpVersionInformation) + sizeof(DWORD), 0, size - sizeof(DWORD));
    lpVersionInformation->dwMajorVersion = major;
    lpVersionInformation->dwMinorVersion = minor;
    lpVersionInformation->dwBuildNumber = build;
    lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

namespace
{

struct LocaleId
{
    const char* locale;
    LANGID id;
};

// The exact lookup may hit any row, but the language fallback takes the first row of each
// language, so row order decides that case.
const LocaleId kLocales[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"ja_JP", 0x0411},
    {"de_DE", 0x0407}, {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"it_IT", 0x0410},
    {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"zh_CN", 0x0804},
    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"ko_KR", 0x0412}, {"ru_RU", 0x0419}, {"pl_PL", 0x0415},
    {"cs_CZ", 0x0405}, {"sv_SE", 0x041D}, {"da_DK", 0x0406}, {"fi_FI", 0x040B}, {"nb_NO", 0x0414},
    {"tr_TR", 0x041F}, {"hu_HU", 0x040E}, {"el_GR", 0x0408},
};

} // namespace

// Takes the first non-empty value of LC_ALL, LC_MESSAGES and LANG, in that priority, and returns
// 0x0409 when none is set.
LANGID GetUserDefaultLangID()
{
    const char* value = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        value = std::getenv(variable);
        if (value && *value)
            break;
        value = nullptr;
    }
    if (!value)
        return 0x0409;
    std::string locale(value);
    // Cuts off the code set and the modifier, so "de_CH.UTF-8" becomes "de_CH" and is found as
    // 0x0807; a value with neither '.' nor '@' stays whole.
    locale = locale.substr(0, locale.find_first_of(".@"));
    for (const auto& entry : kLocales)
        if (locale == entry.locale)
            return entry.id;
    // The language alone: its primary id with the default sublanguage.
    const std::string language = locale.substr(0, locale.find('_'));
    // Falls back to the first row with the same two-letter language: "de_LU" finds de_DE, and
    // MAKELANGID(0x07, 1) gives 0x0407. Values such as "C" or "POSIX" match nothing and end in
    // 0x0409.
    for (const auto& entry : kLocales)
        if (std::string(entry.locale).compare(0, 2, language) == 0 && language.size() == 2)
            return MAKELANGID(PRIMARYLANGID(entry.id), 1);
    return 0x0409;
}
