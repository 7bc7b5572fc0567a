/*
 * Shows the imprinter's head-detect and 16 V signals as text and lamp bitmaps, polling them on a
 * 100 ms timer, and offers discharge and cartridge-move commands. OnInitDialog loads the bitmaps
 * and refreshes once before starting the timer; each TIMER_STATUS tick then calls RefreshStatus.
 * The text is rewritten only when a value changes, while the lamps are set on every read. A failed
 * read leaves the display as it was.
 */
#include "CCheckImprinterDlg.h"

#include <memory>

#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CCheckImprinterDlg, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_CI_DISCHARGE, &CCheckImprinterDlg::OnBnClickedDischarge)
ON_BN_CLICKED(IDC_CI_CLOSE, &CCheckImprinterDlg::OnBnClickedClose)
ON_BN_CLICKED(IDC_CI_CARTRIDGE, &CCheckImprinterDlg::OnBnClickedCartridge)
END_MESSAGE_MAP()

CCheckImprinterDlg::CCheckImprinterDlg() : m_bShown(FALSE), m_bLastHead(0), m_bLast16V(0) {}

CCheckImprinterDlg::~CCheckImprinterDlg() = default;

void CCheckImprinterDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CI_16V_LAMP, m_16VLamp);
    DDX_Control(pDX, IDC_CI_HEAD_LAMP, m_HeadLamp);
    DDX_Control(pDX, IDC_CI_VERSION, m_VersionEdit);
    DDX_Control(pDX, IDC_CI_HEAD, m_HeadEdit);
    DDX_Control(pDX, IDC_CI_16V, m_16VEdit);
}

BOOL CCheckImprinterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    m_HeadOn.LoadBitmap(IDB_USS_LAMP_ON);
    m_HeadOff.LoadBitmap(IDB_USS_LAMP_OFF);
    m_16VOn.LoadBitmap(IDB_USS_LAMP_ON);
    m_16VOff.LoadBitmap(IDB_USS_LAMP_OFF);
    RefreshStatus();
    // The timer id must match TIMER_STATUS, which OnTimer checks before refreshing.
    SetTimer(TIMER_STATUS, 100, NULL);
    return TRUE;
}

void CCheckImprinterDlg::RefreshStatus()
{
    tagIMPRINTERSTATUS status = {0, 0, 0};
    try
    {
        GetScanner()->ReadImprinterStatus(&status);
    }
    catch (CCmdError* e)
    {
        delete e;
        return;
    }
    // m_bShown makes the first successful read write the text even when both values equal the
    // initial zeros; afterwards the text changes only on a new value, not every 100 ms.
    if (!m_bShown || status.bHeadDetected != m_bLastHead || status.b16VPresent != m_bLast16V)
    {
        m_HeadEdit.SetWindowText(LocGetString(status.bHeadDetected ? "Detected" : "Not Detected"));
        m_16VEdit.SetWindowText(LocGetString(status.b16VPresent ? "ON" : "OFF"));
        m_bLastHead = status.bHeadDetected;
        m_bLast16V = status.b16VPresent;
        m_bShown = TRUE;
    }
    // A nonzero status field lights the lamp, whatever its exact value.
    m_HeadLamp.SetBitmap(HBITMAP(status.bHeadDetected ? m_HeadOn.GetSafeHandle() : m_HeadOff.GetSafeHandle()));
    m_16VLamp.SetBitmap(HBITMAP(status.b16VPresent ? m_16VOn.GetSafeHandle() : m_16VOff.GetSafeHandle()));
}

void CCheckImprinterDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_STATUS)
        RefreshStatus();
    CDialog::OnTimer(nIDEvent);
}

void CCheckImprinterDlg::OnBnClickedDischarge()
{
    try
    {
        // Errors are deleted without a message, unlike the cartridge button below.
        GetScanner()->FlushImprinter(15);
    }
    catch (CCmdError* e)
    {
        delete e;
    }
}

void CCheckImprinterDlg::OnBnClickedCartridge()
{
    try
    {
        GetScanner()->MoveImprinterCartridge();
    }
    catch (CCmdError* e)
    {
        ShowCmdError(this, e);
    }
}

void CCheckImprinterDlg::OnBnClickedClose()
{
    OnCancel();
}
