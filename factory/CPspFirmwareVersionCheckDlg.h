// The check wizard's Firmware Version page: the versions that the scanner's devices report against
// those the program INI expects.
#pragma once

#include "CCheckTemplatePropertyPage.h"

class CPspFirmwareVersionCheckDlg : public CCheckTemplatePropertyPage
{
public:
    enum
    {
        MAX_DEVICE_ENTRIES = 100
    };

    explicit CPspFirmwareVersionCheckDlg(CResultSet* pResults);

    BOOL OnSetActive() override;
    CString GetCheckName() override { return "Firmware Version Check"; }
    int AutoAdvance() override { return 1; }

    // Set by the wizard's runner: the ultrasonic board's own entry is judged only with its page.
    BYTE m_bUssPresent;

protected:
    // The report text; bFailed tells whether any entry failed or none could be read.
    CString CompareVersions(BOOL* pbFailed);
};
