/*
 * Reads the double feed detection block and the light value when the dialog opens, and derives the
 * thickness from two of the block's words. These are shown with three calibration values kept in
 * the profile, in hex or decimal. Set takes the edits back, rebuilds the block's first three
 * words, writes the block, and writes the light value when it changed. A worker thread shares a
 * Monitor with the dialog through a shared_ptr. It reads A/D values under adLock, raises fresh,
 * then waits on the event; the dialog's timer copies the reading, signals the event and shows
 * channels 3 and 2.
 */
#include "CInfraredDFDDlg.h"

#include <atomic>
#include <cstring>

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CCritSectionLock.h"
#include "CmdErrorBox.h"
#include "CMsgBuffer.h"
#include "CScannerZelto.h"
#include "CWinThread.h"
#include "SharedStateWorker.h"
#include "DebugLog.h"
#include "HexText.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// The profile section of the reference sheet values: the caption as the template has it, so a
// translation does not move them.
const char kSection[] = "Double Feed Detection";
} // namespace

struct CInfraredDFDDlg::Monitor
{
    // The event resets itself and starts unsignalled. If creating it fails, hEvent is NULL and
    // StartMonitor starts no thread.
    Monitor() : hEvent(CreateEventA(NULL, FALSE, FALSE, NULL)) {}
    ~Monitor()
    {
        if (hEvent)
            CloseHandle(hEvent);
    }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Serialises the thread's reading with the motor switching.
    CCritSection adLock;
    // The thread zeroes this before each copy, so channels the scanner does not return read 0.
    BYTE reading[AD_CHANNELS] = {};
    // A reading is waiting while this is above 0; the thread then waits for the event.
    volatile LONG fresh = 0;
    // StopMonitor sets this. The thread checks it at the loop head and again under the lock.
    std::atomic<bool> stop{false};
    HANDLE hEvent;
};

BEGIN_MESSAGE_MAP(CInfraredDFDDlg, CDialog)
ON_BN_CLICKED(IDC_DFD_DEC, &CInfraredDFDDlg::OnBnClickedDec)
ON_BN_CLICKED(IDC_DFD_HEX, &CInfraredDFDDlg::OnBnClickedHex)
ON_BN_CLICKED(IDC_DFD_SET, &CInfraredDFDDlg::OnBnClickedSet)
ON_BN_CLICKED(IDC_DFD_CAL, &CInfraredDFDDlg::OnBnClickedCal)
ON_BN_CLICKED(IDC_DFD_MOTOR, &CInfraredDFDDlg::OnBnClickedMotor)
ON_NOTIFY(NM_OUTOFMEMORY, IDC_DFD_CAL_GAUGE_SPIN, &CInfraredDFDDlg::OnSpinOutOfMemory)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(CInfraredDFDDlg::WM_WRITE_BLOCK, &CInfraredDFDDlg::OnWriteBlock)
END_MESSAGE_MAP()

CInfraredDFDDlg::CInfraredDFDDlg()
    : m_dwDaInit(0), m_dwCoefficient(0), m_dwPerThickness(0), m_dwThickness(0), m_dwLight(0),
      m_bLightChanged(FALSE), m_Block(), m_Reading(), m_bHex(TRUE), m_pMonitor(std::make_shared<Monitor>()),
      m_hThread(NULL)
{
}

// The motor's own destructor switches it off when it runs.
CInfraredDFDDlg::~CInfraredDFDDlg()
{
    if (m_hThread)
        CloseHandle(m_hThread);
}

BOOL CInfraredDFDDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);

    // The block is zeroed so a short read from the scanner leaves its tail at 0.
    std::memset(m_Block, 0, sizeof m_Block);
    ReadArchiveLong(m_CalThickness, kSection, "DFD Cal Thickness", 0);
    ReadArchiveLong(m_CalAd, kSection, "DFD Cal AD", 0);
    ReadArchiveLong(m_CalGauge, kSection, "DFD Cal GAUGE", 0);
    // This fails when there is no scanner or a command error occurs; the error has already been
    // shown.
    if (!ReadFromScanner())
    {
        // Nothing shown could be trusted, and "&Set" would write it back.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CheckRadioButton(IDC_DFD_DEC, IDC_DFD_HEX, IDC_DFD_HEX);
    OnBnClickedHex();
    // The timer is set only when the thread started, since it reads nothing otherwise.
    if (StartMonitor())
        SetTimer(TIMER_MONITOR, MONITOR_PERIOD_MS);
    ShowCal();
    return TRUE;
}

BOOL CInfraredDFDDlg::ReadFromScanner()
{
    CScannerZelto* pScanner = GetScanner();
    if (!pScanner)
        return FALSE;
    try
    {
        CByteArray block;
        pScanner->ReadDfdData(block);
        // At most BLOCK_BYTES are copied. A longer block is cut short; a shorter one leaves the
        // rest as zeroed.
        const INT_PTR n = std::min<INT_PTR>(BLOCK_BYTES, block.GetSize());
        if (n > 0)
            std::memcpy(m_Block, block.GetData(), size_t(n));
        // Each word is built high byte first, so bytes 0x01, 0x2C give 300. For example, a
        // coefficient of 3000 with a per-thickness of 10 gives a thickness of 300.
        m_dwDaInit = DWORD(m_Block[0]) << 8 | m_Block[1];
        m_dwCoefficient = DWORD(m_Block[2]) << 8 | m_Block[3];
        m_dwPerThickness = DWORD(m_Block[4]) << 8 | m_Block[5];
        // A block never written holds 0 here.
        m_dwThickness = m_dwPerThickness ? m_dwCoefficient / m_dwPerThickness : 0;
        m_dwLight = pScanner->GetDfdLight();
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
        ShowCmdErrorBox(this, *e);
        return FALSE;
    }
    return TRUE;
}

void CInfraredDFDDlg::OnCancel() { CDialog::OnCancel(); }

void CInfraredDFDDlg::ShowValue(int nID, DWORD value)
{
    if (m_bHex)
        SetDlgItemText(nID, FormatHex(value));
    else
        SetDlgItemInt(nID, value, TRUE);
}

void CInfraredDFDDlg::ShowValues()
{
    ShowValue(IDC_DFD_THICKNESS, m_dwThickness);
    ShowValue(IDC_DFD_COEFFICIENT, m_dwCoefficient);
    ShowValue(IDC_DFD_DA_INIT, m_dwDaInit);
    ShowValue(IDC_DFD_LIGHT, m_dwLight);
    ShowValue(IDC_DFD_CAL_THICKNESS, DWORD(m_CalThickness.GetValue()));
    ShowValue(IDC_DFD_CAL_AD, DWORD(m_CalAd.GetValue()));
    ShowValue(IDC_DFD_CAL_GAUGE, DWORD(m_CalGauge.GetValue()));
}

void CInfraredDFDDlg::OnBnClickedDec()
{
    m_bHex = FALSE;
    ShowValues();
}

void CInfraredDFDDlg::OnBnClickedHex()
{
    m_bHex = TRUE;
    ShowValues();
}

BOOL CInfraredDFDDlg::TakeEdit(int nID, DWORD* pValue) const
{
    // bValid stays FALSE unless the parse sets it, and the caller treats FALSE as a text that is
    // no number.
    BOOL bValid = FALSE;
    if (m_bHex)
    {
        CString text;
        GetDlgItemText(nID, text);
        *pValue = ParseHex(text, &bValid);
    }
    else
        *pValue = GetDlgItemInt(nID, &bValid, TRUE);
    return bValid;
}

CInfraredDFDDlg::Taken CInfraredDFDDlg::TakeEdits(BOOL bReport)
{
    DWORD daInit = 0, coefficient = 0, thickness = 0, light = 0, calThickness = 0, calAd = 0, calGauge = 0;
    Taken taken = TAKEN_NONE;
    // DA init, coefficient and thickness must all parse before anything is stored. DA init and
    // coefficient are then kept even if a later edit fails.
    if (TakeEdit(IDC_DFD_DA_INIT, &daInit) && TakeEdit(IDC_DFD_COEFFICIENT, &coefficient) &&
        TakeEdit(IDC_DFD_THICKNESS, &thickness))
    {
        m_dwDaInit = daInit;
        m_dwCoefficient = coefficient;
        taken = TAKEN_HEAD;
        // A thickness of 0 stops here, before the division further down.
        if (thickness != 0 && TakeEdit(IDC_DFD_LIGHT, &light) && TakeEdit(IDC_DFD_CAL_THICKNESS, &calThickness) &&
            TakeEdit(IDC_DFD_CAL_AD, &calAd) && TakeEdit(IDC_DFD_CAL_GAUGE, &calGauge))
            taken = TAKEN_ALL;
    }
    if (taken != TAKEN_ALL)
    {
        if (bReport)
            MessageBox(LocGetString("Illegal Value"), "", MB_OK);
        return taken;
    }
    m_dwThickness = thickness;
    // Integer division: a coefficient of 3000 with a thickness of 300 gives 10; a thickness of 7
    // gives 428.
    m_dwPerThickness = m_dwCoefficient / thickness;
    // The flag makes OnWriteBlock send the light value only when it changed.
    if (light != m_dwLight)
        m_bLightChanged = TRUE;
    m_dwLight = light;
    m_CalThickness.SetValue(LONG(calThickness));
    m_CalAd.SetValue(LONG(calAd));
    m_CalGauge.SetValue(LONG(calGauge));
    return TAKEN_ALL;
}

void CInfraredDFDDlg::OnBnClickedSet()
{
    // A text that is no number writes nothing; a thickness of 0 still writes the two words before it.
    if (TakeEdits(TRUE) == TAKEN_NONE)
        return;
    // SendMessage runs OnWriteBlock at once on this thread, so the block is written before Set
    // returns.
    SendMessage(WM_WRITE_BLOCK, 0, 0);
}

LRESULT CInfraredDFDDlg::OnWriteBlock(WPARAM, LPARAM)
{
    CScannerZelto* pScanner = GetScanner();
    if (!pScanner)
        return 0;
    CCritSectionLock lock(m_BlockLock);
    try
    {
        CMsgBuffer block(BLOCK_BYTES);
        // Bytes after the first three words are carried over from the last read or write.
        std::memcpy(block.GetData(), m_Block, sizeof m_Block);
        block.SetWord(0, WORD(m_dwDaInit));
        block.SetWord(2, WORD(m_dwCoefficient));
        block.SetWord(4, WORD(m_dwPerThickness));
        pScanner->WriteDfdData(block);
        // The block as it stands after WriteDfdData is kept as the base for the next write.
        std::memcpy(m_Block, block.GetData(), sizeof m_Block);
        if (m_bLightChanged)
        {
            pScanner->SetDfdLight(BYTE(m_dwLight));
            // The flag is cleared only after a successful send, so a failed Set tries the light
            // value again next time.
            m_bLightChanged = FALSE;
        }
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
        ShowCmdErrorBox(this, *e);
    }
    return 0;
}

void CInfraredDFDDlg::ShowCal()
{
    const DWORD thickness = DWORD(m_CalThickness.GetValue()), ad = DWORD(m_CalAd.GetValue()),
                gauge = DWORD(m_CalGauge.GetValue());
    const DWORD product = thickness * ad;
    // A gauge of 0 shows 0.0 rather than dividing. Example: 100 * 200 / 50 = 400.0.
    const float result = gauge ? float(product) / float(gauge) : 0.0f;
    CString text;
    text.Format("%d * %d / %d = %0.1f[um]", int(thickness), int(ad), int(gauge), double(result));
    SetDlgItemText(IDC_DFD_CAL_RESULT, text);
}

void CInfraredDFDDlg::OnBnClickedCal()
{
    // A failed take is reported, and the calculation still shows the values last stored.
    TakeEdits(TRUE);
    ShowCal();
}

void CInfraredDFDDlg::OnBnClickedMotor()
{
    // Holding adLock means switching the motor never overlaps a reading on the thread.
    CCritSectionLock lock(m_pMonitor->adLock);
    if (IsDlgButtonChecked(IDC_DFD_MOTOR))
    {
        m_Motor.SetForward();
        m_Motor.m_nSpeed = 300;
        m_Motor.SetColor();
        m_Motor.On();
    }
    else
        m_Motor.Off();
}

// The spin's out-of-memory notification is answered with 0 and nothing else.
void CInfraredDFDDlg::OnSpinOutOfMemory(NMHDR*, LRESULT* pResult) { *pResult = 0; }

void CInfraredDFDDlg::OnTimer(UINT_PTR nIDEvent)
{
    // fresh above 0 means the thread has written a reading and is waiting on the event.
    if (nIDEvent == TIMER_MONITOR && m_pMonitor->fresh > 0)
    {
        std::memcpy(m_Reading, m_pMonitor->reading, sizeof m_Reading);
        // The event is signalled only after the copy, so the thread cannot overwrite the reading
        // while it is being copied.
        SetEvent(m_pMonitor->hEvent);
        ShowValue(IDC_DFD_CH3, m_Reading[3]);
        ShowValue(IDC_DFD_CH2, m_Reading[2]);
        InterlockedDecrement(&m_pMonitor->fresh);
    }
    CDialog::OnTimer(nIDEvent);
}

BOOL CInfraredDFDDlg::StartMonitor()
{
    if (!m_pMonitor->hEvent)
        return FALSE;
    // MonitorThread takes its argument as a heap-allocated shared_ptr to Monitor and deletes it
    // when it ends. Its share keeps the Monitor alive while it runs.
    return StartSharedStateWorker(&CInfraredDFDDlg::MonitorThread, m_pMonitor, &m_hThread);
}

UINT CInfraredDFDDlg::MonitorThread(LPVOID shared)
{
    const std::unique_ptr<std::shared_ptr<Monitor>> held(static_cast<std::shared_ptr<Monitor>*>(shared));
    Monitor& m = **held;
    while (!m.stop)
    {
        {
            CCritSectionLock lock(m.adLock);
            CScannerZelto* pScanner = GetScanner();
            // stop is checked again under the lock, since StopMonitor may have set it while the
            // thread waited for adLock.
            if (m.stop || !pScanner)
                break;
            try
            {
                CByteArray values;
                pScanner->ReadAdValues(values);
                std::memset(m.reading, 0, sizeof m.reading);
                std::memcpy(m.reading, values.GetData(), size_t(std::min<INT_PTR>(AD_CHANNELS, values.GetSize())));
            }
            catch (CCmdError* e)
            {
                // The live fields keep the last reading.
                CCmdErrorPtr owned(e);
                LogPrintf("CInfraredDFDDlg : the A/D read failed; monitoring ends\n");
                // Leaving the loop ends the thread without raising fresh, so the timer shows no
                // further readings.
                break;
            }
            InterlockedIncrement(&m.fresh);
        }
        // The thread waits outside the lock so that the motor button is not held up between
        // readings.
        WaitForSingleObject(m.hEvent, INFINITE);
    }
    return 0;
}

void CInfraredDFDDlg::StopMonitor()
{
    // The event wakes a thread parked in its wait, so it sees stop at the loop head.
    m_pMonitor->stop = true;
    SetEvent(m_pMonitor->hEvent);
    if (m_hThread)
    {
        // The wait is bounded by STOP_WAIT_MS. Closing the handle does not end the thread, and its
        // own share keeps the Monitor valid.
        if (WaitForSingleObject(m_hThread, STOP_WAIT_MS) == WAIT_TIMEOUT)
            LogPrintf("CInfraredDFDDlg : the monitoring thread is still in a command; it ends when the command does\n");
        CloseHandle(m_hThread);
        m_hThread = NULL;
    }
}

void CInfraredDFDDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The thread is stopped before the timer is killed and before the calibration values are
    // saved.
    StopMonitor();
    KillTimer(TIMER_MONITOR);
    WriteArchiveLong(m_CalThickness);
    WriteArchiveLong(m_CalAd);
    WriteArchiveLong(m_CalGauge);
}
