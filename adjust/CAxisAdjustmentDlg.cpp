/*
 * Drives the axis view. On Start a sampler worker measures with a fixed offset, gain, line count,
 * resolution and mode, and a 100 ms timer takes each fresh line-sum reading. The timer keeps only
 * the blue component and draws it three ways: whole, as the window around m_nCenter, and as the
 * left and right stretches joined, each with its max, average and min text. The spin button and
 * the Center button move m_nCenter between half the visible range and LargestCenter, and the new
 * range reaches the labels on the next tick that has data. Ranges, starts, offset and gain come
 * from the archive, with the constructor's values as defaults.
 */
#include "CAxisAdjustmentDlg.h"

#include <algorithm>

#include "CScannerZelto.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
// The cells [from, to) of the line, clamped to it.
void Stretch(const CSumBuf& line, int from, int to, CSumBuf& out)
{
    // Both ends are clamped to [0, n], so a window hanging off either end shrinks instead of
    // reading outside the line; with n = 5000, from -10 and to 100 copy cells 0 to 99.
    const int n = int(line.GetSize());
    line.CopyRange(out, std::clamp(from, 0, n), std::clamp(to, 0, n));
}

CString Statistics(LPCSTR format, const CSumBuf& cells)
{
    CString text;
    // An empty range prints zeros rather than asking the buffer for its max, average or min.
    if (cells.GetSize() == 0)
        text.Format(format, 0, 0, 0);
    else
        text.Format(format, cells.GetMax(), cells.GetAverage(), cells.GetMin());
    return text;
}
} // namespace

BEGIN_MESSAGE_MAP(CAxisAdjustmentDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_AX_START, &CAxisAdjustmentDlg::OnBnClickedStart)
ON_BN_CLICKED(IDC_AX_CENTER, &CAxisAdjustmentDlg::OnBnClickedCenter)
ON_NOTIFY(UDN_DELTAPOS, IDC_AX_SPIN, &CAxisAdjustmentDlg::OnDeltaposSpin)
END_MESSAGE_MAP()

CAxisAdjustmentDlg::CAxisAdjustmentDlg()
    : m_VisibleRange(960), m_LeftRange(960), m_RightRange(960), m_LeftStart(42), m_RightStart(4344), m_Offset(140),
      m_Gain(80), m_nPixels(0), m_nCenter(0), m_nSpinPos(0x3FFF)
{
}

CAxisAdjustmentDlg::~CAxisAdjustmentDlg()
{
    m_Sampler.Stop();
}

BOOL CAxisAdjustmentDlg::Create(CWnd* pParentWnd)
{
    CDialogTemplate dlgTemplate;
    // A template that the localisation can't prepare leaves the dialog uncreated, and FALSE is
    // returned.
    if (!LocPrepareTemplate(dlgTemplate, IDD_AXIS_ADJUSTMENT))
        return FALSE;
    return CreateIndirect(dlgTemplate.m_hTemplate, pParentWnd);
}

void CAxisAdjustmentDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AX_WHOLE, m_WholeGraph);
    DDX_Control(pDX, IDC_AX_ZOOM, m_ZoomGraph);
    DDX_Control(pDX, IDC_AX_STRETCH, m_StretchGraph);
    DDX_Control(pDX, IDC_AX_SPIN, m_Spin);
}

int CAxisAdjustmentDlg::LargestCenter() const
{
    // The largest center that keeps the window's right half inside the line, floored at 0: with
    // 5000 pixels and a visible range of 960 it is 5000 - 480 = 4520.
    return std::max(m_nPixels - int(m_VisibleRange.GetValue()) / 2, 0);
}

BOOL CAxisAdjustmentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    ReadArchiveLong(m_VisibleRange, "", "Axis Adjustment Visible Range", 960);
    ReadArchiveLong(m_LeftRange, "", "Axis Adjustment Left Range", 960);
    ReadArchiveLong(m_RightRange, "", "Axis Adjustment Right Range", 960);
    ReadArchiveLong(m_LeftStart, "", "Axis Adjustment Left Start", 42);
    ReadArchiveLong(m_RightStart, "", "Axis Adjustment Right Start", 4344);
    ReadArchiveLong(m_Offset, "", "Axis Adjustment Offset", 140);
    ReadArchiveLong(m_Gain, "", "Axis Adjustment Gain", 80);

    m_nPixels = GetScanner()->GetMaxPixels();
    const int w = int(m_VisibleRange.GetValue());
    // The window starts centred on the line, e.g. at 2500 of 5000 pixels.
    m_nCenter = m_nPixels / 2;
    m_ZoomGraph.m_bCursorMode = TRUE;
    m_ZoomGraph.m_nTotal = m_nPixels;
    m_ZoomGraph.m_nCursorWidth = w;
    m_ZoomGraph.m_nCursorCenter = m_nCenter;
    m_ZoomGraph.InitRangeCursor();
    ShowRange();
    m_WholeGraph.m_nTotal = m_nPixels;
    m_WholeGraph.CreateBackBuffer();
    m_StretchGraph.m_nTotal = int(m_LeftRange.GetValue() + m_RightRange.GetValue());
    m_StretchGraph.CreateBackBuffer();
    // The spin sits in the middle of 0 to 0x7FFF so it can move either way for a long time;
    // OnDeltaposSpin only compares each new position with m_nSpinPos to get a direction.
    m_Spin.SetRange32(0, 0x7FFF);
    m_Spin.SetPos32(0x3FFF);
    m_nSpinPos = 0x3FFF;
    return TRUE;
}

void CAxisAdjustmentDlg::ShowRange()
{
    const int w = int(m_VisibleRange.GetValue());
    // First is not clamped, so it stays at or above 0 only while m_nCenter is at least w / 2; last
    // is capped at the pixel count.
    SetDlgItemInt(IDC_AX_FIRST, UINT(m_nCenter - w / 2), TRUE);
    SetDlgItemInt(IDC_AX_LAST, UINT(std::min(m_nCenter + w / 2, m_nPixels)), TRUE);
}

void CAxisAdjustmentDlg::OnDeltaposSpin(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMUPDOWN* p = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
    const int pos = p->iPos + p->iDelta;
    const int w = int(m_VisibleRange.GetValue());
    // Each notification moves the center by one pixel whatever the size of iDelta, down to w / 2
    // (first pixel 0) or up to LargestCenter.
    if (pos < m_nSpinPos)
        m_nCenter = std::max(m_nCenter - 1, w / 2);
    else if (pos > m_nSpinPos)
        m_nCenter = std::min(m_nCenter + 1, LargestCenter());
    m_nSpinPos = pos;
    *pResult = 0;
}

void CAxisAdjustmentDlg::OnBnClickedCenter()
{
    // The midpoint of the allowed centers: 5000 pixels and w = 960 give (480 + 4520) / 2 = 2500.
    m_nCenter = (int(m_VisibleRange.GetValue()) / 2 + LargestCenter()) / 2;
}

void CAxisAdjustmentDlg::OnBnClickedStart()
{
    if (IsDlgButtonChecked(IDC_AX_START))
        StartMeasuring();
    else
        StopMeasuring();
}

void CAxisAdjustmentDlg::StartMeasuring()
{
    // A second Start while the worker runs keeps the settings it started with.
    if (m_Sampler.IsStarted())
        return;
    // The archive values are truncated to a byte and captured by value, because the setup runs
    // later on the worker thread.
    const BYTE offset = BYTE(m_Offset.GetValue()), gain = BYTE(m_Gain.GetValue());
    const BOOL started = m_Sampler.Start(
        [offset, gain](CScanner& s)
        {
            // Offset and gain go to all three channels of index 0, before the sampler's first
            // measurement.
            for (int i = 0; i < 3; ++i)
            {
                s.byOffset[0][i] = offset;
                s.byGain[0][i] = gain;
            }
            s.byScanFormat = 32;
            s.SetLineCount(8);
            s.wChannels = 3;
            s.SetResolution(600);
            s.nScanMode = 253;
        });
    // Without a running worker no timer is set, so nothing is drawn.
    if (started)
        SetTimer(TIMER_SAMPLE, 100, NULL);
}

void CAxisAdjustmentDlg::StopMeasuring()
{
    m_Sampler.Stop();
    KillTimer(TIMER_SAMPLE);
}

void CAxisAdjustmentDlg::OnDestroy()
{
    StopMeasuring();
    CDialog::OnDestroy();
}

void CAxisAdjustmentDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_SAMPLE)
    {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Until the first reading, or after a read error empties the sums, the tick draws nothing and
    // leaves the range labels as they are.
    if (!m_Sampler.HasData())
        return;
    ShowRange();
    CSumBuf sums;
    // A tick without a fresh reading only refreshes the range labels.
    if (m_Sampler.TakeFresh(sums))
    {
        CSumBuf r, g, b;
        sums.SplitRGB(r, g, b);
        m_WholeGraph.DrawData(b, CSumBuf::RESIZE_MEAN, 0);

        const int w = int(m_VisibleRange.GetValue());
        // Keeps the window's right end within the line even if the center was set past it.
        m_nCenter = std::min(m_nCenter, m_nPixels - w / 2);
        CSumBuf zoom;
        Stretch(b, m_nCenter - w / 2, m_nCenter + w / 2, zoom);
        m_ZoomGraph.DrawData(zoom, CSumBuf::RESIZE_MEAN, 0);
        SetDlgItemText(IDC_AX_ZOOM_STATS, Statistics("max = %04d  :  ave = %04d  :  min = %04d", zoom));

        const int leftStart = int(m_LeftStart.GetValue()), rightStart = int(m_RightStart.GetValue());
        CSumBuf left, right, joined;
        // Stretch clamps each end stretch, so a start near the line's end gives a shorter buffer
        // than the left plus right total the stretch graph was sized for.
        Stretch(b, leftStart, leftStart + int(m_LeftRange.GetValue()), left);
        Stretch(b, rightStart, rightStart + int(m_RightRange.GetValue()), right);
        joined.Join(left, right);
        m_StretchGraph.DrawData(joined, CSumBuf::RESIZE_MEAN, 0);
        SetDlgItemText(IDC_AX_LEFT_STATS, Statistics("Left max = %04d  :  ave = %04d  :  min = %04d", left));
        SetDlgItemText(IDC_AX_RIGHT_STATS, Statistics("Right max = %04d  :  ave = %04d  :  min = %04d", right));
    }
    CDialog::OnTimer(nIDEvent);
}
