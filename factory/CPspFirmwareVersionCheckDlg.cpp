/*
 * Reads name and version pairs from the scanner's devices and compares each against the program
 * INI's string for that name. CompareVersions builds the report and sets the failed flag.
 * OnSetActive records OK or NG from that flag and posts the report.
 */
#include "CPspFirmwareVersionCheckDlg.h"

#include <utility>
#include <vector>

#include "CCheckProcStatusManager.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"
#include "DebugLog.h"
#include "LocText.h"
#include "resource.h"

CPspFirmwareVersionCheckDlg::CPspFirmwareVersionCheckDlg(CResultSet* pResults)
    : CCheckTemplatePropertyPage(IDD_PSP_FIRMWARE_CHECK, pResults), m_bUssPresent(1)
{
}

CString CPspFirmwareVersionCheckDlg::CompareVersions(BOOL* pbFailed)
{
    std::vector<std::pair<CString, CString>> entries;
    // Reading stops at the first entry the scanner does not answer, or after MAX_DEVICE_ENTRIES
    // entries.
    for (int i = 0; i < MAX_DEVICE_ENTRIES; ++i)
    {
        CString name, version;
        if (!GetScanner()->ReadDeviceVersion(i, name, version))
            break;
        LogPrintf("DeviceName = %s\n", LPCSTR(name));
        LogPrintf("Version = %s\n", LPCSTR(version));
        entries.emplace_back(name, version);
    }
    CString text = LocGetString("Firmware Version Check") + "\r\n";
    // A scanner that answers no entry has not shown a single right version.
    BOOL failed = entries.empty();
    for (const auto& [name, version] : entries)
    {
        // With no ultrasonic board, the "DFD SUB" entry is left out of the report and is not
        // judged.
        if (name == "DFD SUB" && !m_bUssPresent)
            continue;
        const CString expected = GetCheckIniString(name, "????");
        text += name + " = " + version;
        // The comparison is exact, so any difference in spelling or spacing gives NG.
        if (version == expected)
            text += " ............. OK!";
        else
        {
            text += " ########NG########";
            failed = TRUE;
        }
        text += "\r\n";
    }
    *pbFailed = failed;
    return text;
}

BOOL CPspFirmwareVersionCheckDlg::OnSetActive()
{
    CCheckTemplatePropertyPage::OnSetActive();
    BOOL failed = FALSE;
    const CString text = CompareVersions(&failed);
    // The page's result is set before the report is posted.
    if (failed)
        SetResultNG();
    else
        SetResultOK();
    CCheckProcStatusManager(this).PostStatus(text);
    return TRUE;
}
