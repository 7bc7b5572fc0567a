/*
 * Shows the feed sensor's current reference in an edit, lets it be typed and written with Set, and
 * shows the sensor's initial value, read once when the dialog opens. The chatter count is loaded
 * from the profile, put back to its default when out of range, followed by the spin and its edit,
 * and written to the profile on destroy. A read that throws a command error is dropped, so its
 * field shows 0 or keeps what it had.
 */
#include "CFeedSensorAdjustmentDlg.h"

#include <algorithm>

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CScannerZelto.h"
#include "FeedSensorText.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
const char kSection[] = "Dcon Check";
} // namespace

BEGIN_MESSAGE_MAP(CFeedSensorAdjustmentDlg, CDialog)
ON_BN_CLICKED(IDC_FS_SET, &CFeedSensorAdjustmentDlg::OnBnClickedSet)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_NOTIFY(UDN_DELTAPOS, IDC_FS_CHATA_SPIN, &CFeedSensorAdjustmentDlg::OnDeltaposChatterSpin)
ON_EN_UPDATE(IDC_FS_CHATA, &CFeedSensorAdjustmentDlg::OnEnUpdateChatter)
END_MESSAGE_MAP()

CFeedSensorAdjustmentDlg::CFeedSensorAdjustmentDlg() : m_ChatterCount(CHATA_DEFAULT) {}

CFeedSensorAdjustmentDlg::~CFeedSensorAdjustmentDlg() = default;

void CFeedSensorAdjustmentDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FS_CHATA_SPIN, m_ChatterSpin);
}

BOOL CFeedSensorAdjustmentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);

    // A stored value outside CHATA_MIN..CHATA_MAX is replaced in the member. A stored 20, for
    // example, becomes 10, and 10 is what OnDestroy later writes back.
    const LONG stored = ReadArchiveLong(m_ChatterCount, kSection, "Feed Sensor Chata", CHATA_DEFAULT);
    if (stored < CHATA_MIN || stored > CHATA_MAX)
        m_ChatterCount.SetValue(CHATA_DEFAULT);

    // A failed read shows 0 here rather than leaving the template's text.
    if (!ShowReference())
        SetDlgItemInt(IDC_FS_CURRENT, 0, TRUE);
    UINT initial = 0;
    try
    {
        initial = GetScanner()->GetFeedSensorInitialValue();
    }
    catch (CCmdError* e)
    {
        // Nothing reports this failure. Freeing the error leaves initial at 0, and that is what
        // the field shows.
        delete e;
    }
    SetDlgItemInt(IDC_FS_REF_DATA, initial, TRUE);
    return TRUE;
}

BOOL CFeedSensorAdjustmentDlg::ShowReference()
{
    try
    {
        SetDlgItemInt(IDC_FS_CURRENT, GetScanner()->GetFeedSensorReference(), TRUE);
        return TRUE;
    }
    catch (CCmdError* e)
    {
        delete e;
        return FALSE;
    }
}

void CFeedSensorAdjustmentDlg::OnBnClickedSet()
{
    // The reference is 16 bits: a typed value outside them is held at the nearer end.
    const int typed = int(GetDlgItemInt(IDC_FS_CURRENT, NULL, TRUE));
    const WORD value = WORD(std::clamp(typed, 0, 0xFFFF));
    // A failed write is reported by a localised message box. CCmdErrorPtr deletes the error when
    // the catch block ends.
    try
    {
        GetScanner()->SetFeedSensorReference(value);
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr error(e);
        MessageBox(LocGetString(kFeedSensorError), "", MB_OK | MB_TOPMOST);
    }
    // The reference is read back whether or not the write worked, so the field shows what the
    // scanner now holds. If that read fails too, the field keeps the typed text.
    ShowReference();
}

void CFeedSensorAdjustmentDlg::OnOK()
{
    KillTimer(TIMER_SAMPLE);
    CDialog::OnOK();
}

void CFeedSensorAdjustmentDlg::OnDestroy()
{
    CDialog::OnDestroy();
    WriteArchiveLong(m_ChatterCount);
}

void CFeedSensorAdjustmentDlg::OnTimer(UINT_PTR nIDEvent)
{
    // No sampling is ever pending, so the timer has nothing to show.
    CDialog::OnTimer(nIDEvent);
}

void CFeedSensorAdjustmentDlg::OnDeltaposChatterSpin(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMUPDOWN* p = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
    // The spin's notified position is copied into the member and into the edit. This is the only
    // path that changes m_ChatterCount.
    m_ChatterCount.SetValue(p->iPos);
    SetDlgItemInt(IDC_FS_CHATA, UINT(p->iPos), TRUE);
    *pResult = 0;
}

void CFeedSensorAdjustmentDlg::OnEnUpdateChatter()
{
    BOOL ok = FALSE;
    // A text that is no number, or lies outside 1..16, is overwritten with the spin's position.
    // Typing 17, for example, puts the spin's value back. A valid number only moves the spin; the
    // member is left as it was.
    const int value = int(GetDlgItemInt(IDC_FS_CHATA, &ok, TRUE));
    if (!ok || value < CHATA_MIN || value > CHATA_MAX)
        SetDlgItemInt(IDC_FS_CHATA, UINT(m_ChatterSpin.GetPos()), TRUE);
    else
        m_ChatterSpin.SetPos(value);
}
