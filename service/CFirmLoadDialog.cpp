/*
 * Loads a MOT firmware file into the scanner's flash with three worker threads and a UI timer.
 * OnInitDialog picks and checks the file, puts the scanner into boot mode and starts the loader.
 * The loader builds one image per flash-map block from the file's records, waits for the delay
 * thread, reopens the device, starts the writer and queues every image a second time behind a page
 * end. The writer erases and writes the images, then reads back and compares the second copies.
 * Texts and progress reach the dialog through m_UiQueue, which the 100 ms timer drains until an
 * END message.
 */
#include "CFirmLoadDialog.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "CCmdError.h"
#include "CFileDialog.h"
#include "CFlashMap.h"
#include "CmdErrorBox.h"
#include "CMessageEnd.h"
#include "CMessageLong.h"
#include "CMessagePageEnd.h"
#include "CMessagePageStart.h"
#include "CMessageStart.h"
#include "CMessageString.h"
#include "CScannerZelto.h"
#include "CWaitDeviceArrival.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
// ID of the 100 ms timer that drains the UI queue.
const UINT_PTR kUiTimer = 0;
// Bytes per write request and per read-back compare.
const DWORD kPiece = 1024;
// How long the delay thread sleeps; the loader waits for that thread before reopening the device.
const DWORD kReopenDelayMs = 4000;
// Pause after the writer's END before it reports success.
const DWORD kSettleMs = 2000;
// The first progress range is the file size rounded up to this: 10000 bytes give 16384.
const int kProgressUnit = 8192;
const int kAdminLevel = 6;

// Codes of the messages to the dialog.
enum
{
    // Codes of long messages: bytes written, bytes compared, and a new range for both progress
    // bars.
    CODE_WRITTEN = 49,
    CODE_COMPARED = 51,
    CODE_RANGE = 52
};

// Queues the localized text under code for the timer to show.
void PostText(CMessageQueue& queue, int code, LPCSTR english)
{
    queue.Put(new CMessageString(code, LocGetString(english)));
}

// FALSE for a null or empty path, or for one GetFileAttributesA cannot find.
BOOL FileExists(LPCSTR path) { return path && *path && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
} // namespace

BEGIN_MESSAGE_MAP(CFirmLoadDialog, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_FIRM_AUTO_RESET, &CFirmLoadDialog::OnBnClickedAutoReset)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFirmLoadDialog::CFirmLoadDialog()
    : CDialog(IDD_FIRM_LOAD), m_bReady(FALSE), m_nWritten(0), m_nCompared(0), m_nRange(0), m_nWriterResult(0),
      m_bDrain(TRUE), m_pLoader(NULL), m_pWriter(NULL), m_pDelay(NULL),
      m_hWriterDone(::CreateEventA(NULL, FALSE, FALSE, NULL)), m_WriterQueue(TRUE), m_UiQueue(TRUE),
      m_nLoaderResult(0), m_nFileBytes(0)
{
}

CFirmLoadDialog::~CFirmLoadDialog()
{
    // The threads use the dialog's members: none may outlive it.
    JoinThread(m_pLoader);
    JoinThread(m_pWriter);
    JoinThread(m_pDelay);
    if (m_hWriterDone)
        ::CloseHandle(m_hWriterDone);
}

void CFirmLoadDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FIRM_LOAD_PROGRESS, m_WriteBar);
    DDX_Control(pDX, IDC_FIRM_COMPARE_PROGRESS, m_CompareBar);
    DDX_Control(pDX, IDC_FIRM_AUTO_RESET, m_AutoResetBox);
}

CWinThread* CFirmLoadDialog::StartThread(AFX_THREADPROC pfn, LPVOID pParam)
{
    // The thread is created suspended so that m_bAutoDelete can be cleared before it runs; the
    // object then outlives the thread, for JoinThread to wait on and delete.
    CWinThread* pThread = AfxBeginThread(pfn, pParam, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!pThread)
        return NULL;
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    return pThread;
}

void CFirmLoadDialog::JoinThread(CWinThread*& pThread)
{
    // NULL-safe, and it resets the pointer, so joining the same thread a second time does nothing.
    if (!pThread)
        return;
    ::WaitForSingleObject(pThread->m_hThread, INFINITE);
    delete pThread;
    pThread = NULL;
}

BOOL CFirmLoadDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The caption is the profile section of AutoReset and LastFile.
    GetWindowText(m_strSection);
    ReadArchiveLong(m_AutoReset, m_strSection, "AutoReset", 0);
    ReadArchiveString(m_LastFile, m_strSection, "LastFile", "");
    if (GetUserLevel() == kAdminLevel)
    {
        m_AutoResetBox.ShowWindow(SW_SHOW);
        m_AutoResetBox.EnableWindow(TRUE);
    }
    LocalizeDialog(this);

    // The last file is offered only while it still exists.
    CFileDialog picker(TRUE, "MOT", FileExists(m_LastFile) ? (LPCSTR)m_LastFile : "",
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       LocGetString("MOT File(*.MOT)|*.mot|All Files(*.*)|*.*||"), this);
    if (picker.DoModal() != IDOK)
    {
        EndDialog(1);
        return TRUE;
    }
    const CString path = picker.GetPathName();
    if (!FileExists(path))
    {
        AfxMessageBox(path + LocGetString(" is not available, cause garbled full path to file."));
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_strPath = path;
    m_LastFile.SetValue(path);
    WriteArchiveString(m_LastFile);

    // A file that cannot be written whole must not cost the scanner its firmware.
    if (!ReadAndCheckFile())
    {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // A scanner already in boot mode skips the switch; EnterBootMode ends the dialog itself when
    // it fails.
    if (!GetScanner()->IsBootMode() && !EnterBootMode())
        return TRUE;

    // Reset before the loader starts, because the timer reads them.
    m_bDrain = TRUE;
    m_nWritten = 0;
    m_nCompared = 0;
    m_pLoader = StartThread(&CFirmLoadDialog::LoaderThread, this);
    if (!m_pLoader)
    {
        FailLoading();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Polls m_UiQueue every 100 ms.
    SetTimer(kUiTimer, 100, NULL);
    SetDlgItemText(IDC_FIRM_LOAD_STATUS, "");
    if (m_AutoReset.GetValue() != 0)
        m_AutoResetBox.SetCheck(BST_CHECKED);
    return TRUE;
}

void CFirmLoadDialog::FailLoading() { ::MessageBoxA(GetSafeHwnd(), LocGetString("Failure Loading"), "MexTool", MB_OK); }

BOOL CFirmLoadDialog::ReadAndCheckFile()
{
    BOOL ok = FALSE;
    try
    {
        // LoadFile gives the number of data bytes in the file.
        m_nFileBytes = m_Records.LoadFile(m_strPath);
        CFlashMap* pMap = GetScanner()->GetFlashMap();
        // A file without data, or with a line the parser would pass over, is not the firmware
        // the user meant: loading it would leave the unit in its boot program for nothing, or
        // without that line's bytes.
        ok = pMap != NULL && m_nFileBytes > 0 && m_Records.GetForeignLineCount() == 0;
        // The loop stops at the first record that fails.
        for (POSITION pos = m_Records.GetHeadPosition(); ok && pos;)
        {
            CAddressData* pRecord = m_Records.GetNext(pos);
            pRecord->Decode();
            // Blocks do not overlap, so the record lies inside the map when its overlaps add up.
            DWORD inside = 0;
            // The map's block list ends at the first block of size 0.
            for (int i = 0; pMap->GetBlockSize(i) != 0; ++i)
            {
                const DWORD start = pMap->GetBlockAddress(i);
                const DWORD end = start + pMap->GetBlockSize(i);
                const DWORD first = pRecord->GetAddress();
                const DWORD last = first + DWORD(pRecord->GetSize());
                // A record at 7F00h of 200h bytes, with blocks 0–8000h and 8000h–10000h, adds 100h
                // from each, equal to its size. A record at 10000h adds nothing and fails the
                // file.
                if (first < end && start < last)
                    inside += std::min(end, last) - std::max(start, first);
            }
            ok = inside == DWORD(pRecord->GetSize());
        }
    }
    catch (int)
    {
        // Parsing or decoding failures thrown as int or unsigned long fail the check.
        ok = FALSE;
    }
    catch (unsigned long)
    {
        ok = FALSE;
    }
    if (!ok)
    {
        // The records are dropped so that no load can start from them.
        m_Records.DeleteAll();
        FailLoading();
    }
    return ok;
}

BOOL CFirmLoadDialog::EnterBootMode()
{
    CScannerZelto* pScanner = GetScanner();
    try
    {
        // The scanner is told to enter boot mode, then the scanner object is marked as being in
        // it.
        pScanner->EnterBootMode();
        pScanner->SetBootMode(TRUE);
        return TRUE;
    }
    catch (CCmdError* e)
    {
        ShowCmdError(this, e);
        EndDialog(1);
        return FALSE;
    }
}

UINT CFirmLoadDialog::DelayThread(LPVOID pParam)
{
    CFirmLoadDialog* pDlg = static_cast<CFirmLoadDialog*>(pParam);
    ::Sleep(kReopenDelayMs);
    // m_bReady marks that the delay has passed.
    pDlg->m_bReady = TRUE;
    return 0;
}

UINT CFirmLoadDialog::LoaderThread(LPVOID pParam)
{
    CFirmLoadDialog* pDlg = static_cast<CFirmLoadDialog*>(pParam);
    pDlg->m_nLoaderResult = pDlg->Load();
    // The result is also kept in m_nLoaderResult, which the timer reads after joining this thread.
    return UINT(pDlg->m_nLoaderResult.load());
}

int CFirmLoadDialog::Load()
{
    CScannerZelto* pScanner = GetScanner();
    // Owned copies of the written images, in block order, for the compare phase.
    std::vector<std::unique_ptr<CAddressData>> written;
    // Ends both queues so the writer and the timer stop, waits for the delay thread, drops the
    // records and reports the failure. The 0 it returns makes the timer cancel the dialog.
    auto fail = [&] {
        m_WriterQueue.Put(new CMessageEnd);
        m_WriterQueue.SkipUntilType(MSGTYPE_END);
        m_UiQueue.Put(new CMessageEnd);
        JoinThread(m_pDelay);
        m_Records.DeleteAll();
        FailLoading();
        return 0;
    };

    PostText(m_UiQueue, MSGCODE_STATUS_TEXT, "Reading file...");
    // Gives both bars a range from the file size until the real total of written bytes is known.
    m_UiQueue.Put(new CMessageLong(CODE_RANGE, (m_nFileBytes + kProgressUnit - 1) / kProgressUnit * kProgressUnit));
    m_bReady = FALSE;
    // Started here so that the delay runs while the block images are built.
    m_pDelay = StartThread(&CFirmLoadDialog::DelayThread, this);
    m_WriterQueue.Put(new CMessageStart);
    m_WriterQueue.Put(new CMessagePageStart);

    CFlashMap* pMap = pScanner->GetFlashMap();
    if (!pMap || !m_pDelay)
        return fail();
    int writeSum = 0;
    // Bytes of each record not yet copied into a block image.
    std::unordered_map<const CAddressData*, DWORD> left;
    for (POSITION pos = m_Records.GetHeadPosition(); pos;)
    {
        const CAddressData* pRecord = m_Records.GetNext(pos);
        // Each record starts out owing its full size.
        left[pRecord] = DWORD(pRecord->GetSize());
    }
    try
    {
        for (int i = 0; pMap->GetBlockSize(i) != 0; ++i)
        {
            // One image per flash-map block, at the block's address and of the block's size.
            auto image = std::make_unique<CAddressData>(pMap->GetBlockAddress(i), nullptr, int(pMap->GetBlockSize(i)));
            CString text;
            text.Format("%s at %08x", (LPCSTR)LocGetString("Creating data..."), image->GetAddress());
            m_UiQueue.Put(new CMessageString(MSGCODE_STATUS_TEXT, text));
            BOOL copied = FALSE;
            for (POSITION pos = m_Records.GetHeadPosition(); pos;)
            {
                const POSITION at = pos;
                CAddressData* pRecord = m_Records.GetNext(pos);
                pRecord->Decode();
                // Records outside this block are skipped; a record that spans several blocks is
                // copied into each of them.
                const DWORD overlap = GetOverlapSize(*pRecord, *image);
                if (overlap == 0)
                    continue;
                CopyOverlap(*image, *pRecord);
                copied = TRUE;
                DWORD& rest = left[pRecord];
                // min keeps the count from wrapping when the overlaps exceed what is owed. A
                // record of 1000h bytes with 600h in this block still owes A00h, and after the
                // next block it owes 0.
                rest -= std::min(rest, overlap);
                if (rest == 0)
                {
                    left.erase(pRecord);
                    // A record that is fully copied is deleted and not visited for later blocks;
                    // pos already points past it.
                    m_Records.RemoveAndDelete(at);
                }
            }
            // A block that no record touches is neither erased nor written.
            if (!copied)
                continue;
            writeSum += image->GetSize();
            // A copy is kept for the compare pass, because the image itself goes to the writer
            // queue.
            written.push_back(std::make_unique<CAddressData>(*image));
            PostText(m_WriterQueue, MSGCODE_STATUS_TEXT, "Writing data...");
            // Queued before the writer exists; the writer reads these only after the device has
            // been reopened.
            m_WriterQueue.Put(image.release());
        }
    }
    catch (int)
    {
        return fail();
    }
    // Every byte of the file has a place in the map (checked before boot mode); a record still
    // holding bytes here would be firmware lost without notice.
    for (const auto& entry : left)
        if (entry.second != 0)
            return fail();

    // Reopening therefore happens at least kReopenDelayMs after the image building began.
    JoinThread(m_pDelay);
    BOOL reopened = FALSE;
    // The message shown when Open reports no device without throwing.
    CString problem = LocGetString("No Devices Found.");
    try
    {
        pScanner->CloseDevice();
        reopened = pScanner->Open(3);
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        problem = CmdErrorText(*e);
    }
    if (!reopened)
    {
        ::MessageBoxA(GetSafeHwnd(), problem, "", MB_OK | MB_TOPMOST);
        m_UiQueue.Put(new CMessageEnd);
        m_Records.DeleteAll();
        return 0;
    }

    ::ResetEvent(m_hWriterDone);
    // The writer's event was reset just before this, so the wait below sees only this writer's
    // signal.
    m_pWriter = StartThread(&CFirmLoadDialog::WriterThread, this);
    if (!m_pWriter)
        return fail();
    // Both bars now range over the bytes of the written images.
    m_UiQueue.Put(new CMessageLong(CODE_RANGE, writeSum));
    PostText(m_WriterQueue, MSGCODE_STATUS_TEXT, "Write data completed.");
    // The first page end switches the writer from writing to comparing.
    m_WriterQueue.Put(new CMessagePageEnd);
    PostText(m_WriterQueue, MSGCODE_COMPARE_TEXT, "Compare data...");
    m_WriterQueue.Put(new CMessagePageStart);
    // The saved copies are queued for the read-back compare.
    for (auto& image : written)
        m_WriterQueue.Put(image.release());
    PostText(m_WriterQueue, MSGCODE_COMPARE_TEXT, "Compare data completed.");
    m_WriterQueue.Put(new CMessagePageEnd);
    m_WriterQueue.Put(new CMessageEnd);

    ::WaitForSingleObject(m_hWriterDone, INFINITE);
    // The writer sets m_hWriterDone on success and on failure, so the wait before this join ends
    // either way.
    JoinThread(m_pWriter);
    m_Records.DeleteAll();
    // 1 when the writer finished, 0 when it failed.
    return m_nWriterResult;
}

UINT CFirmLoadDialog::WriterThread(LPVOID pParam)
{
    CFirmLoadDialog* pDlg = static_cast<CFirmLoadDialog*>(pParam);
    return UINT(pDlg->Write());
}

int CFirmLoadDialog::Write()
{
    CScannerZelto* pScanner = GetScanner();
    CFlashMap* pMap = pScanner->GetFlashMap();
    try
    {
        if (pScanner->IsNormalFirmware())
        {
            // The old firmware's image goes first, so that a load cut short leaves a unit that
            // restarts into its boot program rather than into half a firmware.
            DWORD special = 0;
            BOOL found = FALSE;
            // The queue is locked while it is scanned, because the loader keeps adding messages
            // after starting the writer.
            m_WriterQueue.Lock();
            for (POSITION pos = m_WriterQueue.GetHeadPosition(); pos && !found;)
            {
                const CMessage* pMsg = static_cast<const CMessage*>(m_WriterQueue.GetNext(pos));
                if (pMsg->GetType() != MSGTYPE_ADDRESS)
                    continue;
                const DWORD address = static_cast<const CAddressData*>(pMsg)->GetAddress();
                // Only the first queued address inside the special block counts.
                if (pMap->IsInSpecialBlock(address))
                {
                    special = address;
                    found = TRUE;
                }
            }
            m_WriterQueue.Unlock();
            if (found)
                pScanner->EraseFlashBlock(special);
        }

        BOOL compare = FALSE;
        CMsgBuffer piece{int(kPiece)};
        CAddressData readBack;
        for (;;)
        {
            // Waits for a message; each consumed message is deleted unless it is passed on to
            // m_UiQueue.
            std::unique_ptr<CMessage> msg(m_WriterQueue.Get(TRUE));
            const int type = msg->GetType();
            if (type == MSGTYPE_END)
            {
                // The END goes on to the UI queue so that the timer stops draining.
                m_UiQueue.Put(msg.release());
                break;
            }
            if (type == MSGTYPE_START || type == MSGTYPE_PAGESTART)
                continue;
            if (type == MSGTYPE_PAGEEND)
            {
                compare = TRUE;
                continue;
            }
            // Text messages go on to the dialog.
            if (type != MSGTYPE_ADDRESS)
            {
                m_UiQueue.Put(msg.release());
                continue;
            }
            const CAddressData& block = *static_cast<const CAddressData*>(msg.get());
            const DWORD total = DWORD(block.GetSize());
            // Each block is erased once, before its pieces are written.
            if (!compare)
                pScanner->EraseFlashBlock(block.GetAddress());
            for (DWORD done = 0; done < total;)
            {
                // A block of 2500h bytes goes as nine 1024-byte pieces and one of 256.
                const DWORD n = std::min(kPiece, total - done);
                const DWORD address = block.GetAddress() + done;
                if (!compare)
                {
                    LogPrintf("Address : %Xh\n", address);
                    piece.SetSize(int(n));
                    std::memcpy(piece.GetData(), block.GetData() + done, n);
                    pScanner->WriteMemory(address, piece);
                    m_UiQueue.Put(new CMessageLong(CODE_WRITTEN, int(n)));
                }
                else
                {
                    readBack.Set(address, NULL, int(n));
                    pScanner->ReadFlash(readBack);
                    // A mismatch throws, which ends the load as failed.
                    if (std::memcmp(readBack.GetData(), block.GetData() + done, n) != 0)
                        throw new CCmdError(LocGetString("Data Compare Error"));
                    m_UiQueue.Put(new CMessageLong(CODE_COMPARED, int(n)));
                }
                done += n;
            }
        }
        ::Sleep(kSettleMs);
        // Read by the loader as its result and by OnDestroy for the auto reset.
        m_nWriterResult = 1;
        ::SetEvent(m_hWriterDone);
        return 1;
    }
    catch (CCmdError* e)
    {
        // Kept for the timer to show when the load ends as failed.
        m_Error.Set(e);
        m_WriterQueue.SkipUntilType(MSGTYPE_END);
        m_UiQueue.Put(new CMessageEnd);
        ::SetEvent(m_hWriterDone);
        return 0;
    }
}

void CFirmLoadDialog::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kUiTimer)
    {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // The earlier totals, so that the count texts change only when progress moved.
    const int written = m_nWritten;
    const int compared = m_nCompared;
    // Every queued message is drained on each tick until END; after that no more are read.
    while (m_bDrain)
    {
        // A NULL message ends this tick's draining.
        std::unique_ptr<CMessage> msg(m_UiQueue.Get(FALSE));
        if (!msg)
            break;
        switch (msg->GetType())
        {
        case MSGTYPE_END:
            m_bDrain = FALSE;
            break;
        case MSGTYPE_STRING:
        {
            const auto& text = static_cast<const CMessageString&>(*msg);
            // Compare-phase texts go to the compare status line, and all others to the load status
            // line.
            SetDlgItemText(text.GetCode() == MSGCODE_COMPARE_TEXT ? IDC_FIRM_COMPARE_STATUS : IDC_FIRM_LOAD_STATUS,
                           text.GetText());
            break;
        }
        case MSGTYPE_LONG:
        {
            const auto& value = static_cast<const CMessageLong&>(*msg);
            if (value.GetCode() == CODE_WRITTEN)
            {
                m_nWritten += value.GetValue();
                m_WriteBar.SetPos(m_nWritten);
            }
            else if (value.GetCode() == CODE_COMPARED)
            {
                m_nCompared += value.GetValue();
                m_CompareBar.SetPos(m_nCompared);
            }
            else if (value.GetCode() == CODE_RANGE)
            {
                m_nRange = value.GetValue();
                m_WriteBar.SetRange32(0, m_nRange);
                m_CompareBar.SetRange32(0, m_nRange);
            }
            break;
        }
        default:
            break;
        }
    }
    CString text;
    if (m_nWritten != written)
    {
        text.Format("%d / %d", m_nWritten, m_nRange);
        SetDlgItemText(IDC_FIRM_LOAD_COUNT, text);
    }
    if (m_nCompared != compared)
    {
        text.Format("%d / %d", m_nCompared, m_nRange);
        SetDlgItemText(IDC_FIRM_COMPARE_COUNT, text);
    }
    // After END the loader is polled without waiting, so the UI thread is not held while the
    // loader finishes.
    if (m_bDrain || !m_pLoader || ::WaitForSingleObject(m_pLoader->m_hThread, 0) != WAIT_OBJECT_0)
        return;
    KillTimer(kUiTimer);
    // Joining clears m_pLoader, which lets OnOK and OnCancel close the dialog.
    JoinThread(m_pLoader);
    if (m_nLoaderResult != 0)
        OnOK();
    else
    {
        if (m_Error.IsSet())
            ShowCmdErrorBox(this, *m_Error.Get());
        OnCancel();
    }
}

void CFirmLoadDialog::OnOK()
{
    // While the loader runs, OK is ignored.
    if (!m_pLoader)
        CDialog::OnOK();
}

void CFirmLoadDialog::OnCancel()
{
    // While the loader runs, Cancel is ignored.
    if (!m_pLoader)
        CDialog::OnCancel();
}

// Stored in the profile on destroy.
void CFirmLoadDialog::OnBnClickedAutoReset() { m_AutoReset.SetValue(m_AutoResetBox.GetCheck() == BST_CHECKED); }

void CFirmLoadDialog::OnDestroy()
{
    // Ended from outside while loading: the load still runs to its end first.
    JoinThread(m_pLoader);
    CDialog::OnDestroy();
    // Only after a successful write, with auto reset on, does the dialog wait for the device to
    // come back.
    if (m_nWriterResult == 1 && m_AutoReset.GetValue() != 0)
    {
        CWaitDeviceArrival wait;
        wait.m_nMode = 2;
        LocDoModal(wait, IDD_WAIT_DEVICE_ARRIVAL);
    }
    WriteArchiveLong(m_AutoReset);
}
