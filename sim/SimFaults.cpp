/*
 * Installs a process-wide command filter that counts every command reaching a unit on the bus and
 * applies rule-based faults before the handler runs. Rules come from SimAddFault, or from
 * SimInjectFault for a named fault, and sit in a per-device FaultState component in the order they
 * were added. Each matching command advances a rule's match and hit counts. The first rule that
 * fires answers with a sense, with a partial answer followed by a sense, or by taking the unit off
 * the bus. Named faults that need no rule change the flash, status, version or wireless state
 * directly.
 */
#include "SimFaults.h"

#include <algorithm>
#include <map>
#include <string>

#include "SimDevice.h"
#include "SimFirmware.h"
#include "SimFlash.h"
#include "SimRegistry.h"
#include "SimStatusState.h"
#include "SimVersions.h"
#include "SimWireless.h"

namespace
{
struct FaultState
{
    struct Entry
    {
        int id;
        SimFaultRule rule;
        int matches = 0;
        int hits = 0;
    };
    std::vector<Entry> rules;
    int nextId = 1;
    // Keyed by opcode and byte 2, with -1 in place of byte 2 for the opcode as a whole.
    std::map<std::pair<BYTE, int>, DWORD> counts;
};

FaultState& StateOf(SimDevice& device)
{
    return device.Component<FaultState>();
}

bool Matches(const SimFaultRule& r, const SimCommand& cmd)
{
    // A value of -1 for opcode or byte2 matches anything; every listed CDB byte must also match.
    if ((r.opcode >= 0 && r.opcode != cmd.Opcode()) || (r.byte2 >= 0 && r.byte2 != cmd.Cdb(2)))
        return false;
    return std::all_of(r.cdbBytes.begin(), r.cdbBytes.end(),
                       [&](const std::pair<int, BYTE>& b) { return cmd.Cdb(b.first) == b.second; });
}

// The command's own answer, cut to the first partialBytes, then the rule's sense.
[[noreturn]] void AnswerPartly(const SimFaultRule& rule, SimCommand& cmd)
{
    if (cmd.Direction() == SimDir::In && cmd.BufferLength())
    {
        // The handler runs on a copy of the command with its own full-length buffer, and is called
        // directly so the filter does not run again.
        std::vector<BYTE> cdb(size_t(cmd.CdbLength()));
        for (size_t i = 0; i < cdb.size(); ++i)
            cdb[i] = cmd.Cdb(int(i));
        std::vector<BYTE> data(cmd.BufferLength());
        SimCommand inner(cmd.Device(), cdb.data(), cmd.CdbLength(), SimDir::In, data.data(),
                         DWORD(data.size()));
        if (SimHandler handler = SimRegistry::Global().Find(inner).handler)
            handler(inner);
        // A handler that moves 96 bytes under a rule with partialBytes 36 returns 36 bytes.
        cmd.Return(data.data(), std::min(inner.Moved(), rule.partialBytes));
    }
    // A data-out command, or one with no buffer, gets the sense alone.
    SimCommand::Fail(rule.sense);
}

[[noreturn]] void Act(const SimFaultRule& rule, SimCommand& cmd)
{
    switch (rule.action)
    {
    case SimFaultAction::PartialThenSense:
        // AnswerPartly does not return, so this case never falls through into LeaveBus.
        AnswerPartly(rule, cmd);
    case SimFaultAction::LeaveBus:
        // Boot mode is set before leaving, so the unit comes back in its boot program.
        if (rule.backInBoot)
            cmd.Device().SetBootMode(true);
        cmd.Device().LeaveBus(rule.backAfterMs);
        // SimGone makes Execute answer Absent, so the command gets no status.
        throw SimGone{};
    case SimFaultAction::Sense:
        break;
    }
    SimCommand::Fail(rule.sense);
}

void Filter(SimCommand& cmd)
{
    SimDevice& device = cmd.Device();
    FaultState& s = StateOf(device);
    // Each command adds to two counts, one for the opcode as a whole and one for the opcode with
    // its byte 2, before any rule can end it, so a faulted command is counted too.
    s.counts[{cmd.Opcode(), -1}]++;
    s.counts[{cmd.Opcode(), cmd.Cdb(2)}]++;
    SimCheckChangedBoot(cmd);
    for (FaultState::Entry& e : s.rules)
    {
        // The when test runs only after the CDB matches.
        if (!Matches(e.rule, cmd) || (e.rule.when && !e.rule.when(device)))
            continue;
        // Matches counts every matching command, including those past the limit; with skip 3 the
        // fourth match is the first to fire.
        if (e.matches++ < e.rule.skip)
            continue;
        // A rule spent after its times hits stays in the list but lets commands pass.
        if (e.rule.times != kSimFaultForever && e.hits >= e.rule.times)
            continue;
        e.hits++;
        // Act does not return, so the first rule that fires decides the answer and later rules are
        // not consulted.
        Act(e.rule, cmd);
    }
}

// Static initialisation installs the filter for every SimDevice in the process; the bool exists
// only so that the call is made.
const bool s_filter = (SimDevice::SetCommandFilter(&Filter), true);
} // namespace

int SimAddFault(SimDevice& device, SimFaultRule rule)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    FaultState& s = StateOf(device);
    // Ids start at 1 and only grow, so 0, which SimInjectFault returns when it made no rule, never
    // names a rule.
    const int id = s.nextId++;
    s.rules.push_back({id, std::move(rule)});
    return id;
}

void SimRemoveFault(SimDevice& device, int id)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    std::vector<FaultState::Entry>& rules = StateOf(device).rules;
    rules.erase(
        std::remove_if(rules.begin(), rules.end(), [id](const FaultState::Entry& e) { return e.id == id; }),
        rules.end());
}

void SimClearFaultRules(SimDevice& device)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    StateOf(device).rules.clear();
}

int SimFaultHits(SimDevice& device, int id)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    for (const FaultState::Entry& e : StateOf(device).rules)
        if (e.id == id)
            return e.hits;
    // A removed or unknown id reads as 0 hits.
    return 0;
}

DWORD SimCommandCount(SimDevice& device, BYTE opcode, int byte2)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    const auto& counts = StateOf(device).counts;
    auto it = counts.find({opcode, byte2});
    return it == counts.end() ? 0 : it->second;
}

void SimResetCommandCounts(SimDevice& device)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    StateOf(device).counts.clear();
}

int SimInjectFault(SimDevice& device, SimNamedFault fault, DWORD value)
{
    // Held across the whole switch; the lock is recursive, so SimAddFault and the state helpers
    // may take it again.
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    SimFaultRule rule;
    int id = 0;
    switch (fault)
    {
    case SimNamedFault::FlashWriteError:
        rule.opcode = 0x2D;
        // The first value writes pass before a write fails.
        rule.skip = int(value);
        rule.sense = SimSense::Of(4, 0x0C00);
        id = SimAddFault(device, rule);
        break;
    case SimNamedFault::FlashStaleRead:
        SimFlashFreezeReads(device, true);
        break;
    case SimNamedFault::FlashEraseIgnored:
        SimFlashOf(device).eraseIgnored = true;
        break;
    case SimNamedFault::LoadInterrupted:
        rule.opcode = 0x2D;
        // Fires only while SimFirmwareValid is false for the unit.
        rule.when = [](SimDevice& d) { return !SimFirmwareValid(d); };
        rule.action = SimFaultAction::LeaveBus;
        // A value of 0 uses the unit's restart absence time.
        rule.backAfterMs = value ? value : SimStatusOf(device).restartAbsentMs;
        id = SimAddFault(device, rule);
        break;
    case SimNamedFault::ReenumerationDelay:
        SimStatusOf(device).restartAbsentMs = value;
        break;
    case SimNamedFault::StartInBootMode:
        device.SetBootMode(true);
        break;
    case SimNamedFault::VitalDataFails:
        rule.opcode = 0x12;
        rule.cdbBytes = {{1, 0x01}};
        rule.times = kSimFaultForever;
        rule.sense = SimSense::Of(5, 0x2400);
        id = SimAddFault(device, rule);
        break;
    case SimNamedFault::WirelessVersionMismatch:
        SimSetModuleVersions(device, {{"WLAN MODULE", "9.9.9"}});
        break;
    case SimNamedFault::WirelessLedStuck:
        SimWirelessOf(device).ledStuck = true;
        // Only the low two bits are kept, so a value of 6 gives 2.
        SimWirelessOf(device).ledStuckBits = BYTE(value & 3);
        break;
    case SimNamedFault::WirelessPowerLow:
        SimSetWirelessPower(device, 50, 100);
        break;
    case SimNamedFault::DeviceVersionsEmpty:
        SimSetDeviceVersions(device, {});
        break;
    case SimNamedFault::DeviceVersionWrong:
    {
        std::vector<SimVersionEntry> list = SimDeviceVersions(device);
        for (SimVersionEntry& e : list)
            if (e.name == "MAIN")
                e.version = "0.99";
        SimSetDeviceVersions(device, list);
        break;
    }
    case SimNamedFault::DeviceVersionNameFull:
    {
        std::vector<SimVersionEntry> list = SimDeviceVersions(device);
        // A sixteen-character name, placed first in the list.
        list.insert(list.begin(), {"MAIN CONTROLLER1", "1.20"});
        SimSetDeviceVersions(device, list);
        break;
    }
    case SimNamedFault::DeviceVersionsOverHundred:
    {
        std::vector<SimVersionEntry> list;
        // 120 entries, named DEV0 to DEV119.
        for (int i = 0; i < 120; ++i)
            list.push_back({"DEV" + std::to_string(i), "1.00"});
        SimSetDeviceVersions(device, list);
        break;
    }
    case SimNamedFault::DataOutLengthError:
        rule.opcode = 0x2A;
        rule.sense = SimSense::Of(5, 0x1A00);
        id = SimAddFault(device, rule);
        break;
    }
    return id;
}
