/*
 * Binds archive objects to the application profile. A read records the section and entry in the
 * archive, and a later write sends the value back to that same place through the application
 * object.
 */
#include "SettingsArchive.h"

#include "Afx.h"

// Without an application object there is no profile: reads give the default, writes do nothing.

LONG ReadArchiveLong(CQozArchiveLong& archive, LPCSTR pszSection, LPCSTR pszEntry, LONG nDefault)
{
    CWinApp* pApp = AfxGetApp();
    LONG nValue = pApp ? LONG(pApp->GetProfileInt(pszSection, pszEntry, nDefault)) : nDefault;
    archive.SetLocation(pszSection, pszEntry);
    // The value and the stored value get the same number, so an archive read here is written back
    // only after its value changes.
    archive.SetValue(nValue);
    archive.SetStoredValue(nValue);
    return nValue;
}

CString ReadArchiveString(CQozArchiveString& archive, LPCSTR pszSection, LPCSTR pszEntry, LPCSTR pszDefault)
{
    CWinApp* pApp = AfxGetApp();
    CString strValue = pApp ? pApp->GetProfileString(pszSection, pszEntry, pszDefault) : CString(pszDefault);
    archive.SetLocation(pszSection, pszEntry);
    archive.SetValue(strValue);
    archive.SetStoredValue(strValue);
    return strValue;
}

void WriteArchiveLong(const CQozArchiveLong& archive)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp && archive.IsModified())
        pApp->WriteProfileInt(archive.GetSection(), archive.GetEntry(), archive.GetValue());
}

void WriteArchiveString(const CQozArchiveString& archive)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp && archive.IsModified())
        pApp->WriteProfileString(archive.GetSection(), archive.GetEntry(), archive.GetValue());
}
