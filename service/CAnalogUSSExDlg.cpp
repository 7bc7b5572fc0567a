/*
 * The ultrasonic page that the analog frame shows. Each WM_SENSOR_PAGE with at least PAGE_BYTES
 * bytes moves three progress bars, writes their hex values and sets three flag lamps. The by-phase
 * lamp and all eight phase lamps are always shown off.
 */
#include "CAnalogUSSExDlg.h"

#include "CAnalogDlg.h"
#include "LocDialog.h"
#include "UssPageView.h"
#include "resource.h"

using namespace UssPage;

CAnalogUSSExDlg::CAnalogUSSExDlg() = default;

CAnalogUSSExDlg::~CAnalogUSSExDlg() = default;

void CAnalogUSSExDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_USSX_SONIC_BAR, m_SonicBar);
    DDX_Control(pDX, IDC_USSX_NOISE_BAR, m_NoiseBar);
    DDX_Control(pDX, IDC_USSX_PAPER_BAR, m_PaperBar);
}

BOOL CAnalogUSSExDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    // The range 0 to 255 matches a byte, so each level byte becomes a bar position directly; for
    // example, 0x80 is half way.
    m_SonicBar.SetRange(0, 255);
    m_NoiseBar.SetRange(0, 255);
    m_PaperBar.SetRange(0, 255);
    m_LampOn.LoadBitmap(IDB_USS_LAMP_ON);
    m_LampOff.LoadBitmap(IDB_USS_LAMP_OFF);
    m_PhaseOn.LoadBitmap(IDB_USS_PHASE_ON);
    m_PhaseOff.LoadBitmap(IDB_USS_PHASE_OFF);
    // Enables the level labels, bars and values at start, whatever the template's initial state
    // for them.
    for (int id : {IDC_USSX_BY_LEVEL_LABEL, IDC_USSX_SONIC_LABEL, IDC_USSX_SONIC_BAR, IDC_USSX_SONIC,
                   IDC_USSX_NOISE_LABEL, IDC_USSX_NOISE_BAR, IDC_USSX_NOISE})
        GetDlgItem(id)->EnableWindow(TRUE);
    return TRUE;
}

LRESULT CAnalogUSSExDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CAnalogDlg::WM_SENSOR_PAGE)
    {
        // A page shorter than PAGE_BYTES or a null pointer is ignored, and the display keeps its
        // old values.
        if (wParam >= CAnalogDlg::PAGE_BYTES && lParam)
            ShowPage(reinterpret_cast<const BYTE*>(lParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CAnalogUSSExDlg::ShowPage(const BYTE* page)
{
    m_SonicBar.SetPos(page[SONIC]);
    ShowHex(*this, IDC_USSX_SONIC, page[SONIC]);
    m_NoiseBar.SetPos(page[NOISE]);
    ShowHex(*this, IDC_USSX_NOISE, page[NOISE]);
    // The paper bar takes the PAPER_SONIC byte, not a byte of its own.
    m_PaperBar.SetPos(page[PAPER_SONIC]);
    ShowHex(*this, IDC_USSX_PAPER_SONIC, page[PAPER_SONIC]);

    const BYTE flags = page[FLAGS];
    ShowLamp(*this, IDC_USSX_DETECT_PAPER, flags & FLAG_PAPER, m_LampOn, m_LampOff);
    ShowLamp(*this, IDC_USSX_BY_LEVEL, flags & FLAG_BY_LEVEL, m_LampOn, m_LampOff);
    ShowLamp(*this, IDC_USSX_DETECT, flags & FLAG_DETECT, m_LampOn, m_LampOff);
    // The by-phase lamp is forced off on every page, whatever the flags hold.
    ShowLamp(*this, IDC_USSX_BY_PHASE, FALSE, m_LampOn, m_LampOff);
    // Walks the id range, so IDC_USSX_PHASE0 to IDC_USSX_PHASE7 must be consecutive; every phase
    // lamp is shown off.
    for (int id = IDC_USSX_PHASE0; id <= IDC_USSX_PHASE7; ++id)
        ShowLamp(*this, id, FALSE, m_PhaseOn, m_PhaseOff);
}
