/*
 * Loads fourteen profile distances and attaches six graph controls. While the Scan check box is
 * set, a sampler runs with a fixed scan setup and is polled every 100 ms. Each fresh sample is
 * split into red, green and blue; the blue line is cut into six stretches placed around its centre
 * by those distances, and each stretch is drawn in its own graph. OnSize first records the
 * buttons' distances to the right and bottom edges and the caption height. On later calls it keeps
 * those distances and tiles the graphs above the buttons.
 */
#include "CFormalAxisAdjustmentDlg.h"

#include <algorithm>

#include "CScannerZelto.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
const char kSection[] = "Axis Adjustment";

// Entry k gives the profile key and default of m_K[k], which StretchOf reads as K(k+1).
const struct
{
    const char* key;
    LONG def;
} kKeys[CFormalAxisAdjustmentDlg::KEYS] = {
    {"From Center To Right Center", 2126},
    {"From Center To Left Center", 2126},
    {"From Left Start To Left Center", 400},
    {"From Left End To Left Center", 400},
    {"From Center To Right Center", 400},
    {"From Center To Left Center", 400},
    {"From Left Start To Left Center", 35},
    {"From Left End To Left Center", 35},
    {"From Expand Left Start To Left Center", 70},
    {"From Expand Left End To Left Center", 70},
    {"From Expand Right Start To Right Center", 70},
    {"From Expand Right End To Right Center", 70},
    {"From Center To Center Start", 480},
    {"From Center To Center End", 480},
};

// In the order of the stretches; each graph's caption is the static just before it.
const int kGraphIds[CFormalAxisAdjustmentDlg::GRAPHS] = {IDC_FAX_LEFT,          IDC_FAX_RIGHT,
                                                         IDC_FAX_CENTER,        IDC_FAX_EXPAND_CENTER,
                                                         IDC_FAX_EXPAND_LEFT,   IDC_FAX_EXPAND_RIGHT};
} // namespace

BEGIN_MESSAGE_MAP(CFormalAxisAdjustmentDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_BN_CLICKED(IDC_FAX_SCAN, &CFormalAxisAdjustmentDlg::OnBnClickedScan)
END_MESSAGE_MAP()

CFormalAxisAdjustmentDlg::CFormalAxisAdjustmentDlg() : m_bLayoutRecorded(FALSE), m_nCaptionHeight(0) {}

CFormalAxisAdjustmentDlg::~CFormalAxisAdjustmentDlg()
{
    m_Sampler.Stop();
}

BOOL CFormalAxisAdjustmentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    for (int k = 0; k < KEYS; ++k)
        ReadArchiveLong(m_K[k], kSection, kKeys[k].key, kKeys[k].def);
    for (int i = 0; i < GRAPHS; ++i)
    {
        m_Graphs[i].SubclassDlgItem(kGraphIds[i], this);
        m_Graphs[i].m_nRange = 3000;
        m_Graphs[i].CreateBackBuffer();
    }
    CRect client;
    GetClientRect(&client);
    // OnSize returns early until the graphs are subclassed, so this call is the one that records
    // the gaps and the caption height. It moves nothing.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

void CFormalAxisAdjustmentDlg::StretchOf(int i, int n, int* from, int* to) const
{
    // K is one-based: K(1) is m_K[0].
    auto K = [this](int k) { return int(m_K[k - 1].GetValue()); };
    // Worked example with the defaults and n = 5000, so c = 2500. Graph 0 spans 2500-2126-400 =
    // -26 to 2500-2126+400 = 774. Graph 2 spans 2020 to 2980.
    const int c = n / 2;
    switch (i)
    {
    case 0: *from = c - K(2) - K(3); *to = c - K(2) + K(4); break;
    case 1: *from = c + K(1) - K(5); *to = c + K(1) + K(6); break;
    case 2: *from = c - K(13); *to = c + K(14); break;
    case 3: *from = c - K(7); *to = c + K(8); break;
    case 4: *from = c - K(2) - K(9); *to = c - K(2) + K(10); break;
    // Around the right centre, as the left one: a start after it would leave nothing to show.
    default: *from = c + K(1) - K(11); *to = c + K(1) + K(12); break;
    }
}

void CFormalAxisAdjustmentDlg::OnBnClickedScan()
{
    // Unchecking the button stops sampling and the timer.
    if (!IsDlgButtonChecked(IDC_FAX_SCAN))
    {
        StopMeasuring();
        return;
    }
    // The lambda fills in the scanner's settings for the sampler's scan: three channels, 600
    // resolution, eight lines and simplex. The timer is set only if the start succeeded.
    const BOOL started = m_Sampler.Start(
        [](CScanner& s)
        {
            s.byScanFormat = 32;
            s.SetLineCount(8);
            s.wChannels = 3;
            s.SetResolution(600);
            s.nScanMode = 253;
            s.bDuplex = FALSE;
        });
    if (started)
        SetTimer(TIMER_SAMPLE, 100, NULL);
}

void CFormalAxisAdjustmentDlg::StopMeasuring()
{
    m_Sampler.Stop();
    KillTimer(TIMER_SAMPLE);
}

void CFormalAxisAdjustmentDlg::OnDestroy()
{
    StopMeasuring();
    CDialog::OnDestroy();
}

void CFormalAxisAdjustmentDlg::OnTimer(UINT_PTR nIDEvent)
{
    CSumBuf sums;
    // Only a fresh sample redraws the graphs; otherwise each keeps its last picture.
    if (nIDEvent == TIMER_SAMPLE && m_Sampler.HasData() && m_Sampler.TakeFresh(sums))
    {
        CSumBuf r, g, b;
        sums.SplitRGB(r, g, b);
        // n is the blue line's cell count, and StretchOf centres every stretch on n/2.
        const int n = int(b.GetSize());
        for (int i = 0; i < GRAPHS; ++i)
        {
            int from = 0, to = 0;
            StretchOf(i, n, &from, &to);
            // Profile values can reach past the line: the stretch is clamped to it.
            CSumBuf part;
            // Clamping turns graph 0's -26 from the example into 0, and keeps every bound within
            // 0..n.
            b.CopyRange(part, std::clamp(from, 0, n), std::clamp(to, 0, n));
            m_Graphs[i].DrawData(part, CSumBuf::RESIZE_MEAN, 0);
        }
    }
    CDialog::OnTimer(nIDEvent);
}

void CFormalAxisAdjustmentDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    CWnd* scan = GetDlgItem(IDC_FAX_SCAN);
    CWnd* close = GetDlgItem(IDC_FAX_CLOSE);
    // Nothing is measured or moved until both buttons exist and the first graph is attached.
    if (!scan || !close || !m_Graphs[0].m_hWnd)
        return;
    CRect rs, rc;
    scan->GetWindowRect(&rs);
    ScreenToClient(&rs);
    close->GetWindowRect(&rc);
    ScreenToClient(&rc);
    if (!m_bLayoutRecorded)
    {
        // Gaps are distances from the right and bottom edges. For example, cx 800 with the
        // button's left at 700 gives 100, so a later cx of 1000 puts the button at 900.
        m_ScanGap = CSize(cx - rs.left, cy - rs.top);
        m_CloseGap = CSize(cx - rc.left, cy - rc.top);
        // Graph 0's caption is the window just before it, and its height is used for all six
        // captions.
        CWnd* caption = m_Graphs[0].GetWindow(GW_HWNDPREV);
        CRect cr;
        if (caption)
        {
            caption->GetWindowRect(&cr);
            m_nCaptionHeight = cr.Height();
        }
        m_bLayoutRecorded = TRUE;
        return;
    }
    scan->SetWindowPos(NULL, cx - m_ScanGap.cx, cy - m_ScanGap.cy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    close->SetWindowPos(NULL, cx - m_CloseGap.cx, cy - m_CloseGap.cy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The graphs fill the space down to the higher of the two button tops. For example, cy 600
    // with gaps 50 and 40 gives a bottom of 550 and rows 183 high.
    const int top = 0, bottom = std::min(cy - m_ScanGap.cy, cy - m_CloseGap.cy);
    const int colW = cx / 2, rowH = std::max(bottom - top, 0) / 3;
    for (int i = 0; i < GRAPHS; ++i)
    {
        // i % 2 picks the column and i / 2 the row, so kGraphIds fills left to right, then top to
        // bottom.
        const int x = (i % 2) * colW, y = top + (i / 2) * rowH;
        if (CWnd* caption = m_Graphs[i].GetWindow(GW_HWNDPREV))
            caption->SetWindowPos(NULL, x + 4, y + 2, colW - 8, m_nCaptionHeight, SWP_NOZORDER);
        // The graph's height is kept at least 1 when the row is shorter than the caption and
        // margins.
        m_Graphs[i].SetWindowPos(NULL, x + 4, y + 4 + m_nCaptionHeight, colW - 8,
                                 std::max(rowH - m_nCaptionHeight - 8, 1), SWP_NOZORDER);
    }
}
