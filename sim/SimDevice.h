// One simulated SX-H480 on the bus: decodes each command block through the handler registry,
// answers GOOD with data or CHECK CONDITION with a pending sense, and lets tests inject faults.
// Thread-safe: one command at a time; handlers run under the device lock.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "SimCommand.h"
#include "SimStateLock.h"
#include "SimStore.h"

enum class SimStatus
{
    Good,
    Check,
    Absent, // not on the bus: no status at all
    Busy    // held by another process
};

struct SimResult
{
    SimStatus status = SimStatus::Good;
    DWORD moved = 0;
};

// Thrown by a command filter: the command gets no answer (the unit has just left the bus).
struct SimGone
{
};

struct SimRecord
{
    std::vector<BYTE> cdb;
    SimDir dir = SimDir::None;
    DWORD length = 0;
    std::vector<BYTE> dataOut; // the first kRecordedDataOut bytes
    SimStatus status = SimStatus::Good;
    SimSense sense;
    DWORD moved = 0;
};

struct SimIdentity
{
    std::string vendor = "MORVA";
    std::string product = "SX-H480";
    std::string revision = "1.20";
    std::string bootRevision = "B1.0";
};

struct SimOptions
{
    // Data out whose buffer length differs from the block's length is accepted.
    bool lenientDataOut = false;
    // Any command but REQUEST SENSE clears the pending sense (the standard behaviour).
    bool strictSense = false;
    // The boot program answers every command, not only its own.
    bool tolerantBoot = false;
};

class SimDevice
{
public:
    static constexpr size_t kRecordCount = 256;
    static constexpr size_t kRecordedDataOut = 65536;

    // An empty path keeps the state in memory only; a missing file starts a fresh unit. A file that
    // exists but cannot be read whole is never written: the unit stays off the bus (it answers no
    // command and is not present) and says why on the debug output (StateFileDamage).
    explicit SimDevice(std::string stateFile = std::string());
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;
    ~SimDevice();

    SimResult Execute(const BYTE* cdb, int cdbLength, SimDir dir, BYTE* data, DWORD length);

    // Faults: the next count commands with this opcode (and byte 2, unless -1) answer sense.
    void FailNext(BYTE opcode, int count, const SimSense& sense, int byte2 = -1);
    void ClearFaults();
    // Leaves the bus at once; comes back after backAfterMs of the platform clock (INFINITE: stays).
    void LeaveBus(DWORD backAfterMs = INFINITE);
    void ReturnToBus();
    bool IsPresent() const;
    // Waits, at most realMs of real time, until the unit is on the bus; true when it is.
    bool WaitUntilPresent(DWORD realMs);
    // Called outside the device lock with true on arrival, false on removal.
    int AddBusListener(std::function<void(bool present)> listener);
    void RemoveBusListener(int id);

    std::vector<SimRecord> Records() const;
    void ClearRecords();

    // The pending sense, taken by REQUEST SENSE.
    std::optional<SimSense> TakePendingSense();

    bool InBootMode() const;
    void SetBootMode(bool boot);
    // Run under the device lock each time a unit leaves the bus (a restart of its firmware).
    using RestartHook = void (*)(SimDevice&);
    static void SetRestartHook(RestartHook hook);
    // Sees every command that reaches a unit on the bus, before its handler, under the device
    // lock; it may answer CHECK CONDITION (SimCheck) or no answer at all (SimGone).
    using CommandFilter = void (*)(SimCommand&);
    static void SetCommandFilter(CommandFilter filter);

    // Handlers and tests lock the device around their use of the state.
    std::recursive_mutex& Mutex() const { return m_lock; }
    SimStore& Store() { return m_store; }
    SimOptions& Options() { return m_options; }
    SimIdentity& Identity() { return m_identity; }
    // Volatile per-device state of a command group, made on first use.
    template <class T> T& Component()
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto& slot = m_components[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // Writes a changed state to the state file now.
    void Flush();
    // A unit kept in a state file answers only the process that holds it (SimStateLock.h). The
    // unit is taken at construction when free, and again by the first command or lock after
    // Release; taking it again reloads the state file, which another holder may have changed.
    bool Acquire();
    // Saves the state and lets another process take the unit.
    void Release();
    // Called each time Acquire takes the unit after it was free, under the device lock: it must be
    // quick and wait for nothing.
    void OnTaken(std::function<void()> listener);
    // Why the state file could not be read whole, as "<file>:<line>: <why>" ("<file>: <why>" when
    // it cannot be opened or read); empty when it was read whole or when there is none. Taking the
    // unit again reads the file again.
    std::string StateFileDamage() const;
    // The one line that tells a user why the unit is not offered, for a StateFileDamage text.
    static std::string NotOfferedText(const std::string& damage);
    // The platform clock in ms; tests may replace it.
    void SetClock(std::function<ULONGLONG()> clock);
    ULONGLONG Now() const;

private:
    void Dispatch(SimCommand& cmd);
    void SaveIfDue(bool force);
    void LoadState();
    void StopWatcher();
    void Watch();
    void NotifyBus(bool present);

    mutable std::recursive_mutex m_lock;
    std::string m_statePath;
    SimStateLock m_hold;
    SimStore m_store;
    std::string m_damage;
    SimOptions m_options;
    SimIdentity m_identity;
    std::optional<SimSense> m_pending;
    struct Fault
    {
        BYTE opcode;
        int byte2;
        int remaining;
        SimSense sense;
    };
    std::vector<Fault> m_faults;
    std::deque<SimRecord> m_records;
    std::map<std::type_index, std::shared_ptr<void>> m_components;
    std::function<ULONGLONG()> m_clock;
    ULONGLONG m_lastSave = 0;

    bool m_present = true;
    ULONGLONG m_returnAt = 0;
    std::function<void()> m_onTaken;

    std::mutex m_listenLock;
    std::map<int, std::function<void(bool)>> m_listeners;
    int m_nextListener = 1;

    std::mutex m_watchLock;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::thread m_watcher;
};
