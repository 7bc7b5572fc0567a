/*
 * Shows the mean of each of the sixteen A/D channels live, updating it as new readings arrive.
 * OnInitDialog restores the averaging count, starts a reader thread and a 100 ms timer. The reader
 * takes one reading, copies it into m_Reading under a spin lock and marks it fresh, then waits on
 * an auto-reset event that the timer sets, so it takes at most one reading per tick. Each tick
 * moves a fresh reading into m_History, trims the history to the averaging count and rewrites any
 * averages that changed. OnDestroy kills the timer, joins the reader, saves the count and switches
 * the adjust output off if it is on.
 */
#include "CADConDlg.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CCmdError.h"
#include "CScannerZelto.h"
#include "CWinThread.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// The one display lock of the process.
volatile LONG g_displayLock = 0;

// A spin lock: InterlockedExchange returns the old value, so the loop retries every millisecond
// until it finds the lock free. It is not reentrant, so taking it twice on one thread would hang.
class DisplayLock
{
public:
    DisplayLock()
    {
        while (InterlockedExchange(&g_displayLock, 1) != 0)
            Sleep(1);
    }
    ~DisplayLock() { InterlockedExchange(&g_displayLock, 0); }
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;
};
} // namespace

BEGIN_MESSAGE_MAP(CADConDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_AD_CLOSE, &CADConDlg::OnBnClickedClose)
ON_EN_CHANGE(IDC_AD_AVERAGE, &CADConDlg::OnEnChangeAverage)
ON_EN_UPDATE(IDC_AD_AVERAGE, &CADConDlg::OnEnUpdateAverage)
ON_BN_CLICKED(IDC_AD_DFD_ADJ, &CADConDlg::OnBnClickedDfdAdj)
END_MESSAGE_MAP()

CADConDlg::CADConDlg()
    : m_AverageCount(1), m_bDfdAdjust(FALSE), m_Reading{}, m_bFresh(FALSE), m_pReader(NULL), m_hGo(NULL),
      m_bStop(false)
{
}

CADConDlg::~CADConDlg()
{
    // A dialog that never got its WM_DESTROY must still not leave its reader running.
    StopReader();
}

void CADConDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AD_DFD_ADJ, m_DfdAdjButton);
    DDX_Control(pDX, IDC_AD_AVERAGE_SPIN, m_AverageSpin);
    DDX_Control(pDX, IDC_AD_AVERAGE, m_AverageEdit);
}

BOOL CADConDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The dialog's window title serves as the archive section name for the stored count.
    GetWindowText(m_strSection);
    LocalizeDialog(this);

    // A stored count outside the spin's range would make the history trim run past its start.
    const LONG stored = ReadArchiveLong(m_AverageCount, m_strSection, "Chata Count", 1);
    // The stored count is clamped to the spin's range, so 0 becomes 1 and 50 becomes 30.
    m_AverageCount.SetValue(std::clamp<LONG>(stored, 1, MAX_AVERAGE));
    m_AverageSpin.SetRange(1, MAX_AVERAGE);
    // Setting the text makes the edit send EN_CHANGE, which stores the same value through
    // OnEnChangeAverage.
    SetDlgItemInt(IDC_AD_AVERAGE, UINT(m_AverageCount.GetValue()), TRUE);

    StartReader();
    SetTimer(TIMER_READ, TIMER_PERIOD_MS, NULL);
    return TRUE;
}

void CADConDlg::StartReader()
{
    m_bStop = false;
    // Auto-reset and initially unsignalled, so each SetEvent releases exactly one wait of the
    // reader.
    m_hGo = CreateEventA(NULL, FALSE, FALSE, NULL);
    if (!m_hGo)
        return;
    // The thread starts suspended so that m_bAutoDelete can be cleared before it could finish and
    // delete itself; StopReader can then wait on m_hThread and delete the object.
    m_pReader = AfxBeginThread(&CADConDlg::ReaderThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_pReader)
    {
        CloseHandle(m_hGo);
        m_hGo = NULL;
        return;
    }
    m_pReader->m_bAutoDelete = FALSE;
    m_pReader->ResumeThread();
}

void CADConDlg::StopReader()
{
    if (m_pReader)
    {
        // A read in flight ends on its own; the reader then sees the flag and leaves.
        m_bStop = true;
        // The flag is set before the event, so a reader woken from its wait sees m_bStop and
        // leaves.
        SetEvent(m_hGo);
        WaitForSingleObject(m_pReader->m_hThread, INFINITE);
        delete m_pReader;
        m_pReader = NULL;
    }
    if (m_hGo)
    {
        CloseHandle(m_hGo);
        m_hGo = NULL;
    }
}

UINT CADConDlg::ReaderThread(LPVOID dialog)
{
    static_cast<CADConDlg*>(dialog)->ReadLoop();
    return 0;
}

void CADConDlg::ReadLoop()
{
    while (!m_bStop)
    {
        CByteArray values;
        try
        {
            GetScanner()->ReadAdValues(values);
            DisplayLock lock;
            // Copies at most CHANNELS bytes; a shorter reply updates only its own channels, so a
            // 10-byte reply leaves channels 10 to 15 as they were.
            std::memcpy(m_Reading, values.GetData(), std::min<size_t>(CHANNELS, size_t(values.GetSize())));
            m_bFresh = TRUE;
        }
        catch (CCmdError* e)
        {
            // A failed reading shows nothing new.
            delete e;
        }
        // One reading per timer tick at most.
        WaitForSingleObject(m_hGo, INFINITE);
    }
}

void CADConDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_READ)
    {
        {
            DisplayLock lock;
            if (m_bFresh)
            {
                m_bFresh = FALSE;
                // Appends the whole reading as one row of CHANNELS bytes, the newest at the end.
                m_History.Vector().insert(m_History.Vector().end(), m_Reading, m_Reading + CHANNELS);
                // With a count of 4, keep is 64 bytes, so after a fifth reading the history holds
                // 80 bytes and the first 16 are removed. A count of 0 empties the history, and
                // ShowAverages then shows nothing.
                const INT_PTR keep = INT_PTR(m_AverageCount.GetValue()) * CHANNELS;
                if (m_History.GetSize() > keep)
                    m_History.RemoveAt(0, m_History.GetSize() - keep);
                ShowAverages();
            }
        }
        // Releases the reader on every tick, even one with no fresh reading, so a failed reading
        // is retried on the next tick.
        if (m_hGo)
            SetEvent(m_hGo);
    }
    CDialog::OnTimer(nIDEvent);
}

void CADConDlg::ShowAverages()
{
    // Returns with no output while the history holds less than one full row.
    if (m_History.GetSize() < CHANNELS)
        return;
    CByteArray means;
    means.SetSize(CHANNELS);
    m_History.GetColumnAverages(means);
    for (int ch = 0; ch < CHANNELS; ++ch)
    {
        CString text;
        // Two hex digits followed by h, so 10 shows as 0Ah.
        text.Format("%02Xh", means[ch]);
        CString shown;
        GetDlgItemText(IDC_AD_CHANNEL0 + ch, shown);
        // Only changed values are written, so steady ones do not flicker.
        if (shown != text)
            SetDlgItemText(IDC_AD_CHANNEL0 + ch, text);
    }
}

void CADConDlg::OnDestroy()
{
    // The reader is joined before the adjust-off command, so at that point no other thread is
    // using the scanner from this dialog.
    CDialog::OnDestroy();
    KillTimer(TIMER_READ);
    StopReader();
    WriteArchiveLong(m_AverageCount);
    if (m_bDfdAdjust)
    {
        try
        {
            GetScanner()->SetDfdAdjust(FALSE);
        }
        catch (CCmdError* e)
        {
            delete e;
        }
        m_bDfdAdjust = FALSE;
    }
}

void CADConDlg::OnBnClickedClose()
{
    OnCancel();
}

void CADConDlg::OnEnUpdateAverage()
{
    // GetModify is false for text set by code, so only the user's typing is checked here; the
    // check is also skipped before the edit is attached.
    if (!m_AverageEdit.GetSafeHwnd() || !m_AverageEdit.GetModify())
        return;
    BOOL converted = FALSE;
    const int value = int(GetDlgItemInt(IDC_AD_AVERAGE, &converted, TRUE));
    // GetDlgItemInt gives 0 for text that is not a number, so empty text, 0 or 45 all bring back
    // the last accepted count.
    if (value <= 0 || value > MAX_AVERAGE)
        SetDlgItemInt(IDC_AD_AVERAGE, UINT(m_AverageCount.GetValue()), TRUE);
}

void CADConDlg::OnEnChangeAverage()
{
    // Gives 0 when the edit does not exist; any value is stored as it is, and the next tick trims
    // the history to it.
    const LONG value = GetDlgItem(IDC_AD_AVERAGE) ? LONG(int(GetDlgItemInt(IDC_AD_AVERAGE, NULL, TRUE))) : 0;
    // The history adapts on the next tick.
    DisplayLock lock;
    m_AverageCount.SetValue(value);
}

void CADConDlg::OnBnClickedDfdAdj()
{
    // The new state and the check mark change only when the command succeeds; on failure both keep
    // their old values.
    const BOOL next = !m_bDfdAdjust;
    try
    {
        GetScanner()->SetDfdAdjust(next);
    }
    catch (CCmdError* e)
    {
        delete e;
        return;
    }
    m_DfdAdjButton.SetCheck(next ? BST_CHECKED : BST_UNCHECKED);
    m_bDfdAdjust = next;
}
