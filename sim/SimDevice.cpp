/*
 * Runs each command of one simulated unit under a recursive lock. Execute records the command and
 * turns it away when another process holds the unit or the unit is off the bus; otherwise Dispatch
 * runs the process-wide command filter, the one-shot faults, the length and boot checks and then
 * the registry's handler, in that order. LeaveBus, a watcher thread and bus listeners called
 * outside the device lock handle leaving and returning. The state lives in a SimStore, loaded when
 * the state-file lock is taken and saved at most every half second of real time, or at once on
 * Flush, Release, LeaveBus and destruction.
 */
#include "SimDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "SimClock.h"
#include "SimRegistry.h"
#include "WinFile.h"

namespace
{
// Process-wide and shared by every SimDevice; atomic so that a hook or filter set on one thread is
// seen by commands running on another.
std::atomic<SimDevice::RestartHook> g_restartHook{nullptr};
std::atomic<SimDevice::CommandFilter> g_commandFilter{nullptr};

// A flash load writes a thousand pieces; saving the whole state after each would be quadratic.
constexpr ULONGLONG kSaveIntervalMs = 500;

// Real time from the steady clock rather than the device's replaceable platform clock, so save
// throttling does not follow a test's clock.
ULONGLONG RealMs()
{
    using namespace std::chrono;
    return ULONGLONG(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

SimDevice::SimDevice(std::string stateFile) : m_statePath(std::move(stateFile)), m_clock(&SimPlatformNow)
{
    // Without a path nothing is locked or loaded. The state is loaded even when TryLock fails;
    // Acquire loads it again once the lock is won.
    if (!m_statePath.empty())
    {
        m_hold.TryLock(m_statePath);
        LoadState();
    }
}

SimDevice::~SimDevice()
{
    // The watcher is stopped before anything else so it cannot touch the device during teardown,
    // and the forced save writes any change the throttle held back.
    StopWatcher();
    SaveIfDue(true);
}

SimResult SimDevice::Execute(const BYTE* cdb, int cdbLength, SimDir dir, BYTE* data, DWORD length)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SimRecord rec;
    // A negative cdbLength is recorded as an empty block.
    rec.cdb.assign(cdb, cdb + std::max(cdbLength, 0));
    rec.dir = dir;
    // The length is 0 when no buffer is given, and data out is kept only up to kRecordedDataOut
    // bytes, so a 70000-byte write records 65536.
    rec.length = data ? length : 0;
    if (dir == SimDir::Out && data)
        rec.dataOut.assign(data, data + std::min<size_t>(length, kRecordedDataOut));

    SimResult result;
    // Every command is recorded, even one turned away: Busy when another process holds the state
    // file, Absent when the unit is off the bus or its state file is damaged.
    if (!Acquire())
        result.status = SimStatus::Busy;
    else if (!m_present || !m_damage.empty())
        result.status = SimStatus::Absent;
    else
    {
        SimCommand cmd(*this, cdb, cdbLength, dir, data, length);
        try
        {
            Dispatch(cmd);
        }
        catch (const SimCheck& check)
        {
            m_pending = check.sense;
            rec.sense = check.sense;
            result.status = SimStatus::Check;
        }
        catch (const SimGone&)
        {
            result.status = SimStatus::Absent;
        }
        // Moved is read after a check too, so a command that returned part of its data before
        // failing reports those bytes.
        result.moved = cmd.Moved();
    }
    rec.status = result.status;
    rec.moved = result.moved;
    // The records form a ring of kRecordCount entries: the 257th command drops the oldest.
    m_records.push_back(std::move(rec));
    if (m_records.size() > kRecordCount)
        m_records.pop_front();
    // A throttled save, so a long series of writes saves about once per 500 ms rather than after
    // each command.
    SaveIfDue(false);
    return result;
}

void SimDevice::Dispatch(SimCommand& cmd)
{
    // REQUEST SENSE (0x03) must keep the pending sense it is about to take, so under strictSense
    // only the other commands clear it.
    const bool requestSense = cmd.Opcode() == 0x03;
    if (m_options.strictSense && !requestSense)
        m_pending.reset();
    // The filter runs before the one-shot faults, so a rule that fires in the filter takes
    // precedence over FailNext.
    if (CommandFilter filter = g_commandFilter.load())
        filter(cmd);
    // The first one-shot fault matching the opcode, and byte 2 unless byte2 is -1, ends the
    // command with its sense. Its count drops by one and it is removed at zero, so a count of 2
    // fails two matching commands.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
    {
        if (it->opcode != cmd.Opcode() || (it->byte2 >= 0 && it->byte2 != cmd.Cdb(2)))
            continue;
        SimSense sense = it->sense;
        if (--it->remaining <= 0)
            m_faults.erase(it);
        SimCommand::Fail(sense);
    }
    // Data out must carry exactly the length the block declares, unless lenientDataOut is set.
    if (cmd.Direction() == SimDir::Out && !m_options.lenientDataOut &&
        cmd.BufferLength() != cmd.TransferLength())
        SimCommand::Fail(5, 0x1A00);
    SimEntry entry = SimRegistry::Global().Find(cmd);
    BYTE code = 0;
    // The table the opcode belongs to chooses the sense for a command with no handler: 0x2000 for
    // SimTable::Opcode, 0x2400 for any other table.
    SimTable table = SimRegistry::TableOf(cmd.Opcode(), code, cmd.Cdb(2));
    if (!entry.handler)
        SimCommand::Fail(5, table == SimTable::Opcode ? 0x2000 : 0x2400);
    // In boot mode only handlers flagged SIM_IN_BOOT run, unless tolerantBoot lets every handler
    // run.
    if (InBootMode() && !(entry.flags & SIM_IN_BOOT) && !m_options.tolerantBoot)
        SimCommand::Fail(5, 0x2000);
    entry.handler(cmd);
}

void SimDevice::FailNext(BYTE opcode, int count, const SimSense& sense, int byte2)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A count of zero or less adds nothing.
    if (count > 0)
        m_faults.push_back(Fault{opcode, byte2, count, sense});
}

void SimDevice::ClearFaults()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_faults.clear();
}

void SimDevice::LeaveBus(DWORD backAfterMs)
{
    // Any earlier watcher is stopped first, so at most one runs and an old return time cannot
    // bring the unit back.
    StopWatcher();
    bool was;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        was = m_present;
        m_present = false;
        m_pending.reset();
        // A return time of 0 means no return; otherwise it is a platform-clock time, e.g. Now()
        // 5000 with backAfterMs 300 gives 5300.
        m_returnAt = backAfterMs == INFINITE ? 0 : Now() + backAfterMs;
        // The restart hook and the forced save run under the lock, so no command sees a
        // half-restarted unit.
        if (RestartHook hook = g_restartHook.load())
            hook(*this);
        SaveIfDue(true);
    }
    // Listeners hear of a removal only when the unit was present, and outside the device lock so
    // they may call back into the device.
    if (was)
        NotifyBus(false);
    // The watcher starts after the notice, so a listener run above cannot stop it.
    if (backAfterMs != INFINITE)
    {
        std::lock_guard<std::mutex> wl(m_watchLock);
        m_watchStop = false;
        m_watcher = std::thread(&SimDevice::Watch, this);
    }
}

void SimDevice::SetRestartHook(RestartHook hook)
{
    g_restartHook = hook;
}

void SimDevice::SetCommandFilter(CommandFilter filter)
{
    g_commandFilter = filter;
}

void SimDevice::ReturnToBus()
{
    // Stopping the watcher cancels a timed return that would otherwise announce a second arrival.
    StopWatcher();
    bool was;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        was = m_present;
        m_present = true;
        m_returnAt = 0;
    }
    // An arrival is announced only when the unit was away.
    if (!was)
        NotifyBus(true);
}

bool SimDevice::IsPresent() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A unit with a damaged state file counts as absent even while m_present is true.
    return m_present && m_damage.empty();
}

void SimDevice::Watch()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> wl(m_watchLock);
            // Wakes every 2 ms of real time to compare the platform clock with the return time;
            // the notify in StopWatcher ends the wait at once.
            if (m_watchWake.wait_for(wl, std::chrono::milliseconds(2), [this] { return m_watchStop; }))
                return;
        }
        bool arrived = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // The unit comes back once the platform clock reaches m_returnAt. The watcher ends
            // silently when something else already brought the unit back or the return was
            // cancelled (m_returnAt 0).
            if (!m_present && m_returnAt && Now() >= m_returnAt)
            {
                m_present = true;
                m_returnAt = 0;
                arrived = true;
            }
            else if (m_present || !m_returnAt)
                return;
        }
        if (arrived)
        {
            // Notified after the device lock is released, as every bus notice is.
            NotifyBus(true);
            return;
        }
    }
}

void SimDevice::StopWatcher()
{
    // The thread is moved out under m_watchLock so that a later LeaveBus can start a fresh one. It
    // is joined outside the lock because Watch takes m_watchLock to wait.
    std::thread t;
    {
        std::lock_guard<std::mutex> wl(m_watchLock);
        m_watchStop = true;
        t = std::move(m_watcher);
    }
    m_watchWake.notify_all();
    if (t.joinable() && t.get_id() != std::this_thread::get_id())
        t.join();
    else if (t.joinable())
        t.detach(); // a listener that moves the device from the watcher itself
}

bool SimDevice::WaitUntilPresent(DWORD realMs)
{
    // Shared with the listener: a notice copied before the removal may still arrive after this returns.
    struct Arrival
    {
        std::mutex m;
        std::condition_variable cv;
    };
    const auto arrival = std::make_shared<Arrival>();
    const int id = AddBusListener(
        [arrival](bool)
        {
            std::lock_guard<std::mutex> l(arrival->m);
            arrival->cv.notify_all();
        });
    bool present;
    {
        std::unique_lock<std::mutex> l(arrival->m);
        // The predicate is checked first, so a unit already present returns true at once. Each bus
        // notice wakes the wait to check IsPresent again, and after realMs the wait ends false.
        present = arrival->cv.wait_for(l, std::chrono::milliseconds(realMs), [this] { return IsPresent(); });
    }
    RemoveBusListener(id);
    return present;
}

int SimDevice::AddBusListener(std::function<void(bool)> listener)
{
    std::lock_guard<std::mutex> lock(m_listenLock);
    // Ids start at 1 and only grow, so a removed id is not handed out again.
    int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return id;
}

void SimDevice::RemoveBusListener(int id)
{
    std::lock_guard<std::mutex> lock(m_listenLock);
    m_listeners.erase(id);
}

void SimDevice::NotifyBus(bool present)
{
    // Listeners are copied under m_listenLock and called after it is released, so a listener may
    // add or remove listeners without deadlock; one removed meanwhile may still be called once.
    std::vector<std::function<void(bool)>> calls;
    {
        std::lock_guard<std::mutex> lock(m_listenLock);
        for (auto& [id, fn] : m_listeners)
            calls.push_back(fn);
    }
    for (auto& fn : calls)
        fn(present);
}

std::vector<SimRecord> SimDevice::Records() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return std::vector<SimRecord>(m_records.begin(), m_records.end());
}

void SimDevice::ClearRecords()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_records.clear();
}

std::optional<SimSense> SimDevice::TakePendingSense()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::optional<SimSense> s = m_pending;
    m_pending.reset();
    return s;
}

bool SimDevice::InBootMode() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Boot mode lives in the store, so it is saved with the rest of the unit's state.
    return m_store.GetInt("boot.mode") != 0;
}

void SimDevice::SetBootMode(bool boot)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_store.SetInt("boot.mode", boot ? 1 : 0);
}

void SimDevice::Flush()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SaveIfDue(true);
}

bool SimDevice::Acquire()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A memory-only unit and one already held always proceed.
    if (m_statePath.empty() || m_hold.Held())
        return true;
    // Another process holds the state file, and Execute then answers Busy.
    if (!m_hold.TryLock(m_statePath))
        return false;
    // Reloaded because another holder may have changed the file. The listener runs only if the
    // load left the lock held, since a damaged file releases it.
    LoadState();
    if (m_onTaken && m_hold.Held())
        m_onTaken();
    return true;
}

void SimDevice::OnTaken(std::function<void()> listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_onTaken = std::move(listener);
}

void SimDevice::LoadState()
{
    std::string damage;
    m_store.Load(m_statePath, &damage);
    // The damage text goes to debug output only when it is new, so reloading the same broken file
    // does not repeat it.
    if (!damage.empty() && damage != m_damage)
        OutputDebugStringA((NotOfferedText(damage) + "\n").c_str());
    m_damage = std::move(damage);
    // A file that cannot be read whole is all a trainee has of the unit: it is kept as it is, and
    // left for whoever mends it.
    if (!m_damage.empty())
        m_hold.Unlock();
}

std::string SimDevice::NotOfferedText(const std::string& damage) { return SimStore::NotOfferedText(damage); }

std::string SimDevice::StateFileDamage() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_damage;
}

void SimDevice::Release()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_hold.Held())
        return;
    SaveIfDue(true);
    m_hold.Unlock();
}

void SimDevice::SaveIfDue(bool force)
{
    // Nothing is saved without a path or the lock, for a damaged file, or when nothing changed.
    if (m_statePath.empty() || !m_hold.Held() || !m_damage.empty() || !m_store.IsDirty())
        return;
    ULONGLONG now = RealMs();
    // Throttled on real time: after a save at 1000 ms, a command at 1300 ms does not save and one
    // at 1500 ms does.
    if (!force && now - m_lastSave < kSaveIntervalMs)
        return;
    if (m_store.Save(m_statePath))
        m_store.ClearDirty();
    // m_lastSave moves even when Save fails, so a failing save is retried at most every 500 ms
    // while the store stays dirty.
    m_lastSave = now;
}

void SimDevice::SetClock(std::function<ULONGLONG()> clock)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An empty function restores the platform clock, so m_clock is never empty.
    m_clock = clock ? std::move(clock) : std::function<ULONGLONG()>(&SimPlatformNow);
}

ULONGLONG SimDevice::Now() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Locked because SetClock may replace m_clock from another thread.
    return m_clock();
}
