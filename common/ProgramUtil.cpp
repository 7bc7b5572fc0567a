/*
 * Answers questions about the running program through the system's module, temp-path, profile and
 * version functions. The module path feeds both the folder and the INI path, and each INI reader
 * rebuilds that path on every call. Version strings come from the file's version block, looked up
 * under the first language and code page pair it lists.
 */
#include "ProgramUtil.h"

#include <cstdio>
#include <vector>

#include "Windows.h"

namespace
{
// Linux paths may be longer than MAX_PATH; a cut path would name another file.
constexpr DWORD kModulePathSize = 4096;

CString GetVersionString(LPCSTR pszPath, LPCSTR pszName)
{
    DWORD dwHandle = 0;
    DWORD nSize = GetFileVersionInfoSizeA(pszPath, &dwHandle);
    if (nSize == 0)
        return CString();
    std::vector<BYTE> block(nSize);
    if (!GetFileVersionInfoA(pszPath, dwHandle, nSize, block.data()))
        return CString();
    LPVOID pTranslation = nullptr;
    UINT nLength = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &pTranslation, &nLength) ||
        nLength < 2 * sizeof(WORD))
        return CString();
    // The first translation pair names the string table: the pair 0x0409, 0x0000 gives
    // "\\StringFileInfo\\04090000\\FileVersion". The length check above makes sure one whole pair
    // is present.
    const WORD* pPair = static_cast<const WORD*>(pTranslation);
    char szSubBlock[128];
    snprintf(szSubBlock, sizeof(szSubBlock), "\\StringFileInfo\\%04x%04x\\%s", unsigned(pPair[0]),
             unsigned(pPair[1]), pszName);
    LPVOID pValue = nullptr;
    if (!VerQueryValueA(block.data(), szSubBlock, &pValue, &nLength) || !pValue)
        return CString();
    return CString(static_cast<LPCSTR>(pValue), int(nLength));
}
}  // namespace

CString GetModulePath()
{
    std::vector<char> buffer(kModulePathSize, '\0');
    DWORD n = GetModuleFileNameA(NULL, buffer.data(), kModulePathSize);
    // GetModuleFileNameA returns the full buffer size when it had to cut the path, so a cut path
    // gives empty, the same as a failure.
    if (n == 0 || n >= kModulePathSize)
        return CString();
    return CString(buffer.data());
}

CString GetModuleFolder()
{
    CString path = GetModulePath();
    int nSep = path.ReverseFind(SXH_PATH_SEP);
    // nSep > 0 keeps a separator at the start, so "/prog" stays "/prog" rather than becoming
    // empty.
    return nSep > 0 ? path.Left(nSep) : path;
}

CString GetTempFolder()
{
    char folder[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, folder);
    return n == 0 || n >= MAX_PATH ? CString() : CString(folder);
}

CString GetTempFilePath(LPCSTR name)
{
    const CString folder = GetTempFolder();
    return folder.IsEmpty() ? folder : folder + name;
}

CString ReplacePathExtension(LPCSTR pszPath, LPCSTR pszExtension)
{
    CString path(pszPath);
    int nSep = path.ReverseFind(SXH_PATH_SEP);
    // A dot before the last separator is not an extension either: "/a/b.c/prog" gives
    // "/a/b.c/prog.ini".
    int nDot = path.ReverseFind('.');
    // A leading dot names a hidden file, not an extension.
    if (nDot > nSep + 1)
        path = path.Left(nDot);
    return path + "." + pszExtension;
}

CString GetProgramIniPath()
{
    CString path = GetModulePath();
    return path.IsEmpty() ? path : ReplacePathExtension(path, "ini");
}

int GetProgramIniString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszBuffer, DWORD nSize)
{
    CString ini = GetProgramIniPath();
    if (!ini.IsEmpty())
        GetPrivateProfileStringA(pszSection, pszKey, pszDefault, pszBuffer, nSize, ini);
    else if (pszBuffer && nSize > 0)
        lstrcpynA(pszBuffer, pszDefault ? pszDefault : "", int(nSize));
    // The return value says nothing about what was read. A null default is copied as empty text.
    return 1;
}

int GetProgramIniInt(LPCSTR pszSection, LPCSTR pszKey, int nDefault)
{
    CString ini = GetProgramIniPath();
    if (ini.IsEmpty())
        return nDefault;
    return int(GetPrivateProfileIntA(pszSection, pszKey, nDefault, ini));
}

CString ReadProgramIniString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault)
{
    char buffer[1024] = {};
    GetProgramIniString(pszSection, pszKey, pszDefault, buffer, sizeof(buffer));
    return CString(buffer);
}

CString GetFileVersionString(LPCSTR pszPath)
{
    return GetVersionString(pszPath, "FileVersion");
}

CString GetLegalCopyrightString(LPCSTR pszPath)
{
    return GetVersionString(pszPath, "LegalCopyright");
}
