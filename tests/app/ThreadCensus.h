// The threads of this process at one moment, to prove that a dialog's workers run while it is open
// and are gone once it has closed.
#pragma once

#include <chrono>
#include <set>
#include <string>

// Kept as thread ids, not as a count: a worker of an earlier dialog that has returned but is still
// leaving the process when the census is taken would otherwise count as one of the threads that
// ought to stay, hiding a new one while it lasts and showing as one missing once it has gone.
class ThreadCensus
{
public:
    ThreadCensus();

    // The threads running now that were not at the census, less the toolkit's pooled threads,
    // which it starts and keeps for as long as it likes.
    std::set<int> Newcomers() const;
    // Waits at most limit for every newcomer to leave; then the names of those still running,
    // empty when none is.
    std::string NewcomersLeftAfter(std::chrono::milliseconds limit) const;

    static std::set<int> Ids();
    static std::string Name(int id);

private:
    std::set<int> m_ids;
};
