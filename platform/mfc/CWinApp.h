// CWinApp, the half without windows: the application object, its names and its profile.
// After SetRegistryKey the profile is HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>;
// an empty section is the application key itself.
#pragma once

#include "CString.h"
#include "CWinThread.h"

struct HICON__;
typedef HICON__* HICON;

class CWinApp : public CWinThread
{
public:
    // The newest application object is the one AfxGetApp answers.
    explicit CWinApp(LPCSTR lpszAppName = NULL);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // The profile moves to the registry under this key; the profile name becomes the app name.
    void SetRegistryKey(LPCSTR lpszRegistryKey);

    // The REG_DWORD value; nDefault when it is missing or of another type.
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    // The REG_SZ value; the default (empty for NULL) when it is missing or of another type.
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = NULL);
    // Both create the section's key. A NULL entry deletes the section, a NULL value the entry.
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

    // Window-side members: the window layer defines them.
    void OnHelp();
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadIcon(LPCSTR lpszResourceName) const;

    // Heap texts (malloc); code that replaces one frees the old text first, as with MFC.
    LPCSTR m_pszAppName;
    LPCSTR m_pszRegistryKey;
    LPCSTR m_pszProfileName;
    LPCSTR m_pszExeName;
    HINSTANCE m_hInstance;

private:
    // The path of a section below HKEY_CURRENT_USER; empty when no registry key is set.
    CString SectionPath(LPCSTR lpszSection) const;
};

CWinApp* AfxGetApp();
// The application's name; NULL when there is no application object.
LPCSTR AfxGetAppName();
// The application's GetMainWnd; NULL without an application. The window layer defines it.
CWnd* AfxGetMainWnd();
// The program module; resources come from the program itself.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
