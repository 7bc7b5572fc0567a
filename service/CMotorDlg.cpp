#include "CMotorDlg.h"

#include <algorithm>

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "Windows.h"
#include "resource.h"

namespace
{
const int kJogMin = 400;
const int kJogMax = 2000;
// Time for the jog motor to stop before it starts again at the new speed.
const DWORD kJogRestartMs = 300;
} // namespace

BEGIN_MESSAGE_MAP(CMotorDlg, CDialog)
ON_BN_CLICKED(IDC_MECHA_JOG_STOP, &CMotorDlg::OnBnClickedJogStop)
ON_WM_HSCROLL()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_MECHA_MAIN_MOTOR, &CMotorDlg::OnBnClickedMainMotor)
ON_BN_CLICKED(IDC_MECHA_FLAPPER, &CMotorDlg::OnBnClickedFlapper)
ON_BN_CLICKED(IDC_MECHA_SHUTTER, &CMotorDlg::OnBnClickedShutter)
ON_BN_CLICKED(IDC_MECHA_CLUTCH, &CMotorDlg::OnBnClickedClutch)
END_MESSAGE_MAP()

CMotorDlg::CMotorDlg() : m_bJogRunning(FALSE) {}

CMotorDlg::~CMotorDlg() = default;

void CMotorDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MECHA_JOG_BAR, m_JogBar);
}

BOOL CMotorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    m_JogBar.SetScrollRange(kJogMin, kJogMax, TRUE);
    SetDlgItemInt(IDC_MECHA_JOG_SPEED, UINT(m_JogBar.GetScrollPos()), TRUE);
    return TRUE;
}

void CMotorDlg::OnCancel() { CDialog::OnCancel(); }

void CMotorDlg::JogStop()
{
    CScannerZelto* pScanner = GetScanner();
    if (!m_bJogRunning || !pScanner)
        return;
    try
    {
        pScanner->StopJogMotor(0, 0, FALSE);
        m_bJogRunning = FALSE;
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
    }
}

void CMotorDlg::JogStart()
{
    CScannerZelto* pScanner = GetScanner();
    if (!pScanner)
        return;
    const int nPos = m_JogBar.GetScrollPos();
    try
    {
        pScanner->StartJogMotor(WORD(nPos), 0, FALSE);
        m_bJogRunning = TRUE;
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
    }
}

void CMotorDlg::OnBnClickedJogStop() { JogStop(); }

void CMotorDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
    if (!pScrollBar || pScrollBar->m_hWnd != m_JogBar.m_hWnd)
        return;

    const int nOld = m_JogBar.GetScrollPos();
    SetDlgItemInt(IDC_MECHA_JOG_SPEED, UINT(nOld), TRUE);

    int nMin = 0, nMax = 0;
    m_JogBar.GetScrollRange(&nMin, &nMax);
    const int nStep = std::max(1, (nMax - nMin) / 10);
    int nNew = nOld;
    switch (nSBCode)
    {
    case SB_LINELEFT: nNew = std::max(nMin, nOld - 1); break;
    case SB_LINERIGHT: nNew = std::min(nMax, nOld + 1); break;
    case SB_PAGELEFT: nNew = std::max(nMin, nOld - nStep); break;
    case SB_PAGERIGHT: nNew = std::min(nMax, nOld + nStep); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: nNew = int(nPos); break;
    case SB_LEFT: nNew = nMin; break;
    case SB_RIGHT: nNew = nMax; break;
    default: break;
    }
    m_JogBar.SetScrollPos(nNew, TRUE);

    if (nSBCode == SB_ENDSCROLL)
    {
        JogStop();
        Sleep(kJogRestartMs);
        JogStart();
    }
}

void CMotorDlg::OnDestroy()
{
    CDialog::OnDestroy();
    JogStop();
}

void CMotorDlg::Toggle(CMotor& part, int nID, LPCSTR pszOnCaption, LPCSTR pszOffCaption)
{
    if (part.m_bRunning)
    {
        SetDlgItemText(nID, LocGetString(pszOnCaption));
        part.Off();
    }
    else
    {
        SetDlgItemText(nID, LocGetString(pszOffCaption));
        part.On();
    }
}

void CMotorDlg::OnBnClickedMainMotor() { Toggle(m_MainMotor, IDC_MECHA_MAIN_MOTOR, "&Start", "&Stop"); }

void CMotorDlg::OnBnClickedFlapper() { Toggle(m_Flapper, IDC_MECHA_FLAPPER, "&Flapper On", "&Flapper Off"); }

void CMotorDlg::OnBnClickedShutter() { Toggle(m_Shutter, IDC_MECHA_SHUTTER, "Shu&tter On", "Shu&tter Off"); }

void CMotorDlg::OnBnClickedClutch() { Toggle(m_Clutch, IDC_MECHA_CLUTCH, "Cl&utch On", "Cl&utch Off"); }

void CMotorDlg::ToggleMainMotor()
{
    if (m_MainMotor.m_bRunning)
        m_MainMotor.Off();
    else
        m_MainMotor.On();
}
