// A unit that is slow to answer: while the hold is in place, each command that matches the opcode
// (and byte 2, unless -1) waits inside the unit, before its handler, until Release or until
// maxRealMs of real time have passed; then it is answered as usual. Commands are one at a time, so
// the others wait behind it, as behind a real unit's long command. The hold ends with its object.
#pragma once

#include <memory>

#include "WinTypes.h"

class SimDevice;

class SimCommandHold
{
public:
    SimCommandHold(SimDevice& device, int opcode, int byte2 = -1, DWORD maxRealMs = 5000);
    SimCommandHold(const SimCommandHold&) = delete;
    SimCommandHold& operator=(const SimCommandHold&) = delete;
    ~SimCommandHold();

    // TRUE once a command is waiting in the unit (at most realMs of real time).
    bool WaitUntilHeld(DWORD realMs);
    // Lets the waiting command and every later one go.
    void Release();
    // How many commands have been held so far.
    int HeldCount() const;

private:
    struct State;
    SimDevice& m_device;
    std::shared_ptr<State> m_state;
    int m_rule;
};
