/*
 * Drives SCSI commands through the ASPI library, which is loaded at run time. LoadAspi resolves
 * the entry points and the adapter count. OpenDevice then walks adapter and target numbers with
 * TEST UNIT READY and INQUIRY until MatchInquiry accepts one, and leaves m_nAdapter and m_nTarget
 * on that device for Read, Write and ExecuteNoData. Every command passes through ExecScsiCmd,
 * which serialises the send with the m_lBusy flag and waits on an event made for that command.
 * FreeAspi puts all state back to unloaded, so a new walk can follow a failed one.
 */
#include "CScsi.h"

#include <cstring>
#include <memory>

#include "CCmdError.h"

namespace
{
// Goes through void(*)() to turn a GetProcAddress result into a typed entry point; a missing
// export stays null.
template <class F> F ProcAs(FARPROC p)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

struct EventHandle
{
    HANDLE h;
    ~EventHandle() { CloseHandle(h); }
};

struct BusyLock
{
    CScsi& scsi;
    explicit BusyLock(CScsi& s) : scsi(s) { scsi.Lock(); }
    ~BusyLock() { scsi.Unlock(); }
};

const BYTE kTestUnitReady[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const BYTE kInquiry[6] = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00};
} // namespace

CScsi::CScsi() = default;

CScsi::~CScsi()
{
    FreeAspi();
}

BOOL CScsi::LoadAspi()
{
    // A walk that failed before leaves the library loaded; do not lose that handle.
    FreeAspi();
    m_hAspi = LoadLibraryA("WNASPI32");
    if (!m_hAspi)
        return FALSE;
    m_pfnSendASPI32Command = ProcAs<PFN_SendASPI32Command>(::GetProcAddress(m_hAspi, "SendASPI32Command"));
    m_pfnGetASPI32SupportInfo =
        ProcAs<PFN_GetASPI32SupportInfo>(::GetProcAddress(m_hAspi, "GetASPI32SupportInfo"));
    m_pfnGetASPI32Buffer = ProcAs<PFN_GetASPI32Buffer>(::GetProcAddress(m_hAspi, "GetASPI32Buffer"));
    m_pfnFreeASPI32Buffer = ProcAs<PFN_FreeASPI32Buffer>(::GetProcAddress(m_hAspi, "FreeASPI32Buffer"));
    m_pfnTranslateASPI32Address =
        ProcAs<PFN_TranslateASPI32Address>(::GetProcAddress(m_hAspi, "TranslateASPI32Address"));
    if (!m_pfnGetASPI32SupportInfo)
        return FALSE;
    DWORD info = m_pfnGetASPI32SupportInfo();
    // Bits 8 to 15 of the support word hold the status and bits 0 to 7 the adapter count; with any
    // other status m_nAdapters keeps the 0 that FreeAspi set.
    if (((info >> 8) & 0xFF) != SS_COMP)
        return FALSE;
    m_nAdapters = int(info & 0xFF);
    return TRUE;
}

void CScsi::FreeAspi()
{
    if (m_hAspi)
        FreeLibrary(m_hAspi);
    m_hAspi = NULL;
    m_nAdapters = 0;
    m_nTarget = -1;
    m_nAdapter = -1;
    m_pfnSendASPI32Command = NULL;
    m_pfnGetASPI32SupportInfo = NULL;
    m_pfnGetASPI32Buffer = NULL;
    m_pfnFreeASPI32Buffer = NULL;
    m_pfnTranslateASPI32Address = NULL;
}

void CScsi::ResetTargetScan()
{
    m_nAdapter = 0;
    m_nTarget = 0;
}

BOOL CScsi::NextTarget()
{
    // Targets 0 to LAST_ID are tried on each adapter before the adapter number moves on, so at
    // most 49 pairs are tried; after adapter LAST_ID, target LAST_ID, both numbers drop to -1 and
    // the walk ends.
    if (++m_nTarget <= LAST_ID)
        return TRUE;
    m_nTarget = 0;
    if (++m_nAdapter <= LAST_ID)
        return TRUE;
    m_nAdapter = -1;
    m_nTarget = -1;
    return FALSE;
}

void CScsi::Lock()
{
    // Spins until it flips the flag from 0 to 1; each failed try waits 10 ms on a fresh event that
    // is never signalled, or sleeps when no event can be made.
    while (InterlockedExchange(&m_lBusy, 1) != 0)
    {
        HANDLE pause = CreateEventA(NULL, TRUE, FALSE, NULL);
        if (pause)
        {
            WaitForSingleObject(pause, 10);
            CloseHandle(pause);
        }
        else
            Sleep(10);
    }
}

void CScsi::Unlock()
{
    InterlockedExchange(&m_lBusy, 0);
}

int CScsi::ExecScsiCmd(int adapter, int target, const BYTE* cdb, int cdbLength, BYTE direction, void* data,
                       int dataLength)
{
    EventHandle done{CreateEventA(NULL, TRUE, FALSE, NULL)};
    SRB_ExecSCSICmd srb;
    std::memset(&srb, 0, sizeof srb);
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_HaId = BYTE(adapter);
    // Keeps only the direction bits of the caller's value and always adds event notification,
    // because completion is awaited on done.
    srb.SRB_Flags = BYTE((direction & (SRB_DIR_IN | SRB_DIR_OUT)) | SRB_EVENT_NOTIFY);
    srb.SRB_Target = BYTE(target);
    srb.SRB_BufLen = DWORD(dataLength < 0 ? 0 : dataLength);
    srb.SRB_BufPointer32 = DWORD(reinterpret_cast<uintptr_t>(data));
    srb.SRB_BufPointer = static_cast<BYTE*>(data);
    srb.SRB_SenseLen = ASPI_SENSE_LEN;
    // Clamps the command length to 0..16, the size copied into CDBByte; a length of 20 sends only
    // the first 16 bytes.
    int length = cdbLength < 0 ? 0 : cdbLength > 16 ? 16 : cdbLength;
    srb.SRB_CDBLen = BYTE(length);
    std::memcpy(srb.CDBByte, cdb, size_t(length));
    srb.SRB_PostProc = DWORD(reinterpret_cast<uintptr_t>(done.h));
    // Without an event to wait on the block is not sent, and fails as every unsent block does.
    if (!done.h)
        throw new CCmdError(reinterpret_cast<const BYTE*>(&srb));
    {
        BusyLock lock(*this);
        // A send that does not return SS_PENDING has already finished, so the wait is skipped;
        // with no entry point loaded nothing is sent and the status stays as memset left it.
        if (m_pfnSendASPI32Command && m_pfnSendASPI32Command(&srb) == SS_PENDING)
            WaitForSingleObject(done.h, INFINITE);
    }
    // On success, returns the target number times 256 plus 1: target 3 gives 3 * 256 + 1 = 769.
    if (srb.SRB_Status == SS_COMP && srb.SRB_HaStat == HASTAT_OK)
        return target * 256 + 1;
    // An oversized buffer is reported with the requested length; any other failure carries the
    // whole request block.
    if (srb.SRB_Status == SS_BUFFER_TO_BIG)
        throw NewTransferLimitError(srb.SRB_BufLen);
    throw new CCmdError(reinterpret_cast<const BYTE*>(&srb));
}

BOOL CScsi::MatchInquiry(const BYTE* inquiry)
{
    // Walks the configured device names up to the first null or empty one and compares only those
    // that start with ASPI\. The text after that prefix must equal the INQUIRY bytes from offset 8
    // for its own length: ASPI\AB compares bytes 8 and 9. A match stores the text without the
    // prefix as the device name.
    for (int i = 0;; ++i)
    {
        const char* name = GetDeviceName(i);
        if (!name || !*name)
            return FALSE;
        if (std::strncmp(name, "ASPI\\", 5) != 0)
            continue;
        const char* text = name + 5;
        size_t n = std::strlen(text);
        if (n <= MAX_NAME_MATCH && std::memcmp(inquiry + 8, text, n) == 0)
        {
            SetDeviceName(text);
            return TRUE;
        }
    }
}

BOOL CScsi::OpenDevice()
{
    if (!LoadAspi())
        return FALSE;
    ResetTargetScan();
    do
    {
        try
        {
            // Its failure is dropped; only the INQUIRY below decides whether this target is the
            // device.
            ExecScsiCmd(m_nAdapter, m_nTarget, kTestUnitReady, 6, SRB_DIR_IN, NULL, 0);
        }
        catch (CCmdError* e)
        {
            delete e;
        }
        try
        {
            BYTE inquiry[36] = {};
            ExecScsiCmd(m_nAdapter, m_nTarget, kInquiry, 6, SRB_DIR_IN, inquiry, sizeof inquiry);
            if (MatchInquiry(inquiry))
            {
                // The walk stops here with m_nAdapter and m_nTarget still naming the matched
                // device.
                ReadTransferLimit();
                return TRUE;
            }
        }
        catch (CCmdError* e)
        {
            delete e;
        }
    } while (NextTarget());
    return FALSE;
}

void CScsi::CloseDevice()
{
    FreeAspi();
}

int CScsi::Read(CCDB& cdb, void* data, int size)
{
    return ExecScsiCmd(m_nAdapter, m_nTarget, cdb.GetData(), int(cdb.GetSize()), SRB_DIR_IN, data, size);
}

int CScsi::Write(CCDB& cdb, const void* data, int size)
{
    return ExecScsiCmd(m_nAdapter, m_nTarget, cdb.GetData(), int(cdb.GetSize()), SRB_DIR_OUT,
                       const_cast<void*>(data), size);
}

int CScsi::ExecuteNoData(CCDB& cdb)
{
    return ExecScsiCmd(m_nAdapter, m_nTarget, cdb.GetData(), int(cdb.GetSize()), SRB_DIR_IN, NULL, 0);
}

void CScsi::Reconnect()
{
    // Only asks the adapters to rescan; the adapter and target found by OpenDevice are kept.
    Rescan();
}

void CScsi::Rescan()
{
    // Goes over the adapter count from LoadAspi; only adapters that answer their inquiry with
    // SS_COMP get a bus rescan, and the send results are not checked.
    if (!m_hAspi || m_nAdapters == 0 || !m_pfnSendASPI32Command)
        return;
    for (int ha = 0; ha < m_nAdapters; ++ha)
    {
        SRB_HAInquiry inquiry;
        std::memset(&inquiry, 0, sizeof inquiry);
        inquiry.SRB_Cmd = SC_HA_INQUIRY;
        inquiry.SRB_HaId = BYTE(ha);
        m_pfnSendASPI32Command(&inquiry);
        if (inquiry.SRB_Status != SS_COMP)
            continue;
        SRB_RescanPort rescan;
        std::memset(&rescan, 0, sizeof rescan);
        rescan.SRB_Cmd = SC_RESCAN_SCSI_BUS;
        rescan.SRB_HaId = BYTE(ha);
        m_pfnSendASPI32Command(&rescan);
    }
}

void CScsi::ReadTransferLimit()
{
    SRB_HAInquiry inquiry;
    std::memset(&inquiry, 0, sizeof inquiry);
    inquiry.SRB_Cmd = SC_HA_INQUIRY;
    inquiry.SRB_HaId = BYTE(m_nAdapter);
    DWORD limit = 0;
    // A failed inquiry leaves the limit at 0; memcpy reads the DWORD from the byte array without
    // needing alignment.
    if (m_pfnSendASPI32Command && m_pfnSendASPI32Command(&inquiry) == SS_COMP)
        std::memcpy(&limit, inquiry.HA_Unique + HA_UNIQUE_MAX_TRANSFER, sizeof limit);
    CString node;
    node.Format("ASPI host adapter %d, target %d", m_nAdapter, m_nTarget);
    SetTransferLimit(limit, node);
}

DWORD CScsi::SendAspiCommand(void* srb)
{
    if (!m_pfnSendASPI32Command)
        return 1;
    return m_pfnSendASPI32Command(srb);
}

DWORD CScsi::SetTimeout(DWORD seconds)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    BOOL nt = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    SRB_GetSetTimeouts srb;
    std::memset(&srb, 0, sizeof srb);
    srb.SRB_Cmd = SC_GETSET_TIMEOUTS;
    srb.SRB_HaId = BYTE(m_nAdapter);
    srb.SRB_Flags = SRB_DIR_OUT;
    srb.SRB_Target = BYTE(m_nTarget);
    // Off the NT platform the seconds are doubled: 30 becomes 60.
    srb.SRB_Timeout = nt ? seconds : seconds * 2;
    return SendAspiCommand(&srb);
}
