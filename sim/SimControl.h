// The unit's side of the control channel (sim/control/SimControlChannel.h): the hand that loads the
// tray, opens the cover, presses the keys, pulls the cable and switches the named faults of the
// simulated unit while the tool runs.
//
// A server listens on a Unix socket of mode 0600 in the user's private folder and answers one
// request a connection on a thread of its own. It acts on the unit installed now (SimInstalledDevice)
// and holds the unit's lock only for the moment of each change, never across a wait, so the tool's
// commands never wait for the channel. A peer of another user is refused before it is read.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class SimControlServer
{
public:
    // Serves at socketPath when it can; a live server of another process there is left alone,
    // unless this process holds the unit (takeOver): then it is replaced, as by TakePath.
    explicit SimControlServer(std::string socketPath, bool takeOver = false);
    SimControlServer(const SimControlServer&) = delete;
    SimControlServer& operator=(const SimControlServer&) = delete;
    // Stops serving: the thread is joined and the socket removed.
    ~SimControlServer();

    // This process has taken the unit: the channel is served at the path from now on, in place of
    // the socket of a process that held the unit before (whose server then hears nothing more).
    // Carried out on the server's thread; never blocks, so the unit's lock may be held.
    void TakePath();

    bool Serving() const { return m_listen >= 0; }
    const std::string& Path() const { return m_path; }
    // Why it did not serve when it was made, when it did not.
    const std::string& Problem() const { return m_problem; }

private:
    bool Bind(bool replaceLive, std::string& problem);
    void Serve();
    void Answer(int connection);
    void Finish(int connection);

    std::string m_path;
    std::string m_problem;
    std::atomic<int> m_listen{-1};
    int m_wake[2] = {-1, -1};
    int m_take[2] = {-1, -1};
    unsigned long m_inode = 0;
    std::thread m_thread;
};

// Carries out one request for the installed unit and answers the line to send back ("ok ...", or
// "error: ..." with the unit unchanged).
std::string SimControlAnswer(const std::string& request);
