/*
 * Reads the sleep time to set the on/off radios and, on OK, writes either 0 or the scanner's
 * default sleep time. When the read failed, off is shown, and OK writes only if the user clicked a
 * radio. Read and write errors are dropped without a message.
 */
#include "CSetSleepModeDlg.h"

#include <memory>

#include "CCmdError.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CSetSleepModeDlg, CDialog)
ON_BN_CLICKED(IDC_SLEEP_MODE_ON, &CSetSleepModeDlg::OnBnClickedMode)
ON_BN_CLICKED(IDC_SLEEP_MODE_OFF, &CSetSleepModeDlg::OnBnClickedMode)
END_MESSAGE_MAP()

CSetSleepModeDlg::CSetSleepModeDlg() : CDialog(IDD_SET_SLEEP_MODE), m_bRead(FALSE), m_bChanged(FALSE) {}

CSetSleepModeDlg::~CSetSleepModeDlg() = default;

BOOL CSetSleepModeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    DWORD sleepTime = 0;
    try
    {
        sleepTime = GetScanner()->GetSleepTime();
        m_bRead = TRUE;
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
    }
    // Any nonzero time counts as on; a failed read leaves sleepTime at 0 and so selects off.
    CheckRadioButton(IDC_SLEEP_MODE_ON, IDC_SLEEP_MODE_OFF, sleepTime != 0 ? IDC_SLEEP_MODE_ON : IDC_SLEEP_MODE_OFF);
    return TRUE;
}

void CSetSleepModeDlg::OnBnClickedMode() { m_bChanged = TRUE; }

void CSetSleepModeDlg::OnOK()
{
    if (m_bRead || m_bChanged)
    {
        // Off writes 0, and on writes the default time rather than the time read earlier, so a
        // custom time is replaced.
        const DWORD value = IsDlgButtonChecked(IDC_SLEEP_MODE_OFF) ? 0 : GetScanner()->GetDefaultSleepTime();
        try
        {
            GetScanner()->SetSleepTime(value);
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> own(e);
        }
    }
    CDialog::OnOK();
}

// Cancel leaves the scanner as it was.
void CSetSleepModeDlg::OnCancel() { CDialog::OnCancel(); }
