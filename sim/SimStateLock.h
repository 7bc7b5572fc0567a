// Who holds a simulated unit kept in a state file: like a real unit, one process at a time.
//
// The holder has an exclusive lock on the file "<state file>.lock" (flock, so a process that dies
// lets go of it with its descriptors). Any two holders conflict, within one process too.
#pragma once

#include <string>

class SimStateLock
{
public:
    SimStateLock() = default;
    SimStateLock(const SimStateLock&) = delete;
    SimStateLock& operator=(const SimStateLock&) = delete;
    ~SimStateLock() { Unlock(); }

    // Never blocks; true when held (already or now).
    bool TryLock(const std::string& statePath);
    void Unlock();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
