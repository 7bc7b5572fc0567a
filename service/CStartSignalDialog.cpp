/*
 * Polls a condition callback every 100 ms and ends with IDOK once the condition has held for the
 * whole wait time, showing the seconds left. A false poll restarts the count from zero. Without a
 * callback the dialog ends at once with 3. SetWaitTime, SetMessage and SetCallback must be called
 * before DoModal, so that OnInitDialog and the first data exchange see them.
 */
#include "CStartSignalDialog.h"

#include "CDataExchange.h"
#include "resource.h"

namespace
{
const UINT_PTR kPollTimer = 100;
const UINT kPollPeriod = 100;
} // namespace

IMPLEMENT_DYNAMIC(CStartSignalDialog, CDialog)

BEGIN_MESSAGE_MAP(CStartSignalDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CStartSignalDialog::CStartSignalDialog(CWnd* pParent)
    : CDialog(IDD_START_SIGNAL, pParent), m_nWaitTime(0), m_nElapsed(0), m_pfnCondition(NULL)
{
}

CStartSignalDialog::~CStartSignalDialog() = default;

void CStartSignalDialog::SetWaitTime(int nMilliseconds)
{
    m_nWaitTime = nMilliseconds;
    m_nElapsed = 0;
    ShowRemaining(nMilliseconds);
}

void CStartSignalDialog::SetMessage(LPCSTR lpszMessage) { m_strMessage = lpszMessage; }

void CStartSignalDialog::SetCallback(START_SIGNAL_PROC pfnCondition) { m_pfnCondition = pfnCondition; }

void CStartSignalDialog::ShowRemaining(int nMilliseconds)
{
    // Tenths are truncated, so 2350 ms shows as 2.3.
    m_strRemaining.Format("%d.%d", nMilliseconds / 1000, (nMilliseconds % 1000) / 100);
}

void CStartSignalDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_START_SIGNAL_MESSAGE, m_strMessage);
    DDX_Text(pDX, IDC_START_SIGNAL_REMAIN, m_strRemaining);
}

BOOL CStartSignalDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_pfnCondition)
    {
        EndDialog(3);
        return TRUE;
    }
    SetTimer(kPollTimer, kPollPeriod);
    return TRUE;
}

void CStartSignalDialog::OnOK() {}

void CStartSignalDialog::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kPollTimer)
        return;
    if (m_pfnCondition())
    {
        // The check comes before the count: with a wait of 300, elapsed goes 100, 200, 300, and
        // the dialog ends on the fourth true poll.
        if (m_nElapsed >= m_nWaitTime)
        {
            KillTimer(kPollTimer);
            EndDialog(IDOK);
        }
        else
        {
            m_nElapsed += int(kPollPeriod);
            ShowRemaining(m_nWaitTime - m_nElapsed);
        }
    }
    else
    {
        // One absent reading restarts the whole wait.
        m_nElapsed = 0;
        ShowRemaining(m_nWaitTime);
    }
    UpdateData(FALSE);
}
