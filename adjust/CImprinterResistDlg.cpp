/*
 * Reads the imprinter's trailing and leading positions when the dialog opens and shows them as
 * millimetres. Set and Test each run a job under a wait dialog. The job writes the edits only when
 * one of them changed, then reads the positions back; Test then also runs a test scan setup with
 * imprint mode 0. Jobs show no messages themselves: they store a command error or a failed-scan
 * flag, and ShowPendingError shows it after the wait dialog returns.
 */
#include "CImprinterResistDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "CCmdError.h"
#include "CImage.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "CWaitDialog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
int RunWait(WAIT_JOB_PROC job, LPVOID arg)
{
    CWaitDialog wait;
    wait.SetText(LocGetString("Wait..."), FALSE);
    return wait.Run(job, arg);
}
} // namespace

BEGIN_MESSAGE_MAP(CImprinterResistDlg, CDialog)
ON_BN_CLICKED(IDC_IMPRINTER_SET, &CImprinterResistDlg::OnBnClickedSet)
ON_BN_CLICKED(IDC_IMPRINTER_TEST, &CImprinterResistDlg::OnBnClickedTest)
ON_BN_CLICKED(IDC_IMPRINTER_CLOSE, &CImprinterResistDlg::OnBnClickedClose)
END_MESSAGE_MAP()

CImprinterResistDlg::CImprinterResistDlg() : m_nImprintMode(0), m_bScanFailed(FALSE) {}

CImprinterResistDlg::~CImprinterResistDlg() = default;

double CImprinterResistDlg::WordToMillimetres(int word)
{
    // short() sign-extends the 16-bit word. For example, 600 gives 12.7 mm (1270+5 → 127 → 12.7),
    // and 0xFFD0 gives -48, -1.016 mm, shown as -1.0.
    const double x = short(word) * 25.4 / 1200;
    const double tenths = double(int(std::fabs(x) * 100 + 5) / 10) / 10;
    return x < 0 ? -tenths : tenths;
}

short CImprinterResistDlg::MillimetresToWord(double mm)
{
    // strtod can yield NaN from text such as "nan"; such input writes 0.
    if (std::isnan(mm))
        mm = 0;
    // The magnitude is capped at 32768 before the int conversion. A negative value may therefore
    // reach -32768, while a positive one stops at 32767. Example: 1.0 mm gives 47.24+0.5, so 47.
    const double dots = std::min(std::fabs(mm) * 1200 / 25.4 + 0.5, 32768.0);
    const int magnitude = int(dots);
    return short(mm < 0 ? -magnitude : std::min(magnitude, 32767));
}

void CImprinterResistDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IMPRINTER_LEADING, m_LeadingEdit);
    DDX_Control(pDX, IDC_IMPRINTER_TRAIL, m_TrailEdit);
}

BOOL CImprinterResistDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    try
    {
        ReadPositions();
    }
    catch (CCmdError* e)
    {
        // A failed read leaves the edits empty and the dialog open.
        ShowCmdError(this, e);
    }
    return TRUE;
}

// The dialog ends with IDOK without calling UpdateData.
void CImprinterResistDlg::OnOK() { EndDialog(IDOK); }

void CImprinterResistDlg::OnBnClickedClose() { OnCancel(); }

void CImprinterResistDlg::ReadPositions()
{
    int trail = 0, leading = 0;
    GetScanner()->GetImprinterResistData(&trail, &leading);
    CString text;
    text.Format("%0.1f", WordToMillimetres(leading));
    m_LeadingEdit.SetWindowText(text);
    text.Format("%0.1f", WordToMillimetres(trail));
    m_TrailEdit.SetWindowText(text);
    // Clearing both flags means only later typing makes WritePositions send anything.
    m_LeadingEdit.SetModify(FALSE);
    m_TrailEdit.SetModify(FALSE);
}

double CImprinterResistDlg::EditMillimetres(CEdit& edit) const
{
    char buffer[128] = {};
    edit.GetWindowText(buffer, sizeof(buffer));
    // strtod gives 0 for text that starts with no number, so such an edit writes 0 mm.
    return std::strtod(buffer, NULL);
}

void CImprinterResistDlg::WritePositions()
{
    if (!m_LeadingEdit.GetModify() && !m_TrailEdit.GetModify())
        return;
    // Once either edit is changed, both values are converted and written.
    const short trail = MillimetresToWord(EditMillimetres(m_TrailEdit));
    const short leading = MillimetresToWord(EditMillimetres(m_LeadingEdit));
    GetScanner()->SetImprinterResistData(WORD(trail), WORD(leading));
    // Reading back shows the scanner's values, rounded to tenths.
    ReadPositions();
}

int CImprinterResistDlg::WriteJob(LPVOID pArg)
{
    CImprinterResistDlg* self = static_cast<CImprinterResistDlg*>(pArg);
    try
    {
        self->WritePositions();
    }
    catch (CCmdError* e)
    {
        self->m_Error.Set(e);
        return 1;
    }
    return 0;
}

int CImprinterResistDlg::TestJob(LPVOID pArg)
{
    CImprinterResistDlg* self = static_cast<CImprinterResistDlg*>(pArg);
    // The test scan runs only when the write succeeded or had nothing to send.
    if (WriteJob(pArg) != 0)
        return 1;
    try
    {
        CImage image;
        GetScanner()->ImprinterTestScanSetup(image, self->m_nImprintMode, "H-H");
    }
    catch (CCmdError* e)
    {
        self->m_Error.Set(e);
        return 1;
    }
    catch (int)
    {
        self->m_bScanFailed = TRUE;
        return 1;
    }
    return 0;
}

void CImprinterResistDlg::ShowPendingError()
{
    if (m_Error.IsSet())
    {
        CCmdError* e = m_Error.Get();
        CString text;
        e->GetErrorMessage(text);
        // The message text is taken before the error is freed.
        m_Error.Free();
        MessageBox(text, "", MB_OK | MB_TOPMOST);
    }
    if (m_bScanFailed)
    {
        m_bScanFailed = FALSE;
        MessageBox(LocGetString("The test scan could not make its image."), "", MB_OK | MB_TOPMOST);
    }
}

void CImprinterResistDlg::OnBnClickedSet()
{
    RunWait(&CImprinterResistDlg::WriteJob, this);
    ShowPendingError();
}

void CImprinterResistDlg::OnBnClickedTest()
{
    // The test always uses imprint mode 0.
    m_nImprintMode = 0;
    RunWait(&CImprinterResistDlg::TestJob, this);
    ShowPendingError();
}
