/*
 * Runs a scanner adjustment on a worker thread behind a dialog. OnInitDialog starts the worker
 * with either the caller's job function or RunSteps, whose flags pick the steps. A 100 ms timer on
 * the dialog's thread shows the newest status text, serves pending device resets, and ends the
 * dialog once the worker has exited: 1 on success, 2 after an error. The worker asks for the wait
 * timer through posted messages, and that timer's expiry sets m_bStopWaiting, which the worker's
 * polling loops read. A device arrival while m_bWaitingForDevice is set arms a 4 s timer that
 * retries opening the scanner.
 */
#include "CAdjustmentDlg.h"

#include <cstdlib>

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CDataExchange.h"
#include "CmdErrorBox.h"
#include "CMessage.h"
#include "CMessageString.h"
#include "CPaintDC.h"
#include "CScannerZelto.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "Windows.h"
#include "resource.h"

namespace
{
const UINT_PTR kProgressTimer = 100;
const UINT_PTR kReconnectTimer = 200;
const UINT_PTR kWaitTimer = 300;
const DWORD kReconnectMs = 4000;
const int kReconnectTries = 17;

// Masks of ReadStatusWord's answer. A mask counts as present when any of its bits is set, so
// either of kCoverOpen's two bits counts as an open cover.
const DWORD kPaperOnTray = 0x1000000;
const DWORD kCoverOpen = 0x4000004;
const DWORD kPaperAtDfd = 0x100;
const DWORD kPaperInPath = 0x2000100;
// 256 passes let the light be tried at every value from 0 up to 255, one step at a time.
const int kLightPasses = 256;
const int kCoefficientPasses = 4;
} // namespace

BEGIN_MESSAGE_MAP(CAdjustmentDlg, CDialog)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_DEVICECHANGE()
ON_MESSAGE(CAdjustmentDlg::WM_RECONNECT, &CAdjustmentDlg::OnReconnect)
ON_MESSAGE(CAdjustmentDlg::WM_START_WAIT_TIMER, &CAdjustmentDlg::OnStartWaitTimer)
ON_MESSAGE(CAdjustmentDlg::WM_STOP_WAIT_TIMER, &CAdjustmentDlg::OnStopWaitTimer)
END_MESSAGE_MAP()

CAdjustmentDlg::CAdjustmentDlg(CWnd* pParent)
    : CDialog(IDD_ADJUSTMENT, pParent), m_nPendingResets(0), m_pWorker(NULL), m_hWorker(NULL),
      m_hReconnectThread(NULL), m_pReconnectArgument(NULL), m_hResetEnable(NULL), m_hReconnectDone(NULL),
      m_bWaitingForDevice(FALSE), m_nReconnectErrors(0), m_bError(FALSE), m_pJobArgument(NULL), m_pJob(NULL),
      m_pReconnectCallback(NULL), m_bCheckSensor(FALSE), m_bCheckSensorAgain(FALSE), m_bRegist(FALSE),
      m_bDFD(FALSE), m_bDokotai(FALSE), m_bClearCounters(FALSE), m_bScaleRate(FALSE),
      m_bSecondObjectPosition(FALSE), m_bStopWaiting(FALSE), m_nNumber(0)
{
}

CAdjustmentDlg::~CAdjustmentDlg()
{
    // The worker uses this dialog, so it must have exited before the members go. Its thread
    // object, kept alive by turning off auto delete, is deleted only after that.
    if (m_hWorker)
        WaitForSingleObject(m_hWorker, INFINITE);
    delete m_pWorker;
    m_pWorker = NULL;
    m_hWorker = NULL;
    // The picture and the motors go with the members: the pick motor is always sent its stop,
    // the main motor only when it was left running.
}

void CAdjustmentDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADJUSTMENT_PICTURE, m_Picture);
}

BOOL CAdjustmentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    // Started suspended so auto delete can be turned off before the thread can finish; otherwise
    // the object and its handle could be gone before they are stored.
    m_pWorker = AfxBeginThread(m_pJob ? RunJob : RunDefaultSequence, this, THREAD_PRIORITY_NORMAL, 0,
                               CREATE_SUSPENDED);
    if (!m_pWorker)
    {
        // Nothing would ever end a dialog that neither Enter nor Esc closes.
        EndDialog(2);
        return FALSE;
    }
    m_hWorker = m_pWorker->m_hThread;
    m_pWorker->m_bAutoDelete = FALSE;
    m_pWorker->ResumeThread();

    SetTimer(kProgressTimer, 100);
    if (CWnd* pPicture = GetDlgItem(IDC_ADJUSTMENT_PICTURE))
        pPicture->ShowWindow(SW_HIDE);
    for (CMotor* pMotor : {static_cast<CMotor*>(&m_MainMotor), static_cast<CMotor*>(&m_PickMotor)})
    {
        pMotor->SetGray();
        pMotor->SetForward();
        pMotor->m_nSpeed = 300;
    }
    return TRUE;
}

// Enter and Esc do nothing. Only the worker's end, a failed start or repeated reconnect errors end
// the dialog.
void CAdjustmentDlg::OnOK() {}

void CAdjustmentDlg::OnCancel() {}

void CAdjustmentDlg::OnPaint() { CPaintDC dc(this); }

void CAdjustmentDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // The reconnect thread is waited for and its handle closed here. The worker's handle belongs
    // to its thread object and is only waited for; the destructor deletes that object.
    if (m_hReconnectThread)
    {
        WaitForSingleObject(m_hReconnectThread, INFINITE);
        CloseHandle(m_hReconnectThread);
        m_hReconnectThread = NULL;
    }
    if (m_hWorker)
        WaitForSingleObject(m_hWorker, INFINITE);
}

CString CAdjustmentDlg::NumberPrefix() const
{
    CString prefix;
    if (m_nNumber != 0)
        prefix.Format("No.%d\n\n", m_nNumber);
    return prefix;
}

void CAdjustmentDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent)
    {
    case kProgressTimer:
        if (WaitForSingleObject(m_hWorker, 0) == WAIT_OBJECT_0)
        {
            KillTimer(kProgressTimer);
            // The texts the worker posted last belong to this run: left in the list they would
            // open the next run's dialog, and nothing would ever delete them.
            ShowProgress();
            EndDialog(m_bError ? 2 : 1);
        }
        else
            ShowProgress();
        // At most one pending reset is served per tick. A failed Reselect is dropped and the
        // device is closed either way. The count is lowered atomically because the worker also
        // writes it.
        if (m_nPendingResets > 0)
        {
            CScannerZelto* pScanner = GetScanner();
            try
            {
                pScanner->Reselect();
            }
            catch (CCmdError* e)
            {
                CCmdErrorPtr owned(e);
            }
            pScanner->CloseDevice();
            InterlockedDecrement(&m_nPendingResets);
        }
        break;
    case kReconnectTimer:
        KillTimer(kReconnectTimer);
        PostMessage(WM_RECONNECT);
        break;
    case kWaitTimer:
        KillTimer(kWaitTimer);
        m_bStopWaiting = TRUE;
        break;
    default:
        CDialog::OnTimer(nIDEvent);
        break;
    }
}

void CAdjustmentDlg::ShowProgress()
{
    CScannerZelto* pScanner = GetScanner();
    if (!pScanner)
        return;
    CMessage* pNewest = NULL;
    // Drains the whole queue, deleting all but the newest message. A newest message that is not
    // text is deleted without being shown.
    while (CMessage* pMsg = pScanner->PopStatusMessage())
    {
        delete pNewest;
        pNewest = pMsg;
    }
    if (pNewest && pNewest->GetType() == MSGTYPE_STRING)
        SetDlgItemText(IDC_ADJUSTMENT_TEXT, NumberPrefix() + static_cast<CMessageString*>(pNewest)->GetText());
    delete pNewest;
}

UINT CAdjustmentDlg::RunJob(LPVOID pParam)
{
    CAdjustmentDlg* pDlg = static_cast<CAdjustmentDlg*>(pParam);
    try
    {
        const int result = pDlg->m_pJob(pDlg->m_pJobArgument);
        // A job that answers below 0 has failed and has told the user itself.
        if (result < 0)
            pDlg->m_bError = TRUE;
        // The job's answer becomes the thread's exit code; a negative answer wraps to a large
        // unsigned value.
        return UINT(result);
    }
    catch (CCmdError* e)
    {
        // Takes ownership, so the error is deleted when the handler ends, after its text has been
        // read.
        CCmdErrorPtr owned(e);
        CString text;
        e->GetErrorMessage(text);
        pDlg->MessageBox(LocGetString(text));
        pDlg->m_bError = TRUE;
        return 0;
    }
}

UINT CAdjustmentDlg::RunDefaultSequence(LPVOID pParam)
{
    CAdjustmentDlg* pDlg = static_cast<CAdjustmentDlg*>(pParam);
    try
    {
        pDlg->RunSteps();
    }
    catch (CCmdError* e)
    {
        ShowCmdError(pDlg, e);
        pDlg->m_bError = TRUE;
    }
    return 0;
}

void CAdjustmentDlg::RunSteps()
{
    CScannerZelto* pScanner = GetScanner();
    InterlockedExchange(&m_nPendingResets, 0);
    pScanner->ObjectPosition(0);
    if (m_bSecondObjectPosition)
        pScanner->ObjectPosition(4);
    for (BOOL bRun : {m_bCheckSensor, m_bCheckSensorAgain})
    {
        if (!bRun)
            continue;
        SetDlgItemText(IDC_ADJUSTMENT_TEXT, NumberPrefix() + LocGetString("Check Sensor Connected..."));
        pScanner->CheckSensorConnected();
    }
    // A failed calibration has shown its message; the run ends as a failed step ends it.
    if (m_bDFD && !DFDAdjustment())
    {
        m_bError = TRUE;
        return;
    }
    // The remaining steps run in this order. A CCmdError thrown by any step skips the rest and is
    // shown by RunDefaultSequence.
    if (m_bRegist)
        pScanner->RegistAdjustment();
    if (m_bDokotai)
        pScanner->DokotaiAdjustment();
    if (m_bClearCounters)
        pScanner->ClearServiceCounters();
    if (m_bScaleRate)
        pScanner->ScaleRateAdjustment();
}

DWORD CAdjustmentDlg::ReadStatusWord()
{
    CByteArray status;
    GetScanner()->ReadSensorStatus(status);
    DWORD word = 0;
    // Builds the word from the first four status bytes, the first byte highest, with missing bytes
    // counted as 0: bytes 01 02 03 give 0x01020300.
    for (int i = 0; i < 4; ++i)
        word = (word << 8) | (i < status.GetSize() ? status[i] : 0);
    return word;
}

void CAdjustmentDlg::MotorsOff()
{
    m_PickMotor.Off();
    m_MainMotor.Off();
}

BOOL CAdjustmentDlg::Expired(DWORD startTick, int nTimeout)
{
    // Unsigned subtraction stays correct across the tick count's wrap: a start of 0xFFFFFF00 and a
    // current tick of 0x100 give 0x200 ms.
    return GetTickCount() - startTick >= DWORD(nTimeout);
}

int CAdjustmentDlg::WaitPaper(int nTimeout, DWORD dwMask)
{
    m_bStopWaiting = FALSE;
    int counter = 20;
    // With no paper on the tray the wait ends at once, before any motor starts.
    if (!(ReadStatusWord() & kPaperOnTray))
    {
        MessageBox(LocGetString("Not Paper"));
        return 0;
    }
    // Posted, so that the dialog's own thread sets the timer.
    PostMessage(WM_START_WAIT_TIMER, WPARAM(nTimeout));
    m_PickMotor.SetForward();
    m_PickMotor.m_nSpeed = 200;
    m_PickMotor.On();
    m_MainMotor.On();
    // Once the timer is stopped at the eleventh reading, this deadline ends a sheet that leaves
    // the sensor before the twentieth.
    BOOL bTimerStopped = FALSE;
    DWORD startTick = 0;
    try
    {
        for (;;)
        {
            const DWORD status = ReadStatusWord();
            if (status & kCoverOpen)
            {
                MotorsOff();
                MessageBox(LocGetString("Cover Open."));
                return 0;
            }
            if (status & dwMask)
            {
                // Readings that show the mask need not come in a row. The twentieth such reading
                // returns 1; by then the timer and motors were stopped at the eleventh.
                --counter;
                if (counter == 9)
                {
                    PostMessage(WM_STOP_WAIT_TIMER);
                    MotorsOff();
                    bTimerStopped = TRUE;
                    startTick = GetTickCount();
                }
                else if (counter == 0)
                    return 1;
            }
            if (m_bStopWaiting || (bTimerStopped && Expired(startTick, nTimeout)))
            {
                MotorsOff();
                MessageBox(LocGetString("Not Paper or Jam Error or Too Short."));
                return 0;
            }
        }
    }
    catch (CCmdError*)
    {
        // The timer and motors are stopped before the error goes on to the caller's handler.
        PostMessage(WM_STOP_WAIT_TIMER);
        MotorsOff();
        throw;
    }
}

int CAdjustmentDlg::WaitPaperPass(int nTimeout, DWORD dwMask)
{
    m_bStopWaiting = FALSE;
    PostMessage(WM_START_WAIT_TIMER, WPARAM(nTimeout));
    m_MainMotor.On();
    m_PickMotor.SetReverse();
    m_PickMotor.On();
    int counter = 20;
    try
    {
        for (;;)
        {
            const DWORD status = ReadStatusWord();
            if (status & kCoverOpen)
            {
                MotorsOff();
                MessageBox(LocGetString("Cover Open."));
                return 0;
            }
            // Counts readings without the mask. The check comes before the decrement, so the
            // twenty-first such reading returns 1. Only the wait timer limits this loop.
            if (!(status & dwMask))
            {
                if (counter == 0)
                {
                    PostMessage(WM_STOP_WAIT_TIMER);
                    MotorsOff();
                    return 1;
                }
                --counter;
            }
            if (m_bStopWaiting)
            {
                MotorsOff();
                MessageBox(LocGetString("Not Paper or Jam Error or Too Short."));
                return 0;
            }
        }
    }
    catch (CCmdError*)
    {
        PostMessage(WM_STOP_WAIT_TIMER);
        MotorsOff();
        throw;
    }
}

BOOL CAdjustmentDlg::DFDAdjustment()
{
    CScannerZelto* pScanner = GetScanner();
    const int receive = int(pScanner->m_Values[REG_DFD_RECEIVE_LIGHT].GetValue());
    const WORD coefficient = WORD(receive * pScanner->m_Values[REG_DFD_PAPER].GetValue());
    const WORD thickness = WORD(pScanner->m_Values[REG_DFD_THICKNESS].GetValue());
    const WORD target = WORD(pScanner->m_Values[REG_DFD_TARGET].GetValue());
    const int range = int(pScanner->m_Values[REG_DFD_TARGET_LIGHT_RANGE].GetValue());

    pScanner->GetDfdWord6();
    // The first write puts the target setting in the last place; the coefficient passes below
    // replace it with c.
    pScanner->WriteDfdValues(0, coefficient, thickness, target);
    if (!WaitPaper(5000, kPaperAtDfd))
        return FALSE;

    BYTE light = 0;
    BOOL bFound = FALSE;
    for (int pass = 0; pass < kLightPasses && !bFound; ++pass)
    {
        if (ReadStatusWord() & kCoverOpen)
        {
            MessageBox(LocGetString("Cover Open."));
            return FALSE;
        }
        pScanner->SetDfdLight(light);
        CByteArray ad;
        pScanner->ReadAdValues(ad);
        // When ad[2] is above receive by more than range, the light goes up by one; when below, it
        // goes down by one, held within 0 to 255. A light stuck at a bound keeps being read until
        // the passes run out.
        const int d = int(ad[2]) - receive;
        if (std::abs(d) <= range)
            bFound = TRUE;
        else if (d > 0 && light < 255)
            ++light;
        else if (d < 0 && light > 0)
            --light;
    }
    if (!bFound)
    {
        MessageBox(LocGetString("DFD Adjustment Fault."));
        return FALSE;
    }
    if (!WaitPaperPass(20000, kPaperInPath))
        return FALSE;

    CByteArray ad;
    pScanner->ReadAdValues(ad);
    // The fourth A/D byte is the first value tried for the last setting.
    BYTE c = ad[3];
    int v = 0;
    for (int pass = 0; pass < kCoefficientPasses; ++pass)
    {
        pScanner->WriteDfdValues(0, coefficient, thickness, c);
        pScanner->RegistDFDAdjustment(FALSE, FALSE);
        v = pScanner->ReadDfdValue();
        const int d = v - receive;
        if (std::abs(d) <= range)
            return TRUE;
        // The first correction is doubled, and each one wraps modulo 256: c = 100 with d = 5
        // becomes 110, then d = -3 makes it 107.
        c = BYTE(c + (pass == 0 ? 2 * d : d));
    }
    CString text;
    text.Format("NG   %d", v);
    MessageBox(text);
    return FALSE;
}

LRESULT CAdjustmentDlg::OnStartWaitTimer(WPARAM wParam, LPARAM)
{
    // wParam is the limit in milliseconds; setting the same id again restarts the timer.
    SetTimer(kWaitTimer, UINT(wParam));
    return 0;
}

LRESULT CAdjustmentDlg::OnStopWaitTimer(WPARAM, LPARAM)
{
    KillTimer(kWaitTimer);
    return 0;
}

BOOL CAdjustmentDlg::OnDeviceChange(UINT nEventType, DWORD_PTR)
{
    // Only the first such event while waiting arms the timer, because the flag is cleared. The
    // open is then tried 4 s later.
    if ((nEventType == DBT_DEVNODES_CHANGED || nEventType == DBT_DEVICEARRIVAL) && m_bWaitingForDevice)
    {
        LogPrintf("Detect Device Change\n");
        KillTimer(kReconnectTimer);
        SetTimer(kReconnectTimer, kReconnectMs);
        m_bWaitingForDevice = FALSE;
    }
    return TRUE;
}

LRESULT CAdjustmentDlg::OnReconnect(WPARAM, LPARAM)
{
    KillTimer(kReconnectTimer);
    try
    {
        if (GetScanner()->Open(0))
        {
            // The callback runs only when both it and its argument are set.
            if (m_pReconnectCallback && m_pReconnectArgument)
                m_pReconnectCallback(m_pReconnectArgument);
            LogPrintf("Try Connect : Connect Device\r\n");
            if (m_hResetEnable)
                SetEvent(m_hResetEnable);
        }
        else
        {
            // With no device yet it tries again in 4 s, with no limit on such tries.
            SetTimer(kReconnectTimer, kReconnectMs);
            LogPrintf("Try Connect : No Device\r\n");
        }
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
        SetTimer(kReconnectTimer, kReconnectMs);
        LogPrintf("Try Connect : Error Retry\r\n");
        // Only thrown errors are counted here; the 17th ends the dialog with 2.
        if (++m_nReconnectErrors == kReconnectTries)
        {
            MessageBox(LocGetString("Unknown Error"));
            EndDialog(2);
        }
    }
    return 0;
}
