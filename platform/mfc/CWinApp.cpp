/*
 * Holds the application's names and registry profile, and publishes the newest application object
 * through g_app for AfxGetApp and the other Afx helpers. Name fields are malloc copies made by Dup
 * and released by Free. Profile calls build their key path with SectionPath, which stays empty
 * until SetRegistryKey runs. Until then, reads return their defaults and writes return FALSE.
 * KeyCloser closes each opened key on every return.
 */
#include "CWinApp.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Windows.h"

namespace
{
CWinApp* g_app = nullptr;

LPCSTR Dup(LPCSTR s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (copy)
        memcpy(copy, s, n);
    return copy;
}

void Free(LPCSTR& s)
{
    free(const_cast<char*>(s));
    s = nullptr;
}

// The program file's name without folder and extension.
CString ExeTitle()
{
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
    // A count of MAX_PATH means the path was cut, and that case yields an empty name.
    CString name(path, int(n < MAX_PATH ? n : 0));
    // ReverseFind gives -1 when there is no separator, so Mid(0) keeps the whole name.
    name = name.Mid(name.ReverseFind(SXH_PATH_SEP) + 1);
    int dot = name.ReverseFind('.');
    // dot > 0 keeps names whose only dot leads: "tool.bin" gives "tool", but ".rc" stays ".rc".
    return dot > 0 ? name.Left(dot) : name;
}

struct KeyCloser
{
    HKEY key = nullptr;
    ~KeyCloser()
    {
        if (key)
            RegCloseKey(key);
    }
};
} // namespace

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(nullptr), m_pszRegistryKey(nullptr), m_pszProfileName(nullptr), m_pszExeName(nullptr),
      m_hInstance(GetModuleHandleA(NULL))
{
    CString exe = ExeTitle();
    m_pszExeName = Dup(exe);
    m_pszAppName = Dup(lpszAppName ? lpszAppName : (LPCSTR)exe);
    m_nThreadID = GetCurrentThreadId();
    // Delete does not free the application object; its owner destroys it.
    m_bAutoDelete = FALSE;
    // A later CWinApp replaces this one. The destructor clears g_app only while it still points
    // here.
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
    Free(m_pszAppName);
    Free(m_pszRegistryKey);
    Free(m_pszProfileName);
    Free(m_pszExeName);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetRegistryKey(LPCSTR lpszRegistryKey)
{
    Free(m_pszRegistryKey);
    m_pszRegistryKey = Dup(lpszRegistryKey);
    Free(m_pszProfileName);
    m_pszProfileName = Dup(m_pszAppName);
}

CString CWinApp::SectionPath(LPCSTR lpszSection) const
{
    if (!m_pszRegistryKey || !*m_pszRegistryKey || !m_pszProfileName)
        return CString();
    // With key "K", application "App" and section "Sec", the path is Software\K\App\Sec. An empty
    // section stops at App.
    CString path = CString("Software\\") + m_pszRegistryKey + "\\" + m_pszProfileName;
    if (lpszSection && *lpszSection)
        path += CString("\\") + lpszSection;
    return path;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    CString path = SectionPath(lpszSection);
    KeyCloser k;
    if (!lpszEntry || path.IsEmpty() || RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k.key) != ERROR_SUCCESS)
        return UINT(nDefault);
    DWORD type = REG_NONE, value = 0, size = sizeof value;
    // Only a REG_DWORD of exactly four bytes is used. nDefault is returned as UINT, so -1 comes
    // back as 0xFFFFFFFF.
    if (RegQueryValueExA(k.key, lpszEntry, NULL, &type, reinterpret_cast<LPBYTE>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        return value;
    return UINT(nDefault);
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    CString path = SectionPath(lpszSection);
    KeyCloser k;
    if (!lpszEntry || path.IsEmpty() || RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k.key) != ERROR_SUCCESS)
        return CString(lpszDefault);
    DWORD type = REG_NONE, size = 0;
    // The first query only learns the size. The buffer gets one extra zero byte, so text stored
    // without a terminator still ends.
    if (RegQueryValueExA(k.key, lpszEntry, NULL, &type, NULL, &size) != ERROR_SUCCESS || type != REG_SZ)
        return CString(lpszDefault);
    std::vector<BYTE> data(size_t(size) + 1, 0);
    // If the value grew since the first query, this fails and the default is returned.
    if (RegQueryValueExA(k.key, lpszEntry, NULL, &type, data.data(), &size) != ERROR_SUCCESS || type != REG_SZ)
        return CString(lpszDefault);
    // The constructor stops at the first NUL, so a stored terminator is not kept in the text.
    return CString(reinterpret_cast<LPCSTR>(data.data()), int(size));
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    CString path = SectionPath(lpszSection);
    KeyCloser k;
    if (!lpszEntry || path.IsEmpty() ||
        RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE, NULL, &k.key, NULL) !=
            ERROR_SUCCESS)
        return FALSE;
    DWORD value = DWORD(nValue);
    return RegSetValueExA(k.key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    CString path = SectionPath(lpszSection);
    if (path.IsEmpty())
        return FALSE;
    if (!lpszEntry)
        return (lpszSection && *lpszSection) ? RegDeleteKeyA(HKEY_CURRENT_USER, path) == ERROR_SUCCESS : FALSE;
    KeyCloser k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE, NULL, &k.key, NULL) !=
        ERROR_SUCCESS)
        return FALSE;
    if (!lpszValue)
        return RegDeleteValueA(k.key, lpszEntry) == ERROR_SUCCESS;
    return RegSetValueExA(k.key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                          DWORD(strlen(lpszValue) + 1)) == ERROR_SUCCESS;
}

CWinApp* AfxGetApp() { return g_app; }

LPCSTR AfxGetAppName() { return g_app ? g_app->m_pszAppName : NULL; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : GetModuleHandleA(NULL); }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }
