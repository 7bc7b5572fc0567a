/*
 * Runs the mechanism test dialog. Each part button goes through Toggle, which reads the part's
 * m_bRunning, sets the caption for the next press and calls Off or On; the part itself sends the
 * command. The jog bar is bound by DDX and given the range 400 to 2000 at init. Its position is
 * echoed into the speed field on each scroll of that bar before the scroll is passed on. Both the
 * stop button and the dialog's destruction halt it.
 */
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

CMotorDlg::CMotorDlg() = default;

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

void CMotorDlg::OnBnClickedJogStop() { m_JogBar.Stop(); }

void CMotorDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
    // Scroll messages from any other bar get only the base handling.
    if (!m_JogBar.IsBarOf(pScrollBar))
        return;

    SetDlgItemInt(IDC_MECHA_JOG_SPEED, UINT(m_JogBar.GetScrollPos()), TRUE);
    m_JogBar.OnScroll(nSBCode, nPos);
}

void CMotorDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The jog motor is halted as the window goes, so it does not keep running after the dialog
    // closes.
    m_JogBar.Stop();
}

void CMotorDlg::Toggle(CMotor& part, int nID, LPCSTR pszOnCaption, LPCSTR pszOffCaption)
{
    // A running part gets the on caption as it stops, because the caption always names what the
    // next press will do.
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

// Same switch as the main motor button, but the button caption is left as it is.
void CMotorDlg::ToggleMainMotor()
{
    if (m_MainMotor.m_bRunning)
        m_MainMotor.Off();
    else
        m_MainMotor.On();
}
