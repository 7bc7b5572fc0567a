/*
 * A sensor page that shows a page's three levels as hex values and its flag and phase bits as
 * lamps. It redraws them each time WM_SENSOR_PAGE brings enough bytes.
 */
#include "CAnalogUSSDlg.h"

#include "CAnalogDlg.h"
#include "LocDialog.h"
#include "UssPageView.h"
#include "resource.h"

using namespace UssPage;

CAnalogUSSDlg::CAnalogUSSDlg() = default;

CAnalogUSSDlg::~CAnalogUSSDlg() = default;

BOOL CAnalogUSSDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    m_LampOn.LoadBitmap(IDB_USS_LAMP_ON);
    m_LampOff.LoadBitmap(IDB_USS_LAMP_OFF);
    m_PhaseOn.LoadBitmap(IDB_USS_PHASE_ON);
    m_PhaseOff.LoadBitmap(IDB_USS_PHASE_OFF);
    return TRUE;
}

LRESULT CAnalogUSSDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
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

void CAnalogUSSDlg::ShowPage(const BYTE* page)
{
    ShowHex(*this, IDC_USS_SONIC, page[SONIC]);
    ShowHex(*this, IDC_USS_PAPER_SONIC, page[PAPER_SONIC]);
    ShowHex(*this, IDC_USS_NOISE, page[NOISE]);
    const BYTE flags = page[FLAGS];
    ShowLamp(*this, IDC_USS_DETECT_PAPER, flags & FLAG_PAPER, m_LampOn, m_LampOff);
    ShowLamp(*this, IDC_USS_BY_PHASE, flags & FLAG_BY_PHASE, m_LampOn, m_LampOff);
    ShowLamp(*this, IDC_USS_DETECT, flags & FLAG_DETECT, m_LampOn, m_LampOff);
    // Bit i of the PHASE byte drives lamp IDC_USS_PHASE0 + i, so the eight lamp ids must be
    // consecutive; for example, 0x05 lights lamps 0 and 2.
    for (int i = 0; i < 8; ++i)
        ShowLamp(*this, IDC_USS_PHASE0 + i, page[PHASE] & (1 << i), m_PhaseOn, m_PhaseOff);
}
