/*
 * Applies the panel's colour, resolution, format and side choices to the shared scanner object
 * from GetScanner() before each adjustment step, then runs that step as a job inside the modal
 * CAdjustmentDlg runner. The scanner's current settings fill the controls in OnInitDialog, and
 * TakeControls writes them back, setting the changed flags. The raw test scan passes a job struct
 * to its worker so that its error can be shown after the runner closes. The second test scan goes
 * instead to CScanningDlg, with the options read straight from the controls.
 */
#include "CTabrinSettingDlg.h"

#include "CAdjustmentDlg.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CComboBox.h"
#include "CFileDialog.h"
#include "CScannerZelto.h"
#include "CScanningDlg.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
// Kept in the same order as the resolution combo's strings, so a combo index maps directly to dots
// per inch.
const WORD kResolutions[4] = {100, 200, 300, 600};
// The entry, under m_strSection, that remembers the last test-scan file. It seeds the file
// pickers.
const char kProfileEntry[] = "TabrinFile";

int AllAdjustJob(void*)
{
    GetScanner()->SensorAdjustmentCurrentMode();
    return 1;
}
int LightJob(void*)
{
    GetScanner()->AdjustLED();
    return 1;
}
int AnaproJob(void*)
{
    GetScanner()->GainOffsetLoop();
    return 1;
}
int ShadingJob(void*)
{
    GetScanner()->DataLevelCheck();
    return 1;
}
int ConnectJob(void*)
{
    GetScanner()->CheckSensorConnected();
    return 1;
}

// Lives on the caller's stack. This works because RunAdjustment returns only after the modal
// runner closes, so the worker never outlives it.
struct RawScanJob
{
    CString path;
    CCmdErrorPtr error;
};

// The error is kept for the panel to show once the runner has closed.
int RawScan(void* p)
{
    RawScanJob* job = static_cast<RawScanJob*>(p);
    try
    {
        GetScanner()->SaveRawAndShadingImage(job->path);
    }
    catch (CCmdError* e)
    {
        job->error.Set(e);
    }
    return 1;
}

// The flag is only ever raised, never cleared, so it records whether any write since construction
// changed the scanner's value. The value is assigned whether or not it differed.
template <class T> void Store(T& target, T value, BOOL& changed)
{
    if (target != value)
        changed = TRUE;
    target = value;
}
} // namespace

BEGIN_MESSAGE_MAP(CTabrinSettingDlg, CDialog)
ON_BN_CLICKED(IDC_TABRIN_ALL_ADJUST, &CTabrinSettingDlg::OnAllAdjust)
ON_BN_CLICKED(IDC_TABRIN_LIGHT_ADJUST, &CTabrinSettingDlg::OnLightAdjustment)
ON_BN_CLICKED(IDC_TABRIN_ANAPRO_ADJUST, &CTabrinSettingDlg::OnAnaproAdjustment)
ON_BN_CLICKED(IDC_TABRIN_SHADING_ADJUST, &CTabrinSettingDlg::OnShadingAdjust)
ON_BN_CLICKED(IDC_TABRIN_TEST_SCAN, &CTabrinSettingDlg::OnTestScan)
ON_BN_CLICKED(IDC_TABRIN_CONNECT_CHECK, &CTabrinSettingDlg::OnConnectCheck)
ON_BN_CLICKED(IDC_TABRIN_TEST_SCAN2, &CTabrinSettingDlg::OnTestScan2)
ON_BN_CLICKED(IDC_TABRIN_ANAPRO, &CTabrinSettingDlg::OnAnapro)
ON_BN_CLICKED(IDC_TABRIN_FORMAT_SHEET, &CTabrinSettingDlg::OnSheetFormat)
ON_BN_CLICKED(IDC_TABRIN_FORMAT_FLAT, &CTabrinSettingDlg::OnFlatFormat)
ON_CBN_SELENDOK(IDC_TABRIN_RESOLUTION, &CTabrinSettingDlg::OnResolutionSelEndOk)
ON_CBN_SELCHANGE(IDC_TABRIN_RESOLUTION, &CTabrinSettingDlg::OnResolutionSelChange)
END_MESSAGE_MAP()

CTabrinSettingDlg::CTabrinSettingDlg()
    : CDialog(IDD_TABRIN_SETTING), m_wResolution(0), m_wChannels(0), m_byScanFormat(0), m_bDuplex(0),
      m_bResolutionChanged(FALSE), m_bChannelsChanged(FALSE), m_bScanFormatChanged(FALSE), m_bDuplexChanged(FALSE),
      m_bAllAdjusted(FALSE), m_nColor(0)
{
}

CTabrinSettingDlg::~CTabrinSettingDlg() = default;

BOOL CTabrinSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    ReadArchiveString(m_TabrinFile, m_strSection, kProfileEntry, "");
    CScannerZelto* s = GetScanner();
    // Composition 5 stands for colour, which TakeControls also writes. Any other composition shows
    // as gray.
    CheckRadioButton(IDC_TABRIN_COLOR, IDC_TABRIN_GRAY, s->nComposition == 5 ? IDC_TABRIN_COLOR : IDC_TABRIN_GRAY);

    CComboBox* resolution = static_cast<CComboBox*>(GetDlgItem(IDC_TABRIN_RESOLUTION));
    for (const char* r : {"100", "200", "300", "600"})
        resolution->AddString(r);
    int selected = 0;
    // The loop starts at 1, so a resolution of 100, or any value not in the table, leaves the
    // combo on "100".
    for (int i = 1; i < 4; i++)
        if (s->wXResolution == kResolutions[i])
            selected = i;
    resolution->SetCurSel(selected);

    CheckRadioButton(IDC_TABRIN_FORMAT_SHEET, IDC_TABRIN_FORMAT_FLAT,
                     s->byScanFormat == 32 ? IDC_TABRIN_FORMAT_FLAT : IDC_TABRIN_FORMAT_SHEET);
    CComboBox* side = static_cast<CComboBox*>(GetDlgItem(IDC_TABRIN_SIDE));
    side->AddString("Duplex");
    side->AddString("Simplex");
    // Only format 16 (sheet) enables the side combo. Any other format forces the scanner to
    // simplex, so the combo and the scanner agree.
    if (s->byScanFormat == 16)
    {
        side->EnableWindow(TRUE);
        side->SetCurSel(s->bDuplex ? 0 : 1);
    }
    else
    {
        s->bDuplex = 0;
        side->SetCurSel(1);
        side->EnableWindow(FALSE);
    }
    TakeColorRadio();
    // The scan option radios start on "no option" each time the panel opens.
    CheckRadioButton(IDC_TABRIN_WITH_SHADING, IDC_TABRIN_TENCHO, IDC_TABRIN_NO_OPTION);
    return TRUE;
}

// 0 for colour, 1 for gray. This is the value that OnTestScan2 hands to the scanning dialog as its
// colour mode.
void CTabrinSettingDlg::TakeColorRadio() { m_nColor = IsDlgButtonChecked(IDC_TABRIN_COLOR) ? 0 : 1; }

void CTabrinSettingDlg::TakeControls()
{
    CScannerZelto* s = GetScanner();
    m_byScanFormat =
        GetCheckedRadioButton(IDC_TABRIN_FORMAT_SHEET, IDC_TABRIN_FORMAT_FLAT) == IDC_TABRIN_FORMAT_FLAT ? 32 : 16;
    Store(s->byScanFormat, m_byScanFormat, m_bScanFormatChanged);

    // Lamp front, dropout front and emphasis front, from radios this template does not carry.
    s->byLampColour[SIDE_FRONT] = s->byDropoutColour[SIDE_FRONT] = s->byEmphasis[SIDE_FRONT] = 0;
    // When no switch radio is checked, GetCheckedRadioButton returns 0 and the default case leaves
    // all three fields at 0.
    switch (GetCheckedRadioButton(IDC_TABRIN_SWITCH_FIRST, IDC_TABRIN_SWITCH_LAST))
    {
    case IDC_TABRIN_SWITCH_FIRST + 1: s->byLampColour[SIDE_FRONT] = 1; break;
    case IDC_TABRIN_SWITCH_FIRST + 2: s->byLampColour[SIDE_FRONT] = 2; break;
    case IDC_TABRIN_SWITCH_FIRST + 3: s->byLampColour[SIDE_FRONT] = 3; break;
    case IDC_TABRIN_SWITCH_FIRST + 4: s->byDropoutColour[SIDE_FRONT] = 1; break;
    case IDC_TABRIN_SWITCH_FIRST + 5: s->byEmphasis[SIDE_FRONT] = 1; break;
    default: break;
    }

    const BOOL colour = IsDlgButtonChecked(IDC_TABRIN_COLOR) != 0;
    s->nComposition = colour ? 5 : 2;
    m_wChannels = colour ? 3 : 1;
    Store(s->wChannels, m_wChannels, m_bChannelsChanged);

    CComboBox* resolution = static_cast<CComboBox*>(GetDlgItem(IDC_TABRIN_RESOLUTION));
    const int sel = resolution->GetCurSel();
    // A selection outside the table, such as -1 for none, falls back to 600.
    m_wResolution = sel >= 0 && sel < 4 ? kResolutions[sel] : 600;
    // Flat format cannot take resolutions below 300. For example, flat with "200" selected gives
    // sel 1 and 200, which becomes 600, and the combo moves to index 3 so it shows what was
    // written.
    if (m_byScanFormat == 32 && m_wResolution < 300)
    {
        m_wResolution = 600;
        resolution->SetCurSel(3);
    }
    Store(s->wXResolution, m_wResolution, m_bResolutionChanged);

    // Index 0 is "Duplex", as added in OnInitDialog. The selection is read even while the combo is
    // disabled.
    m_bDuplex = static_cast<CComboBox*>(GetDlgItem(IDC_TABRIN_SIDE))->GetCurSel() == 0 ? 1 : 0;
    Store(s->bDuplex, m_bDuplex, m_bDuplexChanged);
}

void CTabrinSettingDlg::RunAdjustment(int (*job)(void*), void* argument)
{
    CAdjustmentDlg dlg;
    dlg.m_pJob = job;
    dlg.m_pJobArgument = argument;
    // Modal: it returns only after the job has finished and the runner has closed.
    LocDoModal(dlg, IDD_ADJUSTMENT);
}

void CTabrinSettingDlg::OnAllAdjust()
{
    TakeControls();
    RunAdjustment(AllAdjustJob, NULL);
    // Set once the runner returns.
    m_bAllAdjusted = TRUE;
}

void CTabrinSettingDlg::OnLightAdjustment()
{
    TakeControls();
    RunAdjustment(LightJob, NULL);
}

void CTabrinSettingDlg::OnAnaproAdjustment()
{
    TakeControls();
    RunAdjustment(AnaproJob, NULL);
}

void CTabrinSettingDlg::OnShadingAdjust()
{
    TakeControls();
    RunAdjustment(ShadingJob, NULL);
}

// Runs with the scanner's settings as they are, because the controls are not taken first.
void CTabrinSettingDlg::OnConnectCheck() { RunAdjustment(ConnectJob, NULL); }

void CTabrinSettingDlg::OnTestScan()
{
    try
    {
        TakeControls();
        CScannerZelto* s = GetScanner();
        // Checked after TakeControls, so it reflects the side combo as just written to the
        // scanner.
        if (s->bDuplex)
        {
            MessageBox("Duplex is not support", "");
            return;
        }
        s->bDuplex = 0;
        CFileDialog picker(FALSE, "tif", m_TabrinFile, OFN_HIDEREADONLY,
                           LocGetString("Tiff File(*.TIF)|*.tif|All Files(*.*)|*.*||"), this);
        if (picker.DoModal() != IDOK)
            return;
        m_strPath = picker.GetPathName();
        m_TabrinFile.SetValue(m_strPath);
        WriteArchiveString(m_TabrinFile);

        RawScanJob job;
        job.path = m_strPath;
        RunAdjustment(RawScan, &job);
        // The scan's own failure arrives here through the job, not as an exception.
        if (job.error.IsSet())
        {
            CString text;
            job.error.Get()->GetErrorMessage(text);
            MessageBox(text, "");
        }
    }
    catch (CCmdError* e)
    {
        // A CCmdError from the steps before the scan is dropped without a message.
        delete e;
    }
}

void CTabrinSettingDlg::OnTestScan2()
{
    // Unlike the other steps, this one does not write the scanner's settings. The scanning dialog
    // receives everything through its own members.
    TakeColorRadio();
    CFileDialog picker(FALSE, "bmp", m_TabrinFile, OFN_HIDEREADONLY,
                       LocGetString("Bmp File(*.bmp)|*.bmp|All Files(*.*)|*.*||"), this);
    if (picker.DoModal() != IDOK)
        return;
    m_strPath = picker.GetPathName();
    m_TabrinFile.SetValue(m_strPath);
    WriteArchiveString(m_TabrinFile);

    CScanningDlg dlg;
    dlg.m_strPath = m_strPath;
    dlg.m_nColorMode = m_nColor;
    static const struct
    {
        int id, mode;
    } kOptions[] = {{IDC_TABRIN_WITH_SHADING, CScanningDlg::MODE_WITH_SHADING},
                    {IDC_TABRIN_SHADING_ONLY, CScanningDlg::MODE_SHADING_ONLY},
                    {IDC_TABRIN_NO_OPTION, CScanningDlg::MODE_PLAIN},
                    {IDC_TABRIN_HSOT, CScanningDlg::MODE_SHEET_CORRECTION},
                    {IDC_TABRIN_TENCHO, CScanningDlg::MODE_FIXED_ADJUST}};
    for (const auto& o : kOptions)
        if (IsDlgButtonChecked(o.id))
        {
            dlg.m_nMode = o.mode;
            break;
        }

    // The side index passes straight through as the side mode: 0 for duplex, 1 for simplex.
    const int side = static_cast<CComboBox*>(GetDlgItem(IDC_TABRIN_SIDE))->GetCurSel();
    if (side < 0)
    {
        MessageBox("select side", "");
        return;
    }
    if (side > 1)
    {
        MessageBox("invalid side", "");
        return;
    }
    dlg.m_nSideMode = side;
    const int resolution = static_cast<CComboBox*>(GetDlgItem(IDC_TABRIN_RESOLUTION))->GetCurSel();
    if (resolution < 0)
    {
        MessageBox("select resolution", "");
        return;
    }
    if (resolution >= 4)
    {
        MessageBox("invalid resolution", "");
        return;
    }
    // The combo index becomes dots per inch through kResolutions, for example index 2 gives 300.
    dlg.m_nResolution = kResolutions[resolution];
    LocDoModal(dlg, IDD_SCANNING);
}

void CTabrinSettingDlg::OnAnapro()
{
    // The settings are written first, so the register dump reflects the panel's current choices.
    TakeControls();
    try
    {
        GetScanner()->DumpAnaproRegisters();
    }
    catch (CCmdError* e)
    {
        delete e;
    }
}

// Only the combo's enabled state changes here. Its selection stays as it was.
void CTabrinSettingDlg::OnSheetFormat() { GetDlgItem(IDC_TABRIN_SIDE)->EnableWindow(TRUE); }

void CTabrinSettingDlg::OnFlatFormat() { GetDlgItem(IDC_TABRIN_SIDE)->EnableWindow(FALSE); }

void CTabrinSettingDlg::OnResolutionSelEndOk() { TakeColorRadio(); }

void CTabrinSettingDlg::OnResolutionSelChange() {}

void CTabrinSettingDlg::OnOK()
{
    // The controls go into the scanner before the dialog closes.
    TakeControls();
    CDialog::OnOK();
}
