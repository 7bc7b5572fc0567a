/*
 * Lets four front-end bytes of the scanner be tuned by scroll bars while a worker thread steps the
 * LED words of both sides and measures the line sums at each step. The two threads take turns: the
 * worker measures into m_Sums under m_Lock, raises m_nPending and waits, and the 100 ms timer
 * turns those sums into one new cell of each history, redraws the graph and signals the worker on.
 * When the sweep ends, the scanner settings it changed are written back, keeping the bytes the
 * bars set.
 */
#include "CLEDQualityDlg.h"

#include "CCmdError.h"
#include "CCritSectionLock.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
// The bars and their value texts pair up by index with the front gain, front offset, back gain and
// back offset bytes attached in OnInitDialog.
const int kBarIds[4] = {IDC_LQ_GAIN_FRONT, IDC_LQ_OFFSET_FRONT, IDC_LQ_GAIN_BACK, IDC_LQ_OFFSET_BACK};
const int kValueIds[4] = {IDC_LQ_GAIN_FRONT_VALUE, IDC_LQ_OFFSET_FRONT_VALUE, IDC_LQ_GAIN_BACK_VALUE,
                          IDC_LQ_OFFSET_BACK_VALUE};
// How many LED words of each side the sweep zeroes and then raises together by LED_STEP each pass.
const int kSweptLedWords = 6;

void Append(CSumBuf& history, UINT value)
{
    history.SetAtGrow(history.GetSize(), value);
}
} // namespace

BEGIN_MESSAGE_MAP(CLEDQualityDlg, CDialog)
ON_WM_HSCROLL()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_LQ_START, &CLEDQualityDlg::OnBnClickedStart)
ON_BN_CLICKED(IDC_LQ_STOP, &CLEDQualityDlg::OnBnClickedStop)
ON_BN_CLICKED(IDC_LQ_SAVE, &CLEDQualityDlg::OnBnClickedSave)
END_MESSAGE_MAP()

CLEDQualityDlg::CLEDQualityDlg() : m_nPending(0) {}

CLEDQualityDlg::~CLEDQualityDlg()
{
    // Joins a sweep still running, so the worker never touches a destroyed dialog.
    m_Worker.Stop();
}

void CLEDQualityDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LQ_GRAPH, m_Graph);
    for (int i = 0; i < 4; ++i)
    {
        DDX_Control(pDX, kBarIds[i], m_Bars[i]);
        DDX_Control(pDX, kValueIds[i], m_Values[i]);
    }
}

BOOL CLEDQualityDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    for (int i = 0; i < 4; ++i)
    {
        m_Bars[i].EnableWindow(TRUE);
        m_Values[i].EnableWindow(TRUE);
    }
    GetDlgItem(IDC_LQ_SAVE)->EnableWindow(TRUE);

    CScanner* scanner = GetScanner();
    BYTE* bytes[4] = {&scanner->byGain[0][0], &scanner->byOffset[0][0], &scanner->byGain[0][1],
                      &scanner->byOffset[0][1]};
    for (int i = 0; i < 4; ++i)
    {
        m_Bars[i].SetScrollRange(0, 255, FALSE);
        // Each bar writes straight into its scanner byte, which the sweep keeps when it puts the
        // other settings back.
        m_Bars[i].AttachData(bytes[i]);
        m_Values[i].UpdateText();
    }

    m_Graph.m_nRange = 4096;
    m_Graph.CreateBackBuffer();
    m_nPending = 0;
    return TRUE;
}

void CLEDQualityDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    for (CGainOffsetScarollBar& bar : m_Bars)
        if (pScrollBar && pScrollBar->m_hWnd == bar.m_hWnd)
            ScrollDataBar(&bar, nSBCode, nPos);
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CLEDQualityDlg::OnBnClickedStart()
{
    // A sweep that runs goes on undisturbed; one that ran to its end is joined before the next.
    if (m_Worker.IsRunning())
        return;
    if (m_Worker.IsStarted())
        StopSweep();
    if (m_Worker.Start(&CLEDQualityDlg::SweepThread, this))
        SetTimer(TIMER_SAMPLE, 100, NULL);
}

void CLEDQualityDlg::OnTimer(UINT_PTR nIDEvent)
{
    // The worker has at most one measurement pending, as it waits for the signal below before
    // measuring again; ticks with nothing pending do nothing.
    if (nIDEvent == TIMER_SAMPLE && m_nPending > 0)
    {
        CSumBuf sums;
        {
            CCritSectionLock lock(m_Lock);
            sums.Copy(m_Sums);
            const bool empty = sums.GetSize() == 0;
            // An empty sum buffer still adds a cell of 0 to each history, so the three histories
            // stay the same length.
            Append(m_Minimum, empty ? 0 : sums.GetMin());
            Append(m_Maximum, empty ? 0 : sums.GetMax());
            Append(m_Average, empty ? 0 : sums.GetAverage());
        }
        --m_nPending;
        {
            CCritSectionLock lock(m_Lock);
            m_Graph.DrawRGBData(m_Minimum, m_Maximum, m_Average, CSumBuf::RESIZE_MEAN);
        }
        // Releases the worker's WaitTaken, so it steps the LEDs and measures again.
        m_Worker.Signal();
    }
    CDialog::OnTimer(nIDEvent);
}

void CLEDQualityDlg::StopSweep()
{
    m_Worker.Stop();
    KillTimer(TIMER_SAMPLE);
    m_nPending = 0;
}

void CLEDQualityDlg::OnBnClickedStop()
{
    StopSweep();
}

void CLEDQualityDlg::OnDestroy()
{
    StopSweep();
    CDialog::OnDestroy();
}

void CLEDQualityDlg::OnBnClickedSave()
{
    // A refused temporary folder saves nothing, rather than into whatever folder is current.
    const CString folder = GetTempFolder();
    if (folder.IsEmpty())
        return;
    // Held while writing so the worker cannot clear the histories during the save.
    CCritSectionLock lock(m_Lock);
    const struct
    {
        const CSumBuf* history;
        const char* name;
    } files[] = {{&m_Minimum, "Minimum.txt"}, {&m_Maximum, "Maximum.txt"}, {&m_Average, "Average.txt"}};
    for (const auto& f : files)
        if (f.history->GetSize() > 0)
            f.history->SaveText(folder + f.name);
}

UINT CLEDQualityDlg::SweepThread(LPVOID pDialog)
{
    static_cast<CLEDQualityDlg*>(pDialog)->Sweep();
    return 0;
}

void CLEDQualityDlg::Sweep()
{
    CScanner* scanner = GetScanner();
    // Taken before the sweep changes anything; the end of Sweep writes it back with the bars'
    // bytes in place.
    const CSetting saved(static_cast<const CSetting*>(scanner));
    {
        CCritSectionLock lock(m_Lock);
        m_Minimum.RemoveAll();
        m_Maximum.RemoveAll();
        m_Average.RemoveAll();
        for (int side = 0; side < SIDES; ++side)
            for (int w = 0; w < kSweptLedWords; ++w)
                scanner->wLedInUse[side][w] = 0;
        scanner->wChannels = 1;
        scanner->nScanMode = 253;
    }
    // From 8191 down in steps of 16 the loop runs 512 passes, so the LED words take the values 0,
    // 16, ... 8176; a stop request ends it before the next pass.
    for (int pass = PASS_START; pass >= 1 && !m_Worker.IsStopping(); pass -= LED_STEP)
    {
        {
            CCritSectionLock lock(m_Lock);
            scanner->byScanFormat = 16;
            scanner->nScanMode = 253;
            scanner->SetResolution(600);
            // A failed command is dropped and the pass still counts: the timer records whatever
            // m_Sums then holds.
            try
            {
                scanner->MeasurePixelSums(m_Sums);
            }
            catch (CCmdError* e)
            {
                delete e;
            }
        }
        ++m_nPending;
        // Waiting outside the lock: the timer takes it to copy the sums.
        if (!m_Worker.WaitTaken())
            break;
        // The LEDs are raised only after the UI has taken the sums, so each history cell belongs
        // to one LED value.
        CCritSectionLock lock(m_Lock);
        for (int side = 0; side < SIDES; ++side)
            for (int w = 0; w < kSweptLedWords; ++w)
                scanner->wLedInUse[side][w] = WORD(scanner->wLedInUse[side][w] + LED_STEP);
    }
    // The sweep's settings were for the measurement only; the front end bytes stay as the bars
    // left them.
    CSetting restored(saved);
    // Row 0 of the gain and offset bytes, the row the bars edit, is carried over from the live
    // scanner onto the saved values.
    for (int g = 0; g < AFE_GROUP_BYTES; ++g)
    {
        restored.byGain[0][g] = scanner->byGain[0][g];
        restored.byOffset[0][g] = scanner->byOffset[0][g];
    }
    CCritSectionLock lock(m_Lock);
    scanner->CopySettingsFrom(&restored);
}
