/*
 * Holds commands by installing a fault rule whose condition never fails the command but blocks
 * inside it. A State shared by the rule and the object, with a condition variable, lets a test see
 * when a command is held and release it. The rule's lambda keeps its own reference to the State,
 * so a command still waiting there never outlives it.
 */
#include "SimCommandHold.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "SimFaults.h"

struct SimCommandHold::State
{
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int waiting = 0;
    int held = 0;
    DWORD maxRealMs = 0;
};

SimCommandHold::SimCommandHold(SimDevice& device, int opcode, int byte2, DWORD maxRealMs)
    : m_device(device), m_state(std::make_shared<State>())
{
    m_state->maxRealMs = maxRealMs;
    SimFaultRule rule;
    rule.opcode = opcode;
    rule.byte2 = byte2;
    rule.times = kSimFaultForever;
    std::shared_ptr<State> state = m_state;
    // Never a fault: the rule only makes the matching command wait.
    rule.when = [state](SimDevice&)
    {
        std::unique_lock<std::mutex> lock(state->lock);
        if (state->released)
            return false;
        ++state->held;
        ++state->waiting;
        state->changed.notify_all();
        // Waits for Release or maxRealMs, whichever comes first; after a timeout the command also
        // goes on. The waiting count then drops again, so WaitUntilHeld reports only commands that
        // are waiting now.
        state->changed.wait_for(lock, std::chrono::milliseconds(state->maxRealMs), [&] { return state->released; });
        --state->waiting;
        return false;
    };
    m_rule = SimAddFault(device, rule);
}

// Release comes before the rule is removed, so a command still blocked in the rule leaves at once.
SimCommandHold::~SimCommandHold()
{
    Release();
    SimRemoveFault(m_device, m_rule);
}

bool SimCommandHold::WaitUntilHeld(DWORD realMs)
{
    std::unique_lock<std::mutex> lock(m_state->lock);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(realMs), [&] { return m_state->waiting > 0; });
}

void SimCommandHold::Release()
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    m_state->released = true;
    m_state->changed.notify_all();
}

int SimCommandHold::HeldCount() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->held;
}
