/*
 * Captures scan lines continuously on a worker thread and draws them with per-part minimum,
 * maximum and average, while scroll bars edit gain, offset and LED values in the scanner settings.
 * StartMonitoring creates an auto-reset event and the worker. The worker captures into m_Line
 * under m_Lock, counts the frame and waits. The draw timer copies the line under the lock,
 * uncounts it and signals the event for the next capture. Commands run on the UI thread pause the
 * worker through CMonitorPause. Other buttons move adjustment data between the unit, its flash and
 * text files, and run offset, gain and light sweeps into temp files.
 */
#include "CCmosMonitorDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CCritSectionLock.h"
#include "CFileDialog.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "CScrollBar.h"
#include "CStdioFile.h"
#include "CWinApp.h"
#include "CWinThread.h"
#include "CmosLedFile.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "ScanLineRoutines.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// At this user level the dialog opens in colour at 300 and starts monitoring by itself.
const int kMonitorLevel = 4;
// StopMonitoring waits this long, then logs and waits without a limit.
const DWORD kStopLogMs = 5000;

// Pairs a scroll bar's control id with the id of the text that shows its value; both tables are
// indexed by bar number from 0 to BARS - 1.
struct BarRow
{
    int bar;
    int text;
};

// Gain and offset group 0, bytes 3 to 8: gain then offset of front P1, P2, P3, back P1, P2, P3.
const BarRow kGainOffsetRows[CCmosMonitorDlg::BARS] = {
    {1008, 1018}, {1013, 1019}, {1031, 1032}, {1033, 1034}, {1035, 1037}, {1040, 1041},
    {1014, 1020}, {1015, 1021}, {1042, 1043}, {1044, 1045}, {1046, 1047}, {1048, 1049},
};
// LED words in use: front red, green, blue, back red, green, blue, then the opposite ones.
const BarRow kLedRows[CCmosMonitorDlg::BARS] = {
    {1002, 1022}, {1003, 1023}, {1004, 1024}, {1005, 1025}, {1006, 1026}, {1007, 1027},
    {1054, 1055}, {1056, 1057}, {1058, 1059}, {1060, 1061}, {1062, 1063}, {1064, 1065},
};

BYTE* GainOffsetByte(tagSETTING& s, int row)
{
    // Even rows give gain and odd rows offset, and the byte advances every two rows: row 0 is the
    // gain of AFE_FRONT_RED, row 1 its offset, row 5 the offset at AFE_FRONT_RED + 2.
    const int byte = AFE_FRONT_RED + row / 2;
    return (row % 2 == 0) ? &s.byGain[AFE_GROUP_CURRENT][byte] : &s.byOffset[AFE_GROUP_CURRENT][byte];
}

WORD* LedWord(tagSETTING& s, int row)
{
    // Rows 0-2 and 6-8 give side 0 and rows 3-5 and 9-11 side 1; the colour counts from LED_RED
    // for rows below 6, otherwise from LED_OPP_RED. Row 7 gives side 0 at LED_OPP_RED + 1.
    const int side = (row % 6) / 3;
    const int colour = row % 3 + (row < 6 ? LED_RED : LED_OPP_RED);
    return &s.wLedInUse[side][colour];
}

CString Stats(const char* name, const CSumBuf& part)
{
    CString text;
    // Values are cut to int and padded to three places.
    text.Format("%s : Max = %3d, Min = %3d, Avg = %3d", name, int(part.GetMax()), int(part.GetMin()),
                int(part.GetAverage()));
    return text;
}

// The parts of a line as the graph shows them: gray gives two (front and back, or even and odd
// cells on the flatbed), colour six (front red, green, blue, back red, green, blue).
struct LineParts
{
    int count = 0;
    CSumBuf part[6];
    CSumBuf drawn; // gray: what the graph draws
};

void SplitLine(const CSumBuf& line, int channels, BYTE scanFormat, LineParts& out)
{
    out.count = 0;
    // Any channel count other than 1 or 3 leaves count at 0, so ShowLine draws nothing and Sweep
    // writes no row.
    if (channels == 1)
    {
        // With format 32 a gray line splits into odd and even cells and the graph draws them
        // joined; otherwise it splits into front and back and the graph draws the line unchanged.
        if (scanFormat == 32)
        {
            line.SplitOddEven(out.part[0], out.part[1]);
            out.drawn.Join(out.part[0], out.part[1]);
        }
        else
        {
            line.SplitFrontBack(out.part[0], out.part[1]);
            out.drawn.Copy(line);
        }
        out.count = 2;
    }
    else if (channels == 3)
    {
        CSumBuf r, g, b;
        if (scanFormat == 32)
        {
            // With format 32 the colour planes are not split by side, so front and back hold the
            // same cells and show the same statistics.
            line.SplitRGB(r, g, b);
            out.part[0] = out.part[3] = r;
            out.part[1] = out.part[4] = g;
            out.part[2] = out.part[5] = b;
        }
        else
        {
            line.SplitPlanes(r, g, b);
            r.SplitFrontBack(out.part[0], out.part[3]);
            g.SplitFrontBack(out.part[1], out.part[4]);
            b.SplitFrontBack(out.part[2], out.part[5]);
        }
        out.count = 6;
    }
}

// The cells of the whole planes, for the colour graph.
void PlanesOf(const CSumBuf& line, BYTE scanFormat, CSumBuf& r, CSumBuf& g, CSumBuf& b)
{
    // The graph draws whole planes, not the front and back halves that the statistics use.
    if (scanFormat == 32)
        line.SplitRGB(r, g, b);
    else
        line.SplitPlanes(r, g, b);
}
} // namespace

// Stopping monitoring for a run of commands on the UI thread keeps them from interleaving with
// the worker's captures; monitoring resumes when the run ends, however it ends.
class CCmosMonitorDlg::CMonitorPause
{
public:
    // The state is taken once, so the destructor restarts the worker only if this object stopped
    // it. StopMonitoring joins the worker, so commands issued after construction never overlap a
    // capture.
    explicit CMonitorPause(CCmosMonitorDlg& dlg) : m_dlg(dlg), m_bWasOn(dlg.IsMonitoring())
    {
        if (m_bWasOn)
            m_dlg.StopMonitoring();
    }
    ~CMonitorPause()
    {
        if (m_bWasOn)
            m_dlg.StartMonitoring();
    }
    // A copy would restart the worker twice.
    CMonitorPause(const CMonitorPause&) = delete;
    CMonitorPause& operator=(const CMonitorPause&) = delete;

private:
    CCmosMonitorDlg& m_dlg;
    BOOL m_bWasOn;
};

BEGIN_MESSAGE_MAP(CCmosMonitorDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_HSCROLL()
ON_BN_CLICKED(IDC_CMON_MONITOR, &CCmosMonitorDlg::OnBnClickedMonitor)
ON_BN_CLICKED(IDC_CMON_FEED, &CCmosMonitorDlg::OnBnClickedFeed)
ON_BN_CLICKED(IDC_CMON_PAPER_OUT, &CCmosMonitorDlg::OnBnClickedPaperOut)
ON_BN_CLICKED(IDC_CMON_SAVE_TO_FLASH, &CCmosMonitorDlg::OnBnClickedSaveToFlash)
ON_BN_CLICKED(IDC_CMON_SAVE_TO_FILE, &CCmosMonitorDlg::OnBnClickedSaveToFile)
ON_BN_CLICKED(IDC_CMON_SET_LED, &CCmosMonitorDlg::OnBnClickedSetLed)
ON_BN_CLICKED(IDC_CMON_BLACK, &CCmosMonitorDlg::OnBnClickedBlack)
ON_BN_CLICKED(IDC_CMON_GET_LED_QUALITY, &CCmosMonitorDlg::OnBnClickedGetLedQuality)
ON_BN_CLICKED(IDC_CMON_GET_LED, &CCmosMonitorDlg::OnBnClickedGetLed)
ON_CBN_SELCHANGE(IDC_CMON_RESOLUTION, &CCmosMonitorDlg::OnCbnSelchangeResolution)
ON_CBN_SELCHANGE(IDC_CMON_COLOR, &CCmosMonitorDlg::OnCbnSelchangeColor)
ON_BN_CLICKED(IDC_CMON_SAVE_LED, &CCmosMonitorDlg::OnBnClickedSaveLed)
ON_BN_CLICKED(IDC_CMON_READ_LED, &CCmosMonitorDlg::OnBnClickedReadLed)
ON_BN_CLICKED(IDC_CMON_WITH_SHADING, &CCmosMonitorDlg::OnBnClickedWithShading)
ON_STN_CLICKED(IDC_CMON_GRAPH, &CCmosMonitorDlg::OnStnClickedGraph)
ON_MESSAGE(CCmosMonitorDlg::WM_START_MONITOR, &CCmosMonitorDlg::OnStartMonitor)
ON_BN_CLICKED(IDC_CMON_LIGHT_ADJUST, &CCmosMonitorDlg::OnBnClickedLightAdjust)
ON_BN_CLICKED(IDC_CMON_DEBUG_OFFSET, &CCmosMonitorDlg::OnBnClickedDebugOffset)
ON_BN_CLICKED(IDC_CMON_DEBUG_GAIN, &CCmosMonitorDlg::OnBnClickedDebugGain)
ON_BN_CLICKED(IDC_CMON_DEBUG_LIGHT, &CCmosMonitorDlg::OnBnClickedDebugLight)
END_MESSAGE_MAP()

CCmosMonitorDlg::CCmosMonitorDlg(CWnd* pParent)
    : CDialog(IDD_CMOS_MONITOR, pParent), m_Scanner(*GetScanner()), m_bShadingAvailable(FALSE),
      m_bWithShading(FALSE), m_bStop(FALSE), m_nFrames(0), m_hThread(NULL), m_hGo(NULL), m_wResolution(0),
      m_wChannels(0), m_nScanMode(253)
{
    // The bars start at the adjusted LED values.
    std::memcpy(m_Scanner.wLedInUse, m_Scanner.wLedAdjusted, sizeof m_Scanner.wLedInUse);
}

CCmosMonitorDlg::~CCmosMonitorDlg()
{
    // A dialog that never got its window cannot have started the worker.
    if (m_hThread)
        StopMonitoring();
}

CString CCmosMonitorDlg::GetLedFilePath()
{
    return GetSweepFilePath("ledAdjustment.txt");
}

CString CCmosMonitorDlg::GetSweepFilePath(LPCSTR name) { return GetTempFilePath(name); }

void CCmosMonitorDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CMON_WITH_SHADING, m_WithShading);
    DDX_Control(pDX, IDC_CMON_BLACK, m_Black);
    DDX_Control(pDX, IDC_CMON_MONITOR, m_Monitor);
    DDX_Control(pDX, IDC_CMON_RESOLUTION, m_Resolution);
    DDX_Control(pDX, IDC_CMON_COLOR, m_Color);
    for (int i = 0; i < BARS; i++)
    {
        DDX_Control(pDX, kGainOffsetRows[i].bar, m_GainOffset[i]);
        DDX_Control(pDX, kGainOffsetRows[i].text, m_GainOffsetText[i]);
        DDX_Control(pDX, kLedRows[i].bar, m_Led[i]);
        DDX_Control(pDX, kLedRows[i].text, m_LedText[i]);
    }
    DDX_Control(pDX, IDC_CMON_GRAPH, m_Graph);
}

BOOL CCmosMonitorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);

    m_Graph.CreateBackBuffer();
    // The graph range is 4096, drawn with 2 divisions.
    m_Graph.m_nRange = 4096;
    m_Graph.m_nDivision = 2;

    static const int kResolutions[] = {100, 200, 300, 600};
    int selected = -1;
    for (int r : kResolutions)
    {
        CString text;
        text.Format("%d", r);
        const int item = m_Resolution.AddString(text);
        m_Resolution.SetItemData(item, DWORD_PTR(r));
        if (r == m_Scanner.wXResolution)
            selected = item;
    }
    // When the current resolution is not offered, 200 is forced; index 1 is the 200 entry in the
    // order added.
    if (selected < 0)
    {
        m_Scanner.wXResolution = 200;
        selected = 1;
    }
    m_Resolution.SetCurSel(selected);
    // The sheet feeder: both sides, and no black reference of the flatbed's kind.
    m_Scanner.byScanFormat = 16;
    m_wResolution = m_Scanner.wXResolution;
    m_Scanner.bDuplex = 1;
    m_Black.EnableWindow(FALSE);

    m_Color.AddString("Color");
    m_Color.AddString("Gray");
    m_wChannels = m_Scanner.wChannels;
    m_Color.SetCurSel(m_wChannels == 3 ? 0 : 1);

    // The box was just disabled, so the mode follows its initial check state.
    m_nScanMode = m_Black.GetCheck() ? 255 : 253;
    // Availability is computed after duplex and format are set above, since the cell count depends
    // on both.
    UpdateShadingAvailable();

    for (int i = 0; i < BARS; i++)
    {
        m_GainOffset[i].SetScrollRange(0, 255, FALSE);
        m_Led[i].SetScrollRange(0, LED_MAX, FALSE);
    }
    // The bars point straight into the scanner settings, so scrolling edits them in place.
    BindBars();

    // Only the working values change here; the worker copies them into the scanner before its
    // first capture. The posted message starts monitoring once the dialog's message loop runs.
    if (GetUserLevel() == kMonitorLevel)
    {
        m_wChannels = 3;
        m_Color.SetCurSel(0);
        m_wResolution = 300;
        for (int i = 0; i < m_Resolution.GetCount(); i++)
            if (m_Resolution.GetItemData(i) == 300)
                m_Resolution.SetCurSel(i);
        GetLed();
        PostMessage(WM_START_MONITOR, 0, 0);
    }
    return TRUE;
}

void CCmosMonitorDlg::UpdateShadingAvailable()
{
    const int sides = m_Scanner.bDuplex ? 2 : 1;
    // For example, duplex with 3 channels and 1000 pixels per line gives 2 × 3 × 1000 = 6000
    // cells, and both tables must hold exactly 6000 entries.
    const INT_PTR cells = INT_PTR(sides) * m_Scanner.wChannels * m_Scanner.nPixelsPerLine;
    const CSumBuf& black = m_Scanner.m_SumBufs[8];
    const CSumBuf& white = m_Scanner.m_SumBufs[9];
    // Both tables must cover the line exactly: a black table of another mode would be read past
    // its end.
    m_bShadingAvailable = cells > 0 && black.GetSize() == cells && white.GetSize() == cells;
}

void CCmosMonitorDlg::ApplyWorkingValues(BOOL setResolution)
{
    // The TRUE path goes through SetResolution, which sets both directions, before a lamp
    // adjustment. The FALSE path, used by the worker and the sweep, copies only the X resolution
    // and recomputes availability only when something changed.
    if (setResolution)
    {
        m_Scanner.wChannels = m_wChannels;
        m_Scanner.SetResolution(m_wResolution, m_wResolution);
        m_Scanner.nScanMode = m_nScanMode;
        UpdateShadingAvailable();
        return;
    }
    if (m_wResolution != m_Scanner.wXResolution || m_wChannels != m_Scanner.wChannels ||
        m_nScanMode != m_Scanner.nScanMode)
    {
        m_Scanner.wXResolution = m_wResolution;
        m_Scanner.wChannels = m_wChannels;
        m_Scanner.nScanMode = m_nScanMode;
        UpdateShadingAvailable();
    }
}

void CCmosMonitorDlg::BindBars()
{
    for (int i = 0; i < BARS; i++)
    {
        m_GainOffset[i].AttachData(GainOffsetByte(m_Scanner, i));
        m_Led[i].AttachData(LedWord(m_Scanner, i));
    }
}

void CCmosMonitorDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }

BOOL CCmosMonitorDlg::StartMonitoring()
{
    // A second start while running is a no-op that reports success.
    if (m_hThread)
        return TRUE;
    // An auto-reset event starting unsignalled: each SetEvent releases exactly one capture.
    m_hGo = CreateEventA(NULL, FALSE, FALSE, NULL);
    if (!m_hGo)
        return FALSE;
    // The thread starts suspended so its handle can be duplicated before it can end and delete its
    // CWinThread; the duplicate stays valid for StopMonitoring's wait.
    CWinThread* thread =
        AfxBeginThread(&CCmosMonitorDlg::MonitorThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
    {
        CloseHandle(m_hGo);
        m_hGo = NULL;
        return FALSE;
    }
    DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &m_hThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    thread->m_bAutoDelete = TRUE;
    thread->ResumeThread();
    // The draw timer runs only while a worker exists.
    SetTimer(TIMER_DRAW, DRAW_PERIOD_MS, NULL);
    return TRUE;
}

void CCmosMonitorDlg::StopMonitoring()
{
    if (!m_hThread)
        return;
    // The flag is set before the event, so the woken worker returns instead of starting another
    // capture.
    m_bStop = TRUE;
    SetEvent(m_hGo);
    // The worker ends after the command it is in; it is waited for, never left running on this
    // dialog. A unit that is slow to answer is noted.
    if (WaitForSingleObject(m_hThread, kStopLogMs) == WAIT_TIMEOUT)
    {
        LogPrintf("CCmosMonitorDlg : the monitor thread is still in a command; waiting for it\n");
        WaitForSingleObject(m_hThread, INFINITE);
    }
    CloseHandle(m_hThread);
    m_hThread = NULL;
    // The destructor may get here after the window is gone, when there is no timer to kill.
    if (m_hWnd)
        KillTimer(TIMER_DRAW);
    ResetEvent(m_hGo);
    CloseHandle(m_hGo);
    m_hGo = NULL;
    // Cleared last so a later StartMonitoring gets a worker that runs.
    m_bStop = FALSE;
}

UINT CCmosMonitorDlg::MonitorThread(LPVOID pDlg)
{
    return static_cast<CCmosMonitorDlg*>(pDlg)->MonitorProc();
}

UINT CCmosMonitorDlg::MonitorProc()
{
    // Signals itself, so the first capture starts without waiting for a draw tick.
    SetEvent(m_hGo);
    {
        CCritSectionLock lock(m_Lock);
        m_Scanner.nScanMode = m_nScanMode;
    }
    for (;;)
    {
        WaitForSingleObject(m_hGo, INFINITE);
        if (m_bStop)
            return 0;
        // Held through the capture and released before the next wait, so OnTimer's TryEnter fails
        // only while a capture runs.
        CCritSectionLock lock(m_Lock);
        try
        {
            // Picks up resolution, colour and black-mode changes made on the UI thread since the
            // last capture.
            ApplyWorkingValues(FALSE);
            // A nonzero profile value selects MeasureAdjustLines instead of MeasurePixelSums.
            if (AfxGetApp()->GetProfileInt("Zeduzur", "Ugoke", 0))
                m_Scanner.MeasureAdjustLines(m_Line);
            else
                m_Scanner.MeasurePixelSums(m_Line);
        }
        catch (CCmdError* e)
        {
            delete e;
            // A failed capture still counts as a frame, so the timer draws zeros and signals the
            // next capture instead of stalling.
            m_Line.Fill(0);
        }
        InterlockedIncrement(&m_nFrames);
    }
}

void CCmosMonitorDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_DRAW)
    {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // No capture is waiting to be drawn.
    if (m_nFrames == 0)
        return;
    // A capture that holds the line is never waited for here: the tick is skipped.
    if (!TryEnterCriticalSection(m_Lock))
        return;
    // The copy is drawn outside the lock, so the worker can capture the next line meanwhile.
    CSumBuf copy(m_Line);
    InterlockedDecrement(&m_nFrames);
    m_Lock.Leave();
    // The event handle is checked because StopMonitoring may already have closed it.
    if (m_hGo)
        SetEvent(m_hGo);
    ShowLine(copy, 4);
}

void CCmosMonitorDlg::ShowLine(CSumBuf& line, int rgbReduceType)
{
    const int channels = m_wChannels;
    const BYTE format = m_Scanner.byScanFormat;
    // Shading is applied to the caller's copy in place, never to m_Line.
    if (m_bShadingAvailable && m_bWithShading)
    {
        const CSumBuf& black = m_Scanner.m_SumBufs[8];
        const CSumBuf& white = m_Scanner.m_SumBufs[9];
        const INT_PTR cells = black.GetSize();
        // A line of another length than the tables (a capture that failed or changed mode) is
        // shown as it came.
        if (cells > 0 && white.GetSize() == cells && line.GetSize() == cells)
            ApplyShading(reinterpret_cast<int*>(line.GetData()), reinterpret_cast<const int*>(white.GetData()),
                         reinterpret_cast<const int*>(black.GetData()), int(cells));
    }
    LineParts parts;
    SplitLine(line, channels, format, parts);
    // An empty line still updates the statistics text but leaves the graph as it was.
    const BOOL hasData = line.GetSize() > 0;
    if (parts.count == 2)
    {
        if (hasData)
            m_Graph.DrawData(parts.drawn, 4, 0);
        SetDlgItemText(IDC_CMON_FRONT_STATS, Stats("F", parts.part[0]));
        SetDlgItemText(IDC_CMON_BACK_STATS, Stats("B", parts.part[1]));
    }
    else if (parts.count == 6)
    {
        if (hasData)
        {
            CSumBuf r, g, b;
            PlanesOf(line, format, r, g, b);
            m_Graph.DrawRGBData(r, g, b, rgbReduceType);
        }
        SetDlgItemText(IDC_CMON_FRONT_STATS, Stats("R", parts.part[0]) + "\n" + Stats("G", parts.part[1]) + "\n" +
                                                 Stats("B", parts.part[2]));
        SetDlgItemText(IDC_CMON_BACK_STATS, Stats("R", parts.part[3]) + "\n" + Stats("G", parts.part[4]) + "\n" +
                                                Stats("B", parts.part[5]));
    }
}

void CCmosMonitorDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The worker reads this dialog's members, so it must end before the object does.
    StopMonitoring();
}

void CCmosMonitorDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (pScrollBar)
        for (int i = 0; i < BARS; i++)
        {
            // Controls are matched by window handle; ScrollDataBar then updates the value the bar
            // is bound to.
            if (pScrollBar->m_hWnd == m_GainOffset[i].m_hWnd)
                ScrollDataBar(&m_GainOffset[i], nSBCode, nPos);
            else if (pScrollBar->m_hWnd == m_Led[i].m_hWnd)
                ScrollDataBar(&m_Led[i], nSBCode, nPos);
        }
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CCmosMonitorDlg::OnBnClickedMonitor()
{
    if (m_Monitor.GetCheck())
        StartMonitoring();
    else
        StopMonitoring();
}

LRESULT CCmosMonitorDlg::OnStartMonitor(WPARAM, LPARAM)
{
    // Checking the box and reusing the click handler keeps the box and the worker state in
    // agreement.
    m_Monitor.SetCheck(BST_CHECKED);
    OnBnClickedMonitor();
    return 0;
}

void CCmosMonitorDlg::OnBnClickedFeed()
{
    CMonitorPause pause(*this);
    m_Scanner.TryFeedPaper();
}

void CCmosMonitorDlg::OnBnClickedPaperOut()
{
    CMonitorPause pause(*this);
    m_Scanner.TryEjectPaper();
}

void CCmosMonitorDlg::OnBnClickedSetLed()
{
    // Only the values in memory are copied into the adjusted group; nothing is sent to the unit,
    // so monitoring needs no pause.
    std::memcpy(m_Scanner.byGain[AFE_GROUP_ADJUSTED], m_Scanner.byGain[AFE_GROUP_CURRENT], AFE_GROUP_BYTES);
    std::memcpy(m_Scanner.byOffset[AFE_GROUP_ADJUSTED], m_Scanner.byOffset[AFE_GROUP_CURRENT], AFE_GROUP_BYTES);
    std::memcpy(m_Scanner.wLedAdjusted, m_Scanner.wLedInUse, sizeof m_Scanner.wLedAdjusted);
}

void CCmosMonitorDlg::OnBnClickedSaveToFlash()
{
    CMonitorPause pause(*this);
    // The current values are copied into the gray group, then everything is written to the unit
    // while the pause holds.
    std::memcpy(m_Scanner.byGain[AFE_GROUP_GRAY], m_Scanner.byGain[AFE_GROUP_CURRENT], AFE_GROUP_BYTES);
    std::memcpy(m_Scanner.byOffset[AFE_GROUP_GRAY], m_Scanner.byOffset[AFE_GROUP_CURRENT], AFE_GROUP_BYTES);
    std::memcpy(m_Scanner.wLedGray, m_Scanner.wLedInUse, sizeof m_Scanner.wLedGray);
    try
    {
        m_Scanner.WriteLightAdjustData(&m_Scanner);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CCmosMonitorDlg::GetLed()
{
    try
    {
        m_Scanner.GetAdjustData(&m_Scanner);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
    // Rebinding runs even after an error, so the bars show whatever the settings now hold.
    BindBars();
}

void CCmosMonitorDlg::OnBnClickedGetLed()
{
    CMonitorPause pause(*this);
    GetLed();
}

void CCmosMonitorDlg::OnBnClickedBlack()
{
    m_nScanMode = m_Black.GetCheck() ? 255 : 253;
}

void CCmosMonitorDlg::OnBnClickedGetLedQuality() {}

void CCmosMonitorDlg::OnStnClickedGraph() {}

void CCmosMonitorDlg::OnCbnSelchangeResolution()
{
    const int sel = m_Resolution.GetCurSel();
    // The item data holds the resolution itself; the worker applies it on its next capture.
    if (sel >= 0)
        m_wResolution = WORD(m_Resolution.GetItemData(sel));
}

void CCmosMonitorDlg::OnCbnSelchangeColor()
{
    // Item 0 is "Color"; every other choice gives one channel.
    m_wChannels = m_Color.GetCurSel() == 0 ? 3 : 1;
}

void CCmosMonitorDlg::OnBnClickedWithShading()
{
    if (m_WithShading.GetCheck())
    {
        // Shading turns on only while the tables match the line; the resolution and colour combos
        // are then disabled so the line keeps the tables' length.
        if (m_bShadingAvailable)
            m_bWithShading = TRUE;
        else
        {
            MessageBox(LocGetString("No Shading Data."), " KqTool.exe", MB_OK);
            m_WithShading.SetCheck(BST_UNCHECKED);
        }
    }
    else
        m_bWithShading = FALSE;
    m_Resolution.EnableWindow(!m_bWithShading);
    m_Color.EnableWindow(!m_bWithShading);
}

void CCmosMonitorDlg::OnBnClickedSaveLed()
{
    CStdioFile file;
    // Fails silently when the temp file cannot be opened.
    if (!file.Open(GetLedFilePath(), CFile::modeCreate | CFile::modeWrite | CFile::typeText))
        return;
    file.WriteString(FormatLedFile(m_Scanner));
    file.Close();
}

void CCmosMonitorDlg::OnBnClickedReadLed()
{
    CStdioFile file;
    if (!file.Open(GetLedFilePath(), CFile::modeRead | CFile::typeText))
        return;
    // The pause starts only after the file opens; the read values are rebound to the bars, then
    // sent to the unit.
    CMonitorPause pause(*this);
    ReadLedFile(file, m_Scanner);
    file.Close();
    BindBars();
    try
    {
        m_Scanner.SetAdjustData(&m_Scanner);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CCmosMonitorDlg::OnBnClickedSaveToFile()
{
    CSumBuf line;
    {
        // The worker is not paused; it blocks on the lock until this measurement ends. Its next
        // ApplyWorkingValues notices the mode change and puts m_nScanMode back.
        CCritSectionLock lock(m_Lock);
        m_Scanner.nScanMode = 253;
        try
        {
            m_Scanner.MeasurePixelSums(line);
        }
        catch (CCmdError* e)
        {
            delete e;
            // A failed measurement ends the save without a message.
            return;
        }
    }
    CFileDialog picker(FALSE, "txt", NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Text file (.txt)|*.txt|All files (*.*)|*.*|", this);
    if (picker.DoModal() != IDOK)
        return;
    const CString name = picker.GetFileName();
    // For these two names, triplet i becomes third[i], second[i], first[i]; the loop stops early
    // if the line is too short for a full triplet.
    if (name == "cwhite.txt" || name == "cblack.txt")
    {
        // As triplets, the last third first.
        CSumBuf first, second, third;
        line.SplitThirds(first, second, third);
        const INT_PTR n = third.GetSize();
        for (INT_PTR i = 0; i < n && 3 * i + 2 < line.GetSize(); i++)
        {
            line[3 * i] = third[i];
            line[3 * i + 1] = second[i];
            line[3 * i + 2] = first[i];
        }
    }
    line.SaveText(picker.GetPathName());
}

void CCmosMonitorDlg::OnBnClickedLightAdjust()
{
    CMonitorPause pause(*this);
    try
    {
        // Resolution, channels and mode go to the scanner before the lamp adjustment, which the
        // worker's FALSE path would not fully do.
        ApplyWorkingValues(TRUE);
        m_Scanner.AdjustLampAnapro();
        {
            CCritSectionLock lock(m_Lock);
            m_Scanner.MeasurePixelSums(m_Line);
            // The line is drawn at once here; the count lets the timer draw it again after
            // monitoring resumes.
            InterlockedIncrement(&m_nFrames);
            CSumBuf copy(m_Line);
            ShowLine(copy, 3);
        }
        // The adjusted values are read back from the unit, and the bars rebound to them.
        GetLed();
    }
    catch (CCmdError* e)
    {
        delete e;
    }
}

void CCmosMonitorDlg::OnBnClickedDebugOffset()
{
    Sweep(SWEEP_OFFSET);
}

void CCmosMonitorDlg::OnBnClickedDebugGain()
{
    Sweep(SWEEP_GAIN);
}

void CCmosMonitorDlg::OnBnClickedDebugLight()
{
    Sweep(SWEEP_LIGHT);
}

void CCmosMonitorDlg::Sweep(SweepKind kind)
{
    // kind indexes this array, so SWEEP_OFFSET, SWEEP_GAIN and SWEEP_LIGHT must be 0, 1 and 2 in
    // that order.
    static const char* const kNames[] = {"DebugOffset.txt", "DebugGain.txt", "DebugLight.txt"};
    CMonitorPause pause(*this);
    CStdioFile file;
    if (!file.Open(GetSweepFilePath(kNames[kind]),
                   CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeText))
        return;
    // Offset and gain take 256 steps, 0 to 255; light runs from 0 to LIGHT_SWEEP_LAST.
    const int last = kind == SWEEP_LIGHT ? LIGHT_SWEEP_LAST : 255;
    CSumBuf line;
    LineParts parts;
    CString text;
    try
    {
        for (int v = 0; v <= last; v++)
        {
            // Every AFE byte from AFE_FRONT_RED through AFE_BACK_BLUE gets the same step value.
            for (int b = AFE_FRONT_RED; b <= AFE_BACK_BLUE; b++)
            {
                if (kind == SWEEP_OFFSET)
                    m_Scanner.byOffset[AFE_GROUP_CURRENT][b] = BYTE(v);
                else if (kind == SWEEP_GAIN)
                    m_Scanner.byGain[AFE_GROUP_CURRENT][b] = BYTE(v);
            }
            if (kind == SWEEP_LIGHT)
                for (int i = 0; i < BARS; i++)
                    *LedWord(m_Scanner, i) = WORD(v);
            // Each step sends the settings and measures one line. The minimum of each part is
            // recorded for offset and the maximum for gain and light, one comma-separated row per
            // step: gray gives "minF,minB".
            m_Scanner.SetAdjustData(&m_Scanner);
            ApplyWorkingValues(FALSE);
            m_Scanner.MeasurePixelSums(line);
            SplitLine(line, m_wChannels, m_Scanner.byScanFormat, parts);
            int value[6] = {0};
            for (int i = 0; i < parts.count; i++)
                value[i] = int(kind == SWEEP_OFFSET ? parts.part[i].GetMin() : parts.part[i].GetMax());
            if (parts.count == 2)
                text.Format("%d,%d\r\n", value[0], value[1]);
            else if (parts.count == 6)
                text.Format("%d,%d,%d,%d,%d,%d\r\n", value[0], value[1], value[2], value[3], value[4], value[5]);
            else
                continue;
            file.WriteString(text);
        }
    }
    catch (CCmdError* e)
    {
        // An error ends the sweep; the rows already written stay in the file.
        ShowError(e);
    }
    file.Close();
    // The current group is left at the last swept value, so the bars are rebound to show it.
    BindBars();
}
