// The "WNASPI32" stand-in: host adapters and targets from providers, request blocks as ASPI answers them.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "AspiTargetPort.h"
#include "Wnaspi32.h"

namespace
{
// Through void (*)() so that the cast to the generic export type is a plain one.
template <class F> FARPROC AsProc(F* f)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

std::mutex g_lock;
std::map<std::pair<int, int>, std::shared_ptr<AspiTargetPort>>& Targets()
{
    // Never destroyed: a provider may still leave the buses while the process exits.
    static auto* targets = new std::map<std::pair<int, int>, std::shared_ptr<AspiTargetPort>>;
    return *targets;
}
// g_minimumAdapters and the three maps are used only under g_lock; the in-flight counters are
// atomics so Exec can update them outside it.
int g_minimumAdapters = 0;
std::map<int, bool> g_failInquiry;
std::map<int, int> g_rescans;
std::map<std::pair<int, int>, DWORD> g_timeouts;
std::atomic<int> g_inFlight{0};
std::atomic<int> g_maxInFlight{0};

// Plain arrays, set up before any static object runs: providers add their hooks from theirs.
constexpr int kMaxStartupHooks = 4;
void (*g_startupHooks[kMaxStartupHooks])() = {};
int g_startupHookCount = 0;
std::once_flag g_startupOnce;

// The hooks run once, on the first GetASPI32SupportInfo; a hook added after that call never runs.
void RunStartupHook()
{
    std::call_once(g_startupOnce,
                   []
                   {
                       for (int i = 0; i < g_startupHookCount; ++i)
                           g_startupHooks[i]();
                   });
}

// The caller holds g_lock. The count reaches one past the highest adapter with a target, is raised
// to the minimum and capped at 7: minimum 1 with targets on adapters 0 and 2 gives 3.
int AdapterCountLocked()
{
    int n = g_minimumAdapters;
    for (auto& [key, port] : Targets())
        n = std::max(n, key.first + 1);
    return std::min(n, ASPI_MAX_TARGETS);
}

// Fills 16 bytes with spaces and copies at most 16 characters, with no terminating NUL.
void CopyPadded(BYTE* dst, const char* text)
{
    std::memset(dst, ' ', 16);
    std::memcpy(dst, text, std::min<size_t>(std::strlen(text), 16));
}

BYTE Exec(SRB_ExecSCSICmd& srb)
{
    std::shared_ptr<AspiTargetPort> port;
    {
        // The port is copied out under the lock and run outside it, so other requests proceed
        // while a command runs, and removing the target meanwhile does not destroy the port in
        // use.
        std::lock_guard<std::mutex> lock(g_lock);
        if (srb.SRB_HaId >= AdapterCountLocked())
            return SS_INVALID_HA;
        auto it = Targets().find({srb.SRB_HaId, srb.SRB_Target});
        // Any LUN other than 0, or an empty place, leaves port empty and ends as a selection
        // time-out.
        if (it != Targets().end() && srb.SRB_Lun == 0)
            port = it->second;
    }
    // Checked after the adapter: a bad adapter is reported before a missing buffer.
    if (srb.SRB_BufLen && !srb.SRB_BufPointer)
        return SS_INVALID_SRB;
    // Every path below passes the decrement at the end, so the count stays balanced; the loop
    // raises the maximum only while now exceeds it, and a failed exchange reloads seen.
    int now = ++g_inFlight;
    for (int seen = g_maxInFlight; now > seen && !g_maxInFlight.compare_exchange_weak(seen, now);)
        ;
    BYTE status;
    AspiTargetPort::Status st = AspiTargetPort::Status::Gone;
    DWORD moved = 0;
    if (port)
    {
        BYTE dir = srb.SRB_Flags & (SRB_DIR_IN | SRB_DIR_OUT);
        // Both lengths are capped to the block's 16-byte arrays before they are handed to the
        // port.
        DWORD senseLength = std::min<DWORD>(srb.SRB_SenseLen, sizeof srb.SenseArea);
        st = port->Execute(srb.CDBByte, std::min<int>(srb.SRB_CDBLen, 16), dir, srb.SRB_BufPointer,
                           srb.SRB_BufLen, &moved, srb.SenseArea, senseLength);
    }
    switch (st)
    {
    case AspiTargetPort::Status::Good:
        status = SS_COMP;
        break;
    case AspiTargetPort::Status::Check:
        srb.SRB_TargStat = STATUS_CHKCOND;
        status = SS_ERR;
        break;
    case AspiTargetPort::Status::Busy:
        srb.SRB_TargStat = STATUS_BUSY;
        status = SS_ERR;
        break;
    case AspiTargetPort::Status::TimedOut:
        srb.SRB_HaStat = HASTAT_COMMAND_TIMEOUT;
        status = SS_ERR;
        break;
    case AspiTargetPort::Status::TooLong:
        status = SS_BUFFER_TO_BIG;
        break;
    // Gone and the case without a port both report a host selection time-out.
    default:
        srb.SRB_HaStat = HASTAT_SEL_TO;
        status = SS_ERR;
        break;
    }
    --g_inFlight;
    return status;
}

BYTE Run(BYTE* block)
{
    // The first byte of every request block is its command code, which decides how the rest of the
    // block is read.
    switch (block[0])
    {
    case SC_EXEC_SCSI_CMD:
        return Exec(*reinterpret_cast<SRB_ExecSCSICmd*>(block));
    case SC_HA_INQUIRY:
    {
        auto& srb = *reinterpret_cast<SRB_HAInquiry*>(block);
        std::vector<std::shared_ptr<AspiTargetPort>> targets;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            int count = AdapterCountLocked();
            if (srb.SRB_HaId >= count || g_failInquiry[srb.SRB_HaId])
                return SS_INVALID_HA;
            srb.HA_Count = BYTE(count);
            srb.HA_SCSI_ID = 7;
            CopyPadded(srb.HA_ManagerId, "SXH480 ASPI");
            CopyPadded(srb.HA_Identifier, "SIMULATED BUS");
            for (auto& [key, port] : Targets())
                if (key.first == srb.SRB_HaId)
                    targets.push_back(port);
        }
        // Outside the lock: a target may have to open its node to know.
        DWORD limit = 0;
        // The smallest nonzero limit wins: limits 0, 65536 and 32768 give 32768; 0 stays when no
        // target reports one.
        for (auto& t : targets)
            if (DWORD l = t->TransferLimit(); l && (!limit || l < limit))
                limit = l;
        // memcpy because byte 4 of HA_Unique need not be aligned for a DWORD.
        std::memcpy(srb.HA_Unique + HA_UNIQUE_MAX_TRANSFER, &limit, sizeof limit);
        return SS_COMP;
    }
    case SC_RESCAN_SCSI_BUS:
    {
        auto& srb = *reinterpret_cast<SRB_RescanPort*>(block);
        std::lock_guard<std::mutex> lock(g_lock);
        if (srb.SRB_HaId >= AdapterCountLocked())
            return SS_INVALID_HA;
        // A rescan only counts; the target list does not change.
        ++g_rescans[srb.SRB_HaId];
        return SS_COMP;
    }
    case SC_GETSET_TIMEOUTS:
    {
        auto& srb = *reinterpret_cast<SRB_GetSetTimeouts*>(block);
        std::lock_guard<std::mutex> lock(g_lock);
        if (srb.SRB_HaId >= AdapterCountLocked())
            return SS_INVALID_HA;
        // operator[] creates a 0 entry, so reading an unset time-out answers 0; a new time-out
        // reaches a target only if a port is placed there now.
        DWORD& t = g_timeouts[{srb.SRB_HaId, srb.SRB_Target}];
        if (srb.SRB_Flags & SRB_DIR_OUT)
        {
            t = srb.SRB_Timeout;
            auto it = Targets().find({srb.SRB_HaId, srb.SRB_Target});
            if (it != Targets().end())
                it->second->SetTimeout(t);
        }
        else
            srb.SRB_Timeout = t;
        return SS_COMP;
    }
    default:
        return SS_INVALID_CMD;
    }
}

DWORD SendASPI32Command(LPVOID lpSRB)
{
    if (!lpSRB)
        return SS_INVALID_SRB;
    BYTE* block = static_cast<BYTE*>(lpSRB);
    // The status byte reads pending while the request runs, then holds the final status.
    block[1] = SS_PENDING;
    BYTE status = Run(block);
    block[1] = status;
    if (block[0] == SC_EXEC_SCSI_CMD)
    {
        auto& srb = *reinterpret_cast<SRB_ExecSCSICmd*>(block);
        if (srb.SRB_Flags & SRB_EVENT_NOTIFY)
        {
            // The handle comes from the 32-bit SRB_PostProc field; the event is set whatever the
            // status, and the caller reads the result from SRB_Status.
            SetEvent(reinterpret_cast<HANDLE>(uintptr_t(srb.SRB_PostProc)));
            return SS_PENDING;
        }
    }
    return status;
}

DWORD GetASPI32SupportInfo()
{
    RunStartupHook();
    std::lock_guard<std::mutex> lock(g_lock);
    int count = AdapterCountLocked();
    // Two adapters give 0x0102; none gives SS_NO_ADAPTERS in bits 8-15 and a count of 0.
    return count ? (DWORD(SS_COMP) << 8 | DWORD(count)) : DWORD(SS_NO_ADAPTERS) << 8;
}

BOOL GetASPI32Buffer(PASPI32BUFF ab)
{
    if (!ab || !ab->AB_BufLen)
        return FALSE;
    // The buffer is zeroed whatever AB_ZeroFill says; a failed allocation returns FALSE with a
    // null pointer.
    ab->AB_BufPointer = new (std::nothrow) BYTE[ab->AB_BufLen]();
    return ab->AB_BufPointer != nullptr;
}

BOOL FreeASPI32Buffer(PASPI32BUFF ab)
{
    if (!ab || !ab->AB_BufPointer)
        return FALSE;
    // delete[] pairs with the new[] of GetASPI32Buffer, so only buffers from there may be freed
    // here.
    delete[] ab->AB_BufPointer;
    ab->AB_BufPointer = nullptr;
    return TRUE;
}

BOOL TranslateASPI32Address(PDWORD, PDWORD)
{
    return FALSE;
}

void TellTargetsUnloaded()
{
    // Ports are copied under the lock and told outside it, so Unloaded may call AspiRemoveTarget
    // without locking the non-recursive mutex twice.
    std::vector<std::shared_ptr<AspiTargetPort>> targets;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (auto& [key, port] : Targets())
            targets.push_back(port);
    }
    for (auto& t : targets)
        t->Unloaded();
}
} // namespace

void AspiAddTarget(int adapter, int target, std::shared_ptr<AspiTargetPort> port)
{
    if (adapter < 0 || adapter >= ASPI_MAX_TARGETS || target < 0 || target >= ASPI_MAX_TARGETS || !port)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    Targets()[{adapter, target}] = std::move(port);
}

void AspiRemoveTarget(const std::shared_ptr<AspiTargetPort>& port)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Removes every place that holds this same port object; erase returns the next node, so the
    // walk continues.
    for (auto it = Targets().begin(); it != Targets().end();)
        it = it->second == port ? Targets().erase(it) : std::next(it);
}

void AspiSetMinimumAdapters(int count)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_minimumAdapters = std::clamp(count, 0, ASPI_MAX_TARGETS);
}

void AspiRegisterModule()
{
    const SxhModuleExport exports[] = {{"SendASPI32Command", AsProc(&SendASPI32Command)},
                                       {"GetASPI32SupportInfo", AsProc(&GetASPI32SupportInfo)},
                                       {"GetASPI32Buffer", AsProc(&GetASPI32Buffer)},
                                       {"FreeASPI32Buffer", AsProc(&FreeASPI32Buffer)},
                                       {"TranslateASPI32Address", AsProc(&TranslateASPI32Address)}};
    SxhRegisterModule("WNASPI32", exports, 5);
    SxhSetModuleUnloadHook("WNASPI32", &TellTargetsUnloaded);
}

void AspiAddStartupHook(void (*hook)())
{
    // Takes no lock, unlike the other setters; a null hook, or one past the fourth, is dropped
    // silently.
    if (hook && g_startupHookCount < kMaxStartupHooks)
        g_startupHooks[g_startupHookCount++] = hook;
}

void AspiFailAdapterInquiryForTest(int adapter, bool fail)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_failInquiry[adapter] = fail;
}

int AspiRescanCountForTest(int adapter)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Reading an adapter never rescanned adds a 0 entry and returns 0.
    return g_rescans[adapter];
}

int AspiMaxConcurrentForTest()
{
    return g_maxInFlight;
}

DWORD AspiTimeoutForTest(int adapter, int target)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_timeouts[{adapter, target}];
}

void AspiResetTestCountersForTest()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_failInquiry.clear();
    g_rescans.clear();
    g_timeouts.clear();
    // Leaves the targets, the minimum adapter count and the current in-flight count as they are.
    g_maxInFlight = 0;
}
