/*
 * Shows the usage counters of the scanner's service data page in edits and writes them back.
 * OnInitDialog reads the page once, and m_bPageRead records whether that read succeeded; until one
 * has, WriteCounters does nothing and the Set buttons stay disabled. Each Set button passes a mask
 * to WriteCounters, which reads the page again and overwrites only the masked fields from their
 * edits, so every other field keeps the device's value. Reset copies the roller count into the
 * three replacement counts, and it can also be the first successful read.
 */
#include "CCountersDlg.h"

#include <memory>

#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "CServiceData.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
// One writable counter: its mask bit, the offset passed to SetDWord in the page, and the edit that
// holds its new value.
struct Field
{
    UINT mask;
    int offset;
    int edit;
};

// The write order of the fields.
const Field kFields[] = {
    {CCountersDlg::SET_TOTAL, 4, IDC_TOTAL_EDIT},
    {CCountersDlg::SET_P01, 32, IDC_P01_JAM},
    {CCountersDlg::SET_P02, 36, IDC_P02_JAM},
    {CCountersDlg::SET_P03, 40, IDC_P03_JAM},
    {CCountersDlg::SET_REPLACEMENT1, 68, IDC_REPLACEMENT1},
    {CCountersDlg::SET_REPLACEMENT2, 76, IDC_REPLACEMENT2},
    {CCountersDlg::SET_REPLACEMENT3, 84, IDC_REPLACEMENT3},
    {CCountersDlg::SET_ROLLER, 28, IDC_ROLLER_EDIT},
};

// Buttons enabled and disabled together by EnableSetButtons; the roller and replacement ones also
// need user level 6.
const int kSetButtons[] = {IDC_SET_TOTAL, IDC_SET_P01, IDC_SET_P02, IDC_SET_P03, IDC_SET_ALL,
                           IDC_SET_REPLACEMENT1, IDC_SET_REPLACEMENT2, IDC_SET_REPLACEMENT3, IDC_SET_ROLLER};

// Shown and enabled by OnInitDialog only when the user level is 6.
const int kAdminControls[] = {IDC_SET_ROLLER,         IDC_SPIN_ROLLER,        IDC_ROLLER_EDIT,
                              IDC_SET_REPLACEMENT1,   IDC_SPIN_REPLACEMENT1,  IDC_REPLACEMENT1,
                              IDC_REPLACEMENT1_LABEL, IDC_SET_REPLACEMENT2,   IDC_SPIN_REPLACEMENT2,
                              IDC_REPLACEMENT2,       IDC_REPLACEMENT2_LABEL, IDC_SET_REPLACEMENT3,
                              IDC_SPIN_REPLACEMENT3,  IDC_REPLACEMENT3,       IDC_REPLACEMENT3_LABEL};

// Edits whose modify flag is cleared after the first fill; the roller edit is not among them.
const int kFilledEdits[] = {IDC_TOTAL_EDIT,   IDC_P01_JAM,      IDC_P02_JAM,     IDC_P03_JAM,
                            IDC_REPLACEMENT1, IDC_REPLACEMENT2, IDC_REPLACEMENT3};
} // namespace

BEGIN_MESSAGE_MAP(CCountersDlg, CDialog)
ON_BN_CLICKED(IDC_SET_TOTAL, &CCountersDlg::OnBnClickedSetTotal)
ON_BN_CLICKED(IDC_SET_P01, &CCountersDlg::OnBnClickedSetP01)
ON_BN_CLICKED(IDC_SET_P02, &CCountersDlg::OnBnClickedSetP02)
ON_BN_CLICKED(IDC_SET_P03, &CCountersDlg::OnBnClickedSetP03)
ON_BN_CLICKED(IDC_SET_ALL, &CCountersDlg::OnBnClickedSetAll)
ON_BN_CLICKED(IDC_SET_REPLACEMENT1, &CCountersDlg::OnBnClickedSetReplacement1)
ON_BN_CLICKED(IDC_SET_REPLACEMENT2, &CCountersDlg::OnBnClickedSetReplacement2)
ON_BN_CLICKED(IDC_SET_REPLACEMENT3, &CCountersDlg::OnBnClickedSetReplacement3)
ON_BN_CLICKED(IDC_RESET_ROLLER, &CCountersDlg::OnBnClickedReset)
ON_BN_CLICKED(IDC_SET_ROLLER, &CCountersDlg::OnBnClickedSetRoller)
END_MESSAGE_MAP()

CCountersDlg::CCountersDlg() : m_bPageRead(FALSE) {}

CCountersDlg::~CCountersDlg() = default;

void CCountersDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_P01_JAM, m_P01Edit);
    DDX_Control(pDX, IDC_P02_JAM, m_P02Edit);
    DDX_Control(pDX, IDC_P03_JAM, m_P03Edit);
    DDX_Control(pDX, IDC_REPLACEMENT1, m_Replacement1Edit);
    DDX_Control(pDX, IDC_REPLACEMENT2, m_Replacement2Edit);
    DDX_Control(pDX, IDC_REPLACEMENT3, m_Replacement3Edit);
    DDX_Control(pDX, IDC_TOTAL_EDIT, m_TotalEdit);
    DDX_Control(pDX, IDC_SPIN_TOTAL, m_TotalSpin);
    DDX_Control(pDX, IDC_SPIN_P01, m_P01Spin);
    DDX_Control(pDX, IDC_SPIN_P02, m_P02Spin);
    DDX_Control(pDX, IDC_SPIN_P03, m_P03Spin);
    DDX_Control(pDX, IDC_SPIN_REPLACEMENT1, m_Replacement1Spin);
    DDX_Control(pDX, IDC_SPIN_REPLACEMENT2, m_Replacement2Spin);
    DDX_Control(pDX, IDC_SPIN_REPLACEMENT3, m_Replacement3Spin);
}

BOOL CCountersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);

    // When the read fails this page stays as constructed, and it is still shown so that the edits
    // hold its values.
    CServiceData page;
    CCmdError* readError = NULL;
    try
    {
        GetScanner()->ReadServiceData(page);
        m_bPageRead = TRUE;
    }
    catch (CCmdError* e)
    {
        // The error is shown only after the dialog is filled and the buttons are disabled.
        readError = e;
    }

    // The upper bound is INT_MAX, the largest value SetRange32 takes.
    for (CSpinButtonCtrl* spin : {&m_TotalSpin, &m_P01Spin, &m_P02Spin, &m_P03Spin, &m_Replacement1Spin,
                                  &m_Replacement2Spin, &m_Replacement3Spin})
        spin->SetRange32(0, 2147483647);

    ShowCounters(page, TRUE);
    // Clearing the modify flag makes the values just filled in count as unedited.
    for (int id : kFilledEdits)
        SendDlgItemMessage(id, EM_SETMODIFY, FALSE, 0);

    if (GetUserLevel() == 6)
        for (int id : kAdminControls)
        {
            GetDlgItem(id)->ShowWindow(SW_SHOW);
            GetDlgItem(id)->EnableWindow(TRUE);
        }
    if (readError)
    {
        EnableSetButtons(FALSE);
        ShowError(readError);
    }
    return TRUE;
}

void CCountersDlg::ShowCounters(const CServiceData& page, BOOL bAll)
{
    // With bAll FALSE the total and jam edits are left alone, so a reset keeps whatever the user
    // typed there.
    if (bAll)
    {
        SetDlgItemInt(IDC_TOTAL_EDIT, page.GetTotalCount(), FALSE);
        SetDlgItemInt(IDC_P01_JAM, page.GetJam1Count(), FALSE);
        SetDlgItemInt(IDC_P02_JAM, page.GetJam2Count(), FALSE);
        SetDlgItemInt(IDC_P03_JAM, page.GetJam3Count(), FALSE);
    }
    SetDlgItemInt(IDC_REPLACEMENT1, page.GetReplacement1Count(), FALSE);
    SetDlgItemInt(IDC_REPLACEMENT2, page.GetReplacement2Count(), FALSE);
    SetDlgItemInt(IDC_REPLACEMENT3, page.GetReplacement3Count(), FALSE);
    // The roller field shows the roller count minus replacement 1's count: with roller 5000 and
    // replacement 1 at 4200 it reads 800, and right after a reset it reads 0.
    SetDlgItemInt(IDC_ROLLER_VALUE, page.GetRollerCount() - page.GetReplacement1Count(), FALSE);
}

void CCountersDlg::EnableSetButtons(BOOL bEnable)
{
    const BOOL admin = GetUserLevel() == 6;
    for (int id : kSetButtons)
    {
        // These four buttons are the admin controls among the Set buttons.
        const bool adminOnly = id == IDC_SET_ROLLER || id == IDC_SET_REPLACEMENT1 || id == IDC_SET_REPLACEMENT2 ||
                               id == IDC_SET_REPLACEMENT3;
        // A button is enabled only when bEnable is TRUE, and an admin-only one also needs user
        // level 6.
        GetDlgItem(id)->EnableWindow(bEnable && (admin || !adminOnly));
    }
}

void CCountersDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }

void CCountersDlg::WriteCounters(UINT nMask)
{
    // Without a good read the edits may hold no device values, so nothing is written.
    if (!m_bPageRead)
        return;
    try
    {
        // The page is read again so that fields outside the mask carry the device's current values
        // into the write.
        CServiceData page;
        GetScanner()->ReadServiceData(page);
        // Fields are applied in kFields order. SET_P01 (0x002) matches only the entry at offset
        // 32, and SET_ALL matches all eight.
        for (const Field& f : kFields)
        {
            if (!(nMask & f.mask))
                continue;
            BOOL converted = FALSE;
            const UINT value = GetDlgItemInt(f.edit, &converted, FALSE);
            // An edit that does not hold an unsigned number leaves its field as it was read.
            if (converted)
                page.SetDWord(f.offset, value);
        }
        // A single write covers the whole page, even when only one field changed.
        GetScanner()->WriteServiceData(page);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CCountersDlg::OnBnClickedReset()
{
    try
    {
        CServiceData page;
        GetScanner()->ReadServiceData(page);
        const DWORD roller = page.GetRollerCount();
        page.SetReplacement1Count(roller);
        page.SetReplacement2Count(roller);
        page.SetReplacement3Count(roller);
        // The display is zeroed before the write, so when the write throws it still reads 0 while
        // the error is shown.
        SetDlgItemInt(IDC_ROLLER_VALUE, 0, FALSE);
        GetScanner()->WriteServiceData(page);
        // The replacement edits must show the reset, or a later "Set" would undo it.
        ShowCounters(page, !m_bPageRead);
        // When OnInitDialog's read failed, this read is the first good one: the edits were just
        // filled in full and the Set buttons are unlocked.
        if (!m_bPageRead)
        {
            m_bPageRead = TRUE;
            EnableSetButtons(TRUE);
        }
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// Each Set button writes only the mask bit of its own field.
void CCountersDlg::OnBnClickedSetTotal() { WriteCounters(SET_TOTAL); }
void CCountersDlg::OnBnClickedSetP01() { WriteCounters(SET_P01); }
void CCountersDlg::OnBnClickedSetP02() { WriteCounters(SET_P02); }
void CCountersDlg::OnBnClickedSetP03() { WriteCounters(SET_P03); }
void CCountersDlg::OnBnClickedSetAll() { WriteCounters(SET_ALL); }
void CCountersDlg::OnBnClickedSetReplacement1() { WriteCounters(SET_REPLACEMENT1); }
void CCountersDlg::OnBnClickedSetReplacement2() { WriteCounters(SET_REPLACEMENT2); }
void CCountersDlg::OnBnClickedSetReplacement3() { WriteCounters(SET_REPLACEMENT3); }
void CCountersDlg::OnBnClickedSetRoller() { WriteCounters(SET_ROLLER); }
