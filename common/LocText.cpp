/*
 * Translates program texts through one table, loaded on first use from the first path in
 * LocGetSearchPaths that yields a table, into the language set by LocSetLanguage. LocGetFormat
 * also compares the printf conversions of the translation with those of the English format and
 * falls back to English when they differ. When no file loads, every call returns the English text.
 */
#include "LocText.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Afx.h"
#include "CLocText.h"

namespace
{
// Built on first use, so it exists before any static object of the program translates a text.
CLocText& Table()
{
    static CLocText* s_pTable = new CLocText;
    return *s_pTable;
}

std::atomic<UINT> g_nLanguage{0x409};
// Worker threads translate too: the table is filled once and only read after that.
std::once_flag g_loadOnce;

void LoadFirstFound()
{
    // Load answers 1 only for a parsed file, so a missing, empty or too big file moves on to the
    // next path.
    for (const CString& path : LocGetSearchPaths())
        if (Table().Load(path))
            return;
}

void EnsureLoaded()
{
    // Concurrent first callers wait until the one load finishes; later calls return at once.
    std::call_once(g_loadOnce, LoadFirstFound);
}

// What a printf format reads from its arguments: each conversion's length and type, and each '*'.
std::string FormatSignature(LPCSTR psz)
{
    std::string sig;
    for (const char* p = psz; *p; ++p)
    {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        if (*p == '\0')
        {
            sig += "%!";
            break;
        }
        sig += '%';
        for (; *p; ++p)
        {
            char c = *p;
            // Flags, width and precision are dropped, but length modifiers, '*' and '$' change
            // what is read and are kept. "%-5.2f and %ld%%" gives "%f%ld", and a format ending in
            // a lone '%' adds "%!".
            if (c == '*' || c == '$' || std::strchr("hlLqjzt", c))
                sig += c;
            else if (std::strchr("diouxXeEfFgGaAcspn", c))
            {
                sig += c;
                break;
            }
            else if (!std::strchr("-+ #0123456789.'", c))
            {
                sig += '!';
                break;
            }
        }
        if (*p == '\0')
            break;
    }
    return sig;
}
}  // namespace

std::vector<CString> LocGetSearchPaths()
{
    std::vector<CString> paths;
    CString appName(AfxGetAppName());
    if (!appName.IsEmpty())
    {
        // The upper-cased application name itself is tried too, but only when it already ends in
        // ".LOC" and is longer than that suffix.
        paths.push_back(CString("." SXH_PATH_SEP_STR) + appName + ".LOC");
        CString upper(appName);
        upper.MakeUpper();
        if (upper.GetLength() > 5 && upper.Right(4) == ".LOC")
            paths.push_back(upper);
    }
    paths.push_back(CString("." SXH_PATH_SEP_STR "ServiceTool.LOC"));
    char szSystem[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryA(szSystem, MAX_PATH);
    // A result of MAX_PATH or more means the directory did not fit, so that path is left out.
    if (n > 0 && n < MAX_PATH)
        paths.push_back(CString(szSystem) + SXH_PATH_SEP_STR "Rirazid" SXH_PATH_SEP_STR "ServiceTool.LOC");
    return paths;
}

void LocSetLanguage(UINT nLangId)
{
    g_nLanguage = nLangId;
}

int LocLoadFile()
{
    EnsureLoaded();
    return 1;
}

CString LocGetString(LPCSTR pszEnglish)
{
    if (!pszEnglish)
        return CString();
    EnsureLoaded();
    return Table().Translate(pszEnglish, g_nLanguage);
}

CString LocGetFormat(LPCSTR pszEnglishFormat)
{
    CString translation = LocGetString(pszEnglishFormat);
    if (pszEnglishFormat && FormatSignature(translation) != FormatSignature(pszEnglishFormat))
        return CString(pszEnglishFormat);
    return translation;
}

int LocGetTextLength(LPCSTR pszEnglish)
{
    return LocGetString(pszEnglish).GetLength();
}

LPSTR LocGetText(LPSTR pszBuffer, LPCSTR pszEnglish)
{
    CString text = LocGetString(pszEnglish);
    // The buffer must hold LocGetTextLength plus one bytes, because the terminator is copied too.
    std::memcpy(pszBuffer, text.GetString(), size_t(text.GetLength()) + 1);
    return pszBuffer;
}

LPSTR LocGetFontFace(LPSTR pszFont)
{
    if (char* pSlash = std::strchr(pszFont, '/'))
        *pSlash = '\0';
    return pszFont;
}

int LocGetFontSize(LPCSTR pszFont)
{
    const char* pSlash = std::strchr(pszFont, '/');
    // A font such as "Face/10" has size 10. Without '/' the size is 8, and text after the slash
    // that is not a number gives 0.
    return pSlash ? std::atoi(pSlash + 1) : 8;
}
