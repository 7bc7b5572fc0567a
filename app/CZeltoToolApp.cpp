#include "CZeltoToolApp.h"

#include <cstdlib>
#include <cstring>
#include <future>
#include <system_error>

#include "AccessCodes.h"
#include "CArrayT.h"
#include "CListT.h"
#include "CCheckWizard.h"
#include "CConfig.h"
#include "CFactoryQAMode.h"
#include "CFactoryWaitDeviceDlg.h"
#include "CPasswordDialog.h"
#include "CQozArchiveString.h"
#include "CWaitDeviceArrival.h"
#include "CZeltoToolDlg.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "StringResources.h"
#include "SxhUiHooks.h"
#include "resource.h"

#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

namespace
{
const char kSharedFilesKey[] = "SOFTWARE\\Morva Electronics Inc.\\Shared Files";
const char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const DWORD kPathSize = 260;
// The maker's folders below Program Files and Common Files.
const char kSharedFilesFolderFormat[] =
    "%s" SXH_PATH_SEP_STR "Morva Electronics" SXH_PATH_SEP_STR "Shared Files" SXH_PATH_SEP_STR "%s";
const char kCommonFilesFolderFormat[] = "%s" SXH_PATH_SEP_STR "Morva Electronics" SXH_PATH_SEP_STR "%s";

// The one mutex of the hand-over, owned by the main thread.
HANDLE g_hInstanceMutex = NULL;

LPCSTR LevelName(int level)
{
    switch (level)
    {
    case 1: return "SERVICE";
    case 3: return "CHECKER";
    case 5: return "FACTORY";
    case 6: return "ADMIN";
    default: return "None";
    }
}

// One source's code: its level (0 moves on to the next source), unless no code can be checked.
struct CodeCheck
{
    AccessCodeHashStatus status = ACCESS_HASH_OK;
    int level = 0;
    // A demonstration code where the demonstration's codes are refused: worth no level, and told.
    bool demonstration = false;
};

// A table beside the tool may hold the published codes (an older ./run wrote them there, or anyone
// who copied the tool beside a table of their own): they are refused before the table is asked.
CodeCheck CheckCode(CString code, const AccessCodeTable& table, BOOL demonstrationCodes)
{
    code.MakeUpper();
    CodeCheck check;
    if (!demonstrationCodes && IsDemonstrationCode(code))
        check.demonstration = true;
    else
        check.status = MatchAccessCode(code, table, check.level);
    return check;
}

// The user learns why a code that the README gives opens nothing here; the login goes on as after a
// wrong code.
CodeCheck Told(const CodeCheck& check)
{
    if (check.demonstration)
    {
        const CString text = LocGetString(
            "This code is for the simulated unit only (the demonstration); it does not open the tool on real units.");
        LogPrintf("%s\n", (LPCSTR)text);
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    }
    return check;
}

// Without a usable table no code can match, and the password dialog would ask for ever.
void ReportAccessCodeFile(AccessCodeFileStatus status, const CString& path)
{
    LPCSTR format = "The access-code file \"%s\" is damaged.";
    switch (status)
    {
    case ACCESS_CODES_MISSING: format = "The access-code file \"%s\" is missing."; break;
    case ACCESS_CODES_UNREADABLE: format = "The access-code file \"%s\" cannot be read."; break;
    case ACCESS_CODES_UNSAFE: format = "The access-code file \"%s\" can be changed by users other than its owner."; break;
    default: break;
    }
    CString text;
    text.Format(LocGetFormat(format), (LPCSTR)path);
    LogPrintf("%s\n", (LPCSTR)text);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

// When the hash cannot run, every code would be refused without a word, for ever.
void ReportAccessCodeHash(AccessCodeHashStatus status, const AccessCodeTable& table, const CString& path)
{
    CString text;
    if (status == ACCESS_HASH_NO_LIBRARY)
        text = LocGetString("The access codes cannot be checked: the hash library does not start.");
    else
        text.Format(LocGetFormat("The access codes cannot be checked: the %llu KiB of memory that the hash of \"%s\" "
                                 "needs for each code cannot be had."),
                    (unsigned long long)table.memoryKiB, (LPCSTR)path);
    LogPrintf("%s\n", (LPCSTR)text);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

// The device layer's operator messages (a failed adjustment, a scan the unit stopped) reach the user
// here; the window layer carries a worker's box to the UI thread.
void ShowScannerMessage(LPCSTR text, LPCSTR caption)
{
    if (caption && *caption)
        MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
    else
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

typedef int (*DRIVERTOFLINTKEY)(LPCSTR pszModel, int nResume);
typedef BOOL (*SHGETSPECIALFOLDERPATH)(HWND, LPSTR, int, BOOL);

// The module in a folder; a path that does not fit its buffer is not tried, since its cut form
// names another file.
HMODULE LoadFromFolder(LPCSTR pszFormat, LPCSTR pszFolder, LPCSTR pszName)
{
    char path[kPathSize];
    const int length = snprintf(path, sizeof(path), pszFormat, pszFolder, pszName);
    if (length < 0 || length >= int(sizeof(path)))
        return NULL;
    return CZeltoToolApp::LoadLibraryReport(path);
}

HMODULE LoadFromSpecialFolder(int csidl, LPCSTR pszFormat, LPCSTR pszName)
{
    HMODULE hShell = GetModuleHandleA("Shell32.dll");
    if (!hShell)
        return NULL;
    SHGETSPECIALFOLDERPATH pfn =
        reinterpret_cast<SHGETSPECIALFOLDERPATH>(
        reinterpret_cast<void (*)()>(GetProcAddress(hShell, "SHGetSpecialFolderPathA")));
    char folder[kPathSize] = {};
    if (!pfn || !pfn(NULL, folder, csidl, FALSE))
        return NULL;
    return LoadFromFolder(pszFormat, folder, pszName);
}

HMODULE LoadFromRegistryFolder(LPCSTR pszKey, LPCSTR pszValue, LPCSTR pszFormat, LPCSTR pszName)
{
    char folder[kPathSize] = {};
    DWORD size = sizeof(folder);
    if (CZeltoToolApp::ReadRegistryString(pszKey, folder, pszValue, &size) != ERROR_SUCCESS)
        return NULL;
    return LoadFromFolder(pszFormat, folder, pszName);
}
} // namespace

const char CZeltoToolApp::kDeviceName[] = "STI\\MORVA SX-H480 USB";
const char CZeltoToolApp::kAppName[] = "SXH480 Tool";

BEGIN_MESSAGE_MAP(CZeltoToolApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CZeltoToolApp::CZeltoToolApp() : m_nUserLevel(0)
{
    SxhSetStringResourceProc(&SxhFindStringResource);
    LocSetLanguage(GetUserDefaultLangID());
    free(const_cast<char*>(m_pszAppName));
    m_pszAppName = strdup(kAppName);
}

CZeltoToolApp::~CZeltoToolApp() = default;

CZeltoToolApp& GetApp() { return *static_cast<CZeltoToolApp*>(AfxGetApp()); }

CScannerZelto* GetScanner()
{
    CZeltoToolApp* app = static_cast<CZeltoToolApp*>(AfxGetApp());
    return app ? &app->m_Scanner : NULL;
}

int GetUserLevel()
{
    CZeltoToolApp* app = static_cast<CZeltoToolApp*>(AfxGetApp());
    return app ? app->m_nUserLevel : 0;
}

BOOL CZeltoToolApp::InitInstance()
{
    SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
    m_strSection = "General";
    ResetLogFile(m_LogSwitch);
    SetScanMessageProc(&ShowScannerMessage);
    if (DetermineUserLevel() == 0)
        return FALSE;
    m_Scanner.m_bDump = m_LogSwitch.GetValue();

    BOOL bFirstPass = TRUE;
    for (;;)
    {
        m_Scanner.LoadSettings();
        CConfig config;
        config.m_DeviceNames.AddTail(CString(kDeviceName));
        if (!bFirstPass && m_nUserLevel == 5)
        {
            CWordArray productIds;
            productIds.Add(0x4C21);
            if (WaitForNextScanner(config.m_DeviceNames, productIds) == IDCANCEL)
                break;
        }
        if (!config.FindDevice())
            break;
        bFirstPass = FALSE;
        // A name shorter than the Still Image form gives an empty model, and no hand-over.
        m_strModel = m_Scanner.GetScannerDeviceName().Mid(10, 8);
        m_strModel.Trim();
        m_strMutexName = "QOZ_MUTEX_" + m_strModel + "-Morva " + m_strModel;
        if (!SuspendButtonLauncher(m_strMutexName, m_strModel, 0))
        {
            ::MessageBox(NULL, LocGetString("Close GlideDeskPilot and tray again."), LocGetString("Caution"), MB_OK);
            break;
        }
        BOOL bClose = TRUE;
        switch (m_nUserLevel)
        {
        case 3: RunCheckerWizard(); break;
        case 5: bClose = RunFactoryQAMode() != 4; break;
        default: RunMainDialog(); break;
        }
        if (bClose)
        {
            m_Scanner.FlushEventData();
            m_Scanner.SerializeSettings(FALSE);
            m_Scanner.CloseDevice();
        }
        if (m_nUserLevel != 5)
            break;
    }
    SuspendButtonLauncher(m_strMutexName, m_strModel, 1);
    return FALSE;
}

int CZeltoToolApp::DetermineUserLevel()
{
    const CString tablePath = GetAccessCodeFilePath();
    AccessCodeTable table;
    const AccessCodeFileStatus status = LoadAccessCodeTable(tablePath, table);
    if (status != ACCESS_CODES_OK)
    {
        ReportAccessCodeFile(status, tablePath);
        return 0;
    }
    const auto checkCode = [&](const CString& code) { return CheckCode(code, table, m_bDemonstrationCodes); };
    CodeCheck check;

    const CString module = GetModulePath();
    if (!module.IsEmpty())
    {
        const CString code = ReadKeyFileCode(ReplacePathExtension(module, "KEY"));
        // Whatever the code turns out to be worth, a window comes next (the main dialog, the password
        // dialog or a message): the window system starts on this thread while the slow hash runs.
        std::future<CodeCheck> hashed;
        try
        {
            hashed = std::async(std::launch::async, [&] { return checkCode(code); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the hash runs here after the window system.
        }
        SxhStartUiThread();
        check = Told(hashed.valid() ? hashed.get() : checkCode(code));
    }
    if (check.status == ACCESS_HASH_OK && check.level == 0)
    {
        CQozArchiveString key;
        check = Told(checkCode(ReadArchiveString(key, m_strSection, "Key", "")));
    }
    while (check.status == ACCESS_HASH_OK && check.level == 0)
    {
        CPasswordDialog dlg;
        CString code;
        if (dlg.QueryPassword(code) != IDOK)
            return 0;
        check = Told(checkCode(code));
    }
    if (check.status != ACCESS_HASH_OK)
    {
        ReportAccessCodeHash(check.status, table, tablePath);
        return 0;
    }
    m_nUserLevel = check.level;
    LogPrintf("User = %s\n", LevelName(check.level));
    return check.level;
}

INT_PTR CZeltoToolApp::RunMainDialog()
{
    CZeltoToolDlg dlg;
    m_pMainWnd = &dlg;
    const INT_PTR result = LocDoModal(dlg, IDD_ZELTOTOOL_DIALOG);
    m_pMainWnd = NULL;
    return result;
}

INT_PTR CZeltoToolApp::RunCheckerWizard() { return CCheckWizard::RunChecks(CCheckWizard::MODE_CHECKER); }

// The factory dialogs keep the font of their templates.
INT_PTR CZeltoToolApp::RunFactoryQAMode()
{
    CFactoryQAMode dlg;
    return dlg.DoModal();
}

INT_PTR CZeltoToolApp::WaitForNextScanner(CStringList& names, CWordArray& productIds)
{
    CFactoryWaitDeviceDlg dlg(NULL, &names, &productIds);
    return dlg.DoModal();
}

int CZeltoToolApp::SuspendButtonLauncher(LPCSTR pszMutexName, LPCSTR pszModel, int nResume)
{
    if (!pszModel || !*pszModel || !IsWindows2000())
        return 1;
    if (!CallButtonLauncher(pszModel, nResume))
        return 0;
    if (LOBYTE(nResume))
        ReleaseInstanceMutex();
    else
        CreateInstanceMutex(pszMutexName);
    return 1;
}

int CZeltoToolApp::CallButtonLauncher(LPCSTR pszModel, int nResume)
{
    HMODULE hDriver = LoadSharedLibrary("DriverToFlintkey.dll");
    if (!hDriver)
        return 1;
    FARPROC proc = GetProcAddress(hDriver, "DriverToFlintkey3");
    if (!proc)
        proc = GetProcAddress(hDriver, "DriverToFlintkey");
    if (!proc)
    {
        FreeLibrary(hDriver);
        return 1;
    }
    const int result = reinterpret_cast<DRIVERTOFLINTKEY>(reinterpret_cast<void (*)()>(proc))(pszModel, nResume);
    FreeLibrary(hDriver);
    return result == 0 ? 1 : 0;
}

HMODULE CZeltoToolApp::LoadSharedLibrary(LPCSTR pszName)
{
    if (std::strchr(pszName, SXH_PATH_SEP))
        return LoadLibraryReport(pszName);
    char path[kPathSize] = {};
    DWORD size = sizeof(path);
    HMODULE h = NULL;
    if (ReadRegistryString(kSharedFilesKey, path, pszName, &size) == ERROR_SUCCESS)
        h = LoadLibraryReport(path);
    if (!h)
        h = LoadFromRegistryFolder(kSharedFilesKey, NULL, "%s" SXH_PATH_SEP_STR "%s", pszName);
    if (!h)
        h = LoadFromSpecialFolder(CSIDL_PROGRAM_FILES, kSharedFilesFolderFormat, pszName);
    if (!h)
        h = LoadFromRegistryFolder(kWindowsKey, "ProgramFilesDir", kSharedFilesFolderFormat, pszName);
    if (!h)
        h = LoadFromSpecialFolder(CSIDL_PROGRAM_FILES_COMMON, kCommonFilesFolderFormat, pszName);
    if (!h)
        h = LoadFromRegistryFolder(kWindowsKey, "CommonFilesDir", kCommonFilesFolderFormat, pszName);
    if (!h)
        h = LoadLibraryReport(pszName);
    return h;
}

HMODULE CZeltoToolApp::LoadLibraryReport(LPCSTR pszPath) { return LoadLibraryExA(pszPath, NULL, 0); }

LONG CZeltoToolApp::ReadRegistryString(LPCSTR pszKey, LPSTR pszBuffer, LPCSTR pszValueName, DWORD* pnSize)
{
    HKEY hKey = NULL;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, NULL, 0, KEY_READ, NULL, &hKey, &disposition);
    if (result != ERROR_SUCCESS)
        return result;
    if (disposition != REG_OPENED_EXISTING_KEY)
    {
        RegCloseKey(hKey);
        return ERROR_PATH_NOT_FOUND;
    }
    DWORD type = 0;
    result = RegQueryValueExA(hKey, pszValueName, NULL, &type, reinterpret_cast<LPBYTE>(pszBuffer), pnSize);
    RegCloseKey(hKey);
    if (result == ERROR_SUCCESS && type != REG_SZ)
        return -1;
    return result;
}

int CZeltoToolApp::CreateInstanceMutex(LPCSTR pszName)
{
    if (!pszName || !*pszName)
        return 1;
    if (g_hInstanceMutex)
        return 0;
    HANDLE h = CreateMutexA(NULL, TRUE, pszName);
    if (!h)
        return 0;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle(h);
        return 0;
    }
    g_hInstanceMutex = h;
    return 1;
}

int CZeltoToolApp::ReleaseInstanceMutex()
{
    if (g_hInstanceMutex)
    {
        ReleaseMutex(g_hInstanceMutex);
        CloseHandle(g_hInstanceMutex);
        g_hInstanceMutex = NULL;
    }
    return 1;
}

BOOL CZeltoToolApp::IsWindows2000()
{
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 &&
           info.dwMinorVersion == 0;
}

// The systems that send device notifications are exactly the NT line.
BOOL CZeltoToolApp::IsWindowsNT() { return SystemSendsDeviceNotifications(); }
