/*
 * Lists this process's threads from /proc/self/task, takes a snapshot at construction, and later
 * reports the ids that appeared since, leaving out threads whose name starts with "Thread
 * (pooled)"; NewcomersLeftAfter checks again every 2 ms until they have gone or the limit passes.
 */
#include "ThreadCensus.h"

#include <filesystem>
#include <fstream>
#include <thread>

ThreadCensus::ThreadCensus() : m_ids(Ids()) {}

std::set<int> ThreadCensus::Ids()
{
    std::set<int> ids;
    std::error_code error;
    // The error_code form gives an empty set instead of throwing when the folder cannot be read.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.insert(std::stoi(e.path().filename().string()));
    return ids;
}

std::string ThreadCensus::Name(int id)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::set<int> ThreadCensus::Newcomers() const
{
    std::set<int> newcomers;
    for (int id : Ids())
        if (!m_ids.count(id) && Name(id).rfind("Thread (pooled)", 0) != 0)
            newcomers.insert(id);
    return newcomers;
}

std::string ThreadCensus::NewcomersLeftAfter(std::chrono::milliseconds limit) const
{
    const auto until = std::chrono::steady_clock::now() + limit;
    std::set<int> left = Newcomers();
    while (!left.empty() && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        left = Newcomers();
    }
    std::string names;
    for (int id : left)
        names += (names.empty() ? "" : ", ") + std::to_string(id) + " " + Name(id);
    return names;
}
