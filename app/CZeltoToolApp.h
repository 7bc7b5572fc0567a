// The application: the one scanner object and the user level of the run, the login, and the
// device loop that opens the scanner, runs the mode of the level and closes the scanner again.
#pragma once

#include "Afx.h"
#include "AfxUi.h"
#include "CDialog.h"
#include "CQozArchiveLong.h"
#include "CScannerZelto.h"

class CZeltoToolApp : public CWinApp
{
public:
    CZeltoToolApp();
    ~CZeltoToolApp() override;

    BOOL InitInstance() override;

    int DetermineUserLevel();
    // Said by the demonstration's main alone: its login takes the published demonstration codes, which
    // every other program (the tool on real units above all) refuses.
    void AllowDemonstrationCodes() { m_bDemonstrationCodes = TRUE; }
    INT_PTR RunMainDialog();
    INT_PTR RunCheckerWizard();
    INT_PTR RunFactoryQAMode();

    static int SuspendButtonLauncher(LPCSTR pszMutexName, LPCSTR pszModel, int nResume);
    static int CallButtonLauncher(LPCSTR pszModel, int nResume);
    static HMODULE LoadSharedLibrary(LPCSTR pszName);
    static HMODULE LoadLibraryReport(LPCSTR pszPath);
    // A Win32 error code, or -1 when the value is not a string.
    static LONG ReadRegistryString(LPCSTR pszKey, LPSTR pszBuffer, LPCSTR pszValueName, DWORD* pnSize);
    static int CreateInstanceMutex(LPCSTR pszName);
    static int ReleaseInstanceMutex();
    static BOOL IsWindows2000();
    static BOOL IsWindowsNT();

    // The device name that the loop looks for.
    static const char kDeviceName[];
    static const char kAppName[];

    CScannerZelto m_Scanner;
    CString m_strSection;
    int m_nUserLevel;
    CQozArchiveLong m_LogSwitch;
    // Built once a scanner is open; empty before.
    CString m_strModel;
    CString m_strMutexName;

protected:
    BOOL m_bDemonstrationCodes = FALSE;

    // The next scanner of the factory loop; IDCANCEL ends the loop.
    INT_PTR WaitForNextScanner(CStringList& names, CWordArray& productIds);

    DECLARE_MESSAGE_MAP()
};

CZeltoToolApp& GetApp();
