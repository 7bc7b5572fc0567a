/*
 * Opens the scanner at start-up by trying each name in m_DeviceNames. While none opens, this same
 * dialog is shown, and its rescan button reconnects the bus and ends it with IDOK so that the
 * names are tried again.
 */
#include "CConfig.h"

#include <memory>

#include "CCmdError.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CConfig, CDialog)
ON_BN_CLICKED(IDC_RESCAN, &CConfig::OnBnClickedRescan)
END_MESSAGE_MAP()

CConfig::CConfig() {}

CConfig::~CConfig() = default;

void CConfig::DoDataExchange(CDataExchange*) {}

BOOL CConfig::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    return TRUE;
}

int CConfig::FindDevice()
{
    CScannerZelto* scanner = GetScanner();
    for (;;)
    {
        BOOL opened = FALSE;
        try
        {
            // Stops at the first name that opens. A CCmdError thrown here ends this pass, so the
            // names after it are not tried until the next round.
            for (POSITION pos = m_DeviceNames.GetHeadPosition(); pos && !opened;)
                opened = scanner->OpenByName(m_DeviceNames.GetNext(pos));
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> drop(e);
            opened = FALSE;
        }
        if (opened)
            return 1;
        // Only IDOK, given by a successful rescan, starts another round. Any other close means the
        // user gave up.
        if (LocDoModal(*this, IDD_CONFIG) != IDOK)
            return 0;
    }
}

void CConfig::OnBnClickedRescan()
{
    try
    {
        GetScanner()->Reconnect();
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> drop(e);
        // A failed reconnect keeps the dialog open, so the user can rescan again or cancel.
        return;
    }
    EndDialog(IDOK);
}
