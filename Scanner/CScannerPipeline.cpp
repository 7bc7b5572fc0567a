// The scan reader and image builder threads of the scanner object.
#include <atomic>
#include <memory>

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CMessageAny.h"
#include "CMessageEnd.h"
#include "CMessageImage.h"
#include "CMessageLong.h"
#include "CMessagePageEnd.h"
#include "CMsgBuffer.h"
#include "CScanLineBuilder.h"
#include "CScanner.h"
#include "CWinThread.h"
#include "DebugLog.h"
#include "Windows.h"

namespace
{
// The error a type-4 request carries, owned by the caller.
CCmdError* ErrorOf(CMessage* msg)
{
    // Returns the request itself when it is already a CCmdError, so the caller throws the very
    // object it took from the list. Any other message of that type is deleted and replaced by a
    // generic error, so the message never outlives this call in either case.
    if (CCmdError* e = dynamic_cast<CCmdError*>(msg))
        return e;
    delete msg;
    return new CCmdError("Software error");
}

// The thread starts suspended and auto-delete is off, so the CWinThread object outlives the
// thread. HasEnded and the waits can still read m_hThread after the thread returns, and
// IsReaderBusy deletes the objects itself.
CWinThread* StartSuspended(AFX_THREADPROC proc, LPVOID param)
{
    CWinThread* t = AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (t)
        t->m_bAutoDelete = FALSE;
    return t;
}

// Hands a raw block the builder is done with back for the reader's next read.
struct RawBlockReturn
{
    CRawBlockPool* pool;
    // Used as a unique_ptr deleter, so a raw block goes back to the pool on every way out of the
    // data case, a throw from Build included.
    void operator()(CMsgBuffer* block) const { pool->Give(block); }
};

// A thread that was never created counts as ended, so a pair with one failed creation is judged by
// the other alone. A failed GetExitCodeThread makes the result FALSE, so that thread counts as
// still running.
BOOL HasEnded(CWinThread* t)
{
    if (!t)
        return TRUE;
    DWORD code = 0;
    return GetExitCodeThread(t->m_hThread, &code) && code != STILL_ACTIVE;
}
} // namespace

void CScanner::SetStopFlag(BOOL stop)
{
    // bStop is read on the reader thread and set from others, hence atomic access on both sides.
    // WakeWaiters then rouses a reader blocked on the command list, so it sees the new flag
    // without waiting for another command.
    std::atomic_ref<int>(bStop).store(stop ? 1 : 0);
    m_CommandList.WakeWaiters();
}

BOOL CScanner::IsStopFlagSet()
{
    return std::atomic_ref<int>(bStop).load() != 0;
}

void CScanner::StartReaderThreads()
{
    if (IsReaderBusy())
    {
        // Two readers on one command list would split its requests between them.
        LogPrintf("StartReaderThreads: the reader threads still run\n");
        return;
    }
    // The builder copies these when it starts, so changes made to this object afterwards do not
    // reach a running build.
    m_BuildSettings = *this;
    m_nBuildSubType = m_nSensorSubType;
    m_RawData.SetDepthLimit(RAW_DATA_DEPTH);
    m_Images.SetDepthLimit(IMAGES_DEPTH);
    // The builder is created first. Without it nothing would drain m_RawData, so the function
    // gives up before any reader exists.
    m_pImageBuildThread = StartSuspended(&CScanner::ImageBuildThread, this);
    if (!m_pImageBuildThread)
    {
        LogPrintf("StartReaderThreads: no image builder thread\n");
        return;
    }
    m_pScanReadThread = StartSuspended(&CScanner::ScanReadThread, this);
    if (!m_pScanReadThread)
    {
        // The builder alone would wait for ever: hand it the end of the stream.
        LogPrintf("StartReaderThreads: no scan reader thread\n");
        m_RawData.Put(new CMessageEnd);
    }
    // The builder resumes before the reader, so the first raw block already has a consumer.
    m_pImageBuildThread->ResumeThread();
    if (m_pScanReadThread)
        m_pScanReadThread->ResumeThread();
    m_bThreadsStarted = 1;
}

BOOL CScanner::IsReaderBusy()
{
    // Reports busy while either thread runs. Once both have ended it deletes the thread objects
    // and clears the pointers, so it is also the cleanup step. Later calls find both pointers
    // NULL, which HasEnded treats as ended.
    if (!m_bThreadsStarted)
        return FALSE;
    if (!HasEnded(m_pImageBuildThread) || !HasEnded(m_pScanReadThread))
        return TRUE;
    delete m_pImageBuildThread;
    delete m_pScanReadThread;
    m_pImageBuildThread = NULL;
    m_pScanReadThread = NULL;
    return FALSE;
}

void CScanner::WaitReaderThreads()
{
    // The reader is waited on first, then the builder, which returns once it takes a CMessageEnd
    // from m_RawData. The IsReaderBusy call at the end frees both thread objects.
    m_Images.SetDepthLimit(0);
    for (CWinThread* t : {m_pScanReadThread, m_pImageBuildThread})
        if (t)
            WaitForSingleObject(t->m_hThread, INFINITE);
    IsReaderBusy();
}

UINT CScanner::ScanReadThread(LPVOID scanner)
{
    return static_cast<CScanner*>(scanner)->ScanReadProc();
}

UINT CScanner::ImageBuildThread(LPVOID scanner)
{
    return static_cast<CScanner*>(scanner)->ImageBuildProc();
}

BOOL CScanner::BeginScan(CMessageQueue&)
{
    return TRUE;
}

int CScanner::BeginScanPage(CMessageQueue& out)
{
    for (;;)
    {
        // Before the start request, operator messages go to OnScanMessage. Long settings are
        // applied here and also forwarded, so the builder's copy of the settings changes too.
        // Other types pass straight on. A NULL message or an end request returns 0: no page.
        CMessage* msg = m_CommandList.GetUnlessStopped(bStop);
        if (!msg)
            return 0;
        const int type = msg->GetType();
        if (type == MSGTYPE_START)
        {
            delete msg;
            break;
        }
        switch (type)
        {
        case MSGTYPE_ERROR:
            // ScanReadProc catches this error and forwards it to the builder, followed by an end
            // message.
            throw ErrorOf(msg);
        case MSGTYPE_END:
            delete msg;
            return 0;
        case MSGTYPE_OPERATOR:
            OnScanMessage(dynamic_cast<CMessageAny*>(msg));
            delete msg;
            break;
        case MSGTYPE_LONG:
            ApplyMessage(msg);
            out.Put(msg);
            break;
        default:
            out.Put(msg);
            break;
        }
    }
    // A stop that came with the start: no scan was set up, so there is no page to read.
    if (IsStopFlagSet())
        return 0;

    // Modes 253 and 509 to 511 also load adjust data and report wSP1 under code 12. Modes 254 and
    // 255 call Scan without that step. Any other mode, for example 1, uses StartScan.
    DefineScanMode();
    SetWindow(0, this);
    SetWindow(1, this);
    if (nScanMode == 253 || (nScanMode >= 509 && nScanMode <= 511))
    {
        SetAdjustData(this);
        Scan(bDuplex, nScanMode);
        out.Put(new CMessageLong(12, wSP1));
    }
    else if (nScanMode == 254 || nScanMode == 255)
        Scan(bDuplex, nScanMode);
    else
        StartScan();

    // Each pair is a code and a value sent as a CMessageLong. The builder drops codes 8 and 10 and
    // announces them again from the first built image.
    const int formats[][2] = {
        {11, nScanMode},      {2, wXResolution}, {3, wYResolution},
        {4, nPixelsPerLine},  {5, nLines},       {8, wBitsPerSample},
        {9, wChannels},       {10, GetBytesPerLine(nPixelsPerLine)},
        {53, GetFlagMode()},
    };
    for (const auto& f : formats)
        out.Put(new CMessageLong(f[0], f[1]));
    return 1;
}

int CScanner::EndScanPage(CMessageQueue& out)
{
    try
    {
        CByteArray status;
        // A failed status read is dropped here, so the page end still reaches the builder.
        ReadScanStatusBlock(status);
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr drop(e);
    }
    out.Put(new CMessagePageEnd);
    // After the page end, only a next-page request returns 1, which lets ScanReadProc read another
    // page. Other types are discarded here, where before the start they were forwarded. A NULL
    // message or an end request returns 0.
    while (CMessage* msg = m_CommandList.GetUnlessStopped(bStop))
    {
        switch (msg->GetType())
        {
        case MSGTYPE_NEXTPAGE:
            delete msg;
            return 1;
        case MSGTYPE_OPERATOR:
            OnScanMessage(dynamic_cast<CMessageAny*>(msg));
            delete msg;
            break;
        case MSGTYPE_END:
            delete msg;
            return 0;
        case MSGTYPE_ERROR:
            throw ErrorOf(msg);
        default:
            delete msg;
            break;
        }
    }
    return 0;
}

int CScanner::EndScan(CMessageQueue& out)
{
    // This end message is what makes ImageBuildProc return.
    out.Put(new CMessageEnd);
    return 0;
}

UINT CScanner::ScanReadProc()
{
    CMessageQueue& out = m_RawData;
    try
    {
        BeginScan(out);
        while (BeginScanPage(out))
        {
            // The inner loop ends only when m_bEndOfData turns nonzero during ReadImageBlock. The
            // flag is cleared before and after each page, so the next page starts from zero.
            m_bEndOfData = 0;
            while (!m_bEndOfData)
                out.Put(ReadImageBlock());
            m_bEndOfData = 0;
            if (!EndScanPage(out))
                break;
        }
        EndScan(out);
    }
    catch (CCmdError* e)
    {
        // A command error travels to the builder as a message, and the end after it still stops
        // the builder. Other exception types are not caught here.
        out.Put(e);
        out.Put(new CMessageEnd);
    }
    return 0;
}

UINT CScanner::ImageBuildProc()
{
    CMessageQueue& in = m_RawData;
    CMessageQueue& out = m_Images;
    // A private copy of the settings, changed by each long message that passes. announced tells
    // whether codes 8 and 10 have been sent for the current format.
    CSetting settings(m_BuildSettings);
    CScanLineBuilder builder(m_nBuildSubType);
    BOOL announced = FALSE;
    for (;;)
    {
        CMessage* msg = in.Get(TRUE);
        switch (msg->GetType())
        {
        case MSGTYPE_DATA:
        {
            CMsgBuffer* raw = dynamic_cast<CMsgBuffer*>(msg);
            if (!raw)
            {
                delete msg;
                break;
            }
            std::unique_ptr<CMsgBuffer, RawBlockReturn> block(raw, RawBlockReturn{&m_RawBlocks});
            try
            {
                std::unique_ptr<CMessageImage> image(
                    builder.Build(settings, block->GetData(), size_t(block->GetSize())));
                // Build may return NULL for a block. Nothing is sent then, and the block still
                // returns to the pool.
                if (!image)
                    break;
                // Bits per sample and bytes per line are reported from the built image rather than
                // from the reader's values.
                if (!announced)
                {
                    out.Put(new CMessageLong(8, image->GetBitsPerSample()));
                    out.Put(new CMessageLong(10, image->GetBytesPerLine()));
                    announced = TRUE;
                }
                out.Put(image.release());
            }
            catch (CCmdError* e)
            {
                // The block is dropped; the consumer learns why.
                out.Put(e);
            }
            break;
        }
        case MSGTYPE_LONG:
        {
            const int code = static_cast<CMessageAny*>(msg)->GetCode();
            settings.ApplyMessage(msg);
            // The reader's codes 8 and 10 are applied to the copy but not forwarded. Clearing
            // announced makes the next image send its own values.
            if (code == 8 || code == 10)
            {
                delete msg;
                announced = FALSE;
            }
            else
                out.Put(msg);
            break;
        }
        case MSGTYPE_PAGEEND:
            if (const size_t left = builder.GetLeftoverSize())
            {
                // A cut line must not shift every line of the next page: report it and drop it.
                CString text;
                text.Format("pData->GetSize() = %d", int(left));
                LogPrintf("%s\n", (LPCSTR)text);
                if (SCAN_MESSAGE_PROC show = GetScanMessageProc())
                    show(text, "");
                builder.DropLeftover();
            }
            out.Put(msg);
            break;
        // The end is forwarded before returning, so the consumer of m_Images sees the stream
        // close.
        case MSGTYPE_END:
            out.Put(msg);
            return 0;
        default:
            out.Put(msg);
            break;
        }
    }
}
