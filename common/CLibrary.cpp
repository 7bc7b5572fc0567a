/*
 * Wraps one module handle around the Win32 loader: Load and Attach set it, Free and Detach clear
 * it, and the version getters read the string table of the module's own file through
 * GetVersionInfoString.
 */
#include "CLibrary.h"

#include <vector>

CLibrary::CLibrary() = default;

CLibrary::~CLibrary()
{
    Free();
}

HMODULE CLibrary::Load(LPCSTR file)
{
    m_hModule = LoadLibraryA(file);
    return m_hModule;
}

BOOL CLibrary::Free()
{
    BOOL ok = TRUE;
    // With no handle Free reports TRUE; the handle is cleared even when FreeLibrary fails.
    if (m_hModule)
        ok = FreeLibrary(m_hModule);
    m_hModule = NULL;
    return ok;
}

FARPROC CLibrary::GetProcAddress(LPCSTR name)
{
    return ::GetProcAddress(m_hModule, name);
}

int CLibrary::GetModuleFileName(char* buffer, int size)
{
    return int(GetModuleFileNameA(m_hModule, buffer, DWORD(size)));
}

BOOL CLibrary::GetFileVersion(char* buffer, int size)
{
    return GetVersionString("FileVersion", buffer, size);
}

BOOL CLibrary::GetLegalCopyright(char* buffer, int size)
{
    return GetVersionString("LegalCopyright", buffer, size);
}

BOOL CLibrary::Attach(HMODULE handle)
{
    if (!m_hModule)
        m_hModule = handle;
    return TRUE;
}

HMODULE CLibrary::Detach()
{
    HMODULE h = m_hModule;
    m_hModule = NULL;
    return h;
}

BOOL CLibrary::GetVersionString(LPCSTR name, char* buffer, int size)
{
    char path[MAX_PATH] = "";
    // A path cut to the buffer names another file, whose version would be taken for this one's.
    const int length = GetModuleFileName(path, sizeof path);
    // GetModuleFileNameA returns the buffer size when it cuts the path, hence the upper bound.
    if (length <= 0 || length >= int(sizeof path))
        return FALSE;
    return GetVersionInfoString(path, name, buffer, size);
}

BOOL GetVersionInfoString(LPCSTR file, LPCSTR name, char* buffer, int size)
{
    DWORD handle = 0;
    DWORD length = GetFileVersionInfoSizeA(file, &handle);
    if (length == 0)
        return FALSE;
    std::vector<BYTE> block(length);
    if (!GetFileVersionInfoA(file, handle, length, block.data()))
        return FALSE;
    const WORD* translation = NULL;
    UINT got = 0;
    // The translation table holds WORD pairs of language and code page; the first pair picks the
    // string block.
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", (LPVOID*)&translation, &got) ||
        !translation || got < 2 * sizeof(WORD))
        return FALSE;
    char sub[1024]; // wsprintfA writes at most 1024 bytes
    // Each WORD becomes four hex digits: language 0x0409 and code page 0x04b0 give
    // \StringFileInfo\040904b0\FileVersion.
    wsprintfA(sub, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
    LPCSTR value = NULL;
    if (!VerQueryValueA(block.data(), sub, (LPVOID*)&value, &got) || !value)
        return FALSE;
    // lstrcpynA copies at most size - 1 characters and always terminates the buffer.
    lstrcpynA(buffer, value, size);
    return TRUE;
}
