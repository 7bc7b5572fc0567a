// The control channel of the simulated unit: what each hand verb does to the unit, requests that
// are refused with one line and change nothing, another user kept out, and the sxh-sim command
// finding the unit from the SXH_SIMULATOR value.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SimBus.h"
#include "SimControl.h"
#include "SimControlChannel.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimStatusState.h"

// Needed to copy the current environment into the processes that RunCommand starts.
extern char** environ;

namespace
{
// A unique directory under /tmp that is created on construction and removed with everything in it
// on destruction. If mkdtemp fails, the path is empty.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        char name[] = "/tmp/sxh-simcontrol-XXXXXX";
        // mkdtemp replaces the XXXXXX in name in place, so name becomes the path on success.
        m_path = mkdtemp(name) ? name : "";
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

class SimControlTest : public ::testing::Test
{
protected:
    // Ask answers in this process through SimControlAnswer, without any socket; State is simply
    // the answer to "status".
    std::string Ask(const std::string& request) { return SimControlAnswer(request); }
    std::string State() { return Ask("status"); }

    std::shared_ptr<SimDevice> device = std::make_shared<SimDevice>();
    // Members are built in declaration order, so guard is built after device and destroyed before
    // it.
    SimInstallGuard guard{device};
};

// The words of a status answer: "name=value".
std::string Field(const std::string& status, const std::string& name)
{
    // Picks one name out of the fields that SimControlStatusFields parses from a status answer.
    return SimControlStatusFields(status)[name];
}

struct Ran
{
    // Stays -1 when the pipes or the spawn fail, when waitpid fails, or when the command did not
    // exit normally.
    int code = -1;
    std::string out, err;
};

// The real command, with SXH_SIMULATOR as given and what it printed.
Ran RunCommand(const std::string& simulator, const std::vector<std::string>& args)
{
    Ran ran;
    int out[2], err[2];
    // If either pipe cannot be made, the result has code -1 and no output.
    if (pipe(out) != 0 || pipe(err) != 0)
        return ran;
    std::vector<std::string> env;
    // Every inherited SXH_SIMULATOR entry is dropped (14 is the length of "SXH_SIMULATOR="), so
    // the value appended next is the only one the command sees.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SXH_SIMULATOR=", 14) != 0)
            env.push_back(*e);
    env.push_back("SXH_SIMULATOR=" + simulator);
    std::vector<char*> envp, argv;
    // envp and argv point into env and copy, which must stay alive until posix_spawn has returned.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // SXH_SIM_COMMAND supplies the program path, which serves both as the path to spawn and as
    // argv[0].
    std::string program = SXH_SIM_COMMAND;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output and standard error become the write ends, and the read ends
    // are closed there.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write ends. Otherwise read would never see end of file, and
    // drain would block even after the command had exited.
    close(out[1]);
    close(err[1]);
    auto drain = [](int fd, std::string& to)
    {
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            to.append(buf, size_t(n));
        close(fd);
    };
    // Each pipe is read to end of file, output first and then errors.
    drain(out[0], ran.out);
    drain(err[0], ran.err);
    int status = 0;
    // The exit code is kept only if the spawn succeeded, this child was reaped, and it exited
    // normally.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        ran.code = WEXITSTATUS(status);
    return ran;
}
} // namespace

TEST_F(SimControlTest, EachHandVerbChangesWhatTheUnitShowsAndReports)
{
    struct Row
    {
        const char* request;
        const char* field;
        const char* shown;
        // An optional check of the device's own state, for effects that the status line does not
        // show; it runs under the device mutex.
        std::function<bool(SimDevice&)> unit; // what the unit itself now does, where it is not the status
    };
    // Rows run in order on one unit, so each expected field depends on the rows before it. For
    // example, "load white" after "load regist 2" shows "3:regist*2,white", with repeated kinds
    // merged as kind*count.
    const Row rows[] = {
        {"load regist 2", "tray", "2:regist*2", nullptr},
        {"load white", "tray", "3:regist*2,white", nullptr},
        {"unload", "tray", "0", [](SimDevice& d) { return SimPaperOf(d).tray.empty(); }},
        {"load document 3", "tray", "3:document*3", nullptr},
        {"cover open", "cover", "open", nullptr},
        {"cover close", "cover", "closed", nullptr},
        {"press start", "bits", "0x81000000", nullptr},
        {"press regist", "regist", "on", nullptr},
        {"release start", "start", "off", nullptr},
        {"release regist", "regist", "off", nullptr},
        {"unload", "feed", "off", nullptr},
        {"press feed", "feed", "on", nullptr},
        {"load white", "held", "feed", nullptr},
        {"unload", "feed", "on", nullptr},
        {"release feed", "bits", "0x00000000", nullptr},
        {"flapper on", "flapper", "on", nullptr},
        {"flapper off", "flapper", "off", nullptr},
        {"fault cover-open on", "cover", "open", [](SimDevice& d) { return SimFaultsOf(d).coverOpen; }},
        {"cover close", "held", "none", nullptr},
        {"fault cover-open off", "cover", "closed", nullptr},
        {"fault dead-side on back", "faults", "dead-side:back",
         [](SimDevice& d) { return SimFaultsOf(d).deadSide[1]; }},
        {"fault jam-at-read on 2", "faults", "dead-side:back,jam-at-read:2",
         [](SimDevice& d) { return SimFaultsOf(d).jamAtRead == 2; }},
        {"fault dead-side off", "faults", "jam-at-read:2",
         [](SimDevice& d) { return !SimFaultsOf(d).deadSide[1]; }},
        {"fault jam-at-read off", "faults", "none",
         [](SimDevice& d) { return SimFaultsOf(d).jamAtRead == 0; }},
        {"fault reenumeration-delay on never", "faults", "reenumeration-delay:never",
         [](SimDevice& d) { return SimStatusOf(d).restartAbsentMs == INFINITE; }},
        {"fault reenumeration-delay off", "faults", "none",
         [](SimDevice& d) { return SimStatusOf(d).restartAbsentMs == 2000; }},
        {"unplug", "present", "no", [](SimDevice& d) { return !d.IsPresent(); }},
        {"plug", "present", "yes", [](SimDevice& d) { return d.IsPresent(); }},
        {"press wireless", "link", "wireless", [](SimDevice& d) { return d.IsPresent(); }},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.request);
        // Only the first two characters are compared, because some ok answers carry more, such as
        // "ok tray=2".
        EXPECT_EQ(Ask(r.request).substr(0, 2), "ok");
        EXPECT_EQ(Field(State(), r.field), r.shown);
        if (r.unit)
        {
            // The lock is recursive, so the check can call accessors that may lock the same mutex
            // again.
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            EXPECT_TRUE(r.unit(*device));
        }
    }
    // A jammed sheet comes out by hand, and only a sheet that is stuck.
    {
        // The jammed white sheet is placed directly into the paper path under the lock, because no
        // control verb makes a jam. Clearing it empties the path, and a second clear-jam finds
        // nothing and is refused.
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        SimPaperPath& p = SimPaperOf(*device);
        p.sheet = SimSheet::White();
        p.place = SimSheetPlace::Jammed;
    }
    EXPECT_EQ(Field(State(), "path"), "white:jammed");
    EXPECT_EQ(Ask("clear-jam"), "ok");
    EXPECT_EQ(Field(State(), "path"), "empty");
    EXPECT_EQ(Ask("clear-jam"), "error: no sheet is jammed or held at the exit");
    // Usage errors: weak-led is missing its FRACTION, and cover-open takes no word after "on".
    EXPECT_EQ(Ask("fault weak-led on front red"),
              "error: usage: fault weak-led on SIDE red|green|blue FRACTION");
    EXPECT_EQ(Ask("fault cover-open on now"), "error: usage: fault cover-open on");
}

// Each case from an empty tray: its requests in turn, each with its answer, then the tray as the
// status shows it. A refused request lays nothing, not even the part of its list that would fit.
TEST_F(SimControlTest, LoadLaysSheetsUpToWhatTheTrayHoldsAndNotOneMore)
{
    struct Step
    {
        const char* request;
        const char* answer;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        const char* tray;
    };
    // The tray holds 100 sheets, and a request that would pass 100 is refused whole. For example,
    // 98 + regist + white 2 is 101, and 60 + 41 is 101; both leave the tray as it was. Counts must
    // be from 1 to 100.
    const Case cases[] = {
        {"a full tray at once",
         {{"load white 100", "ok tray=100"}, {"load white", "error: the tray holds 100 sheets; it has 100"}},
         "100:white*100"},
        {"filled to the last sheet",
         {{"load white 99", "ok tray=99"},
          {"load regist", "ok tray=100"},
          {"load regist", "error: the tray holds 100 sheets; it has 100"}},
         "100:white*99,regist"},
        {"one more than there is room for",
         {{"load document 60", "ok tray=60"},
          {"load white 41", "error: the tray holds 100 sheets; it has 60"}},
         "60:document*60"},
        {"several kinds in one request, in the order given",
         {{"load regist white", "ok tray=2"}, {"load regist 2 white 3", "ok tray=7"}},
         "7:regist,white,regist*2,white*3"},
        {"a list that fills the tray",
         {{"load white 40 regist scale 58 document", "ok tray=100"}},
         "100:white*40,regist,scale*58,document"},
        {"a list one sheet over",
         {{"load white 98", "ok tray=98"},
          {"load regist white 2", "error: the tray holds 100 sheets; it has 98"}},
         "98:white*98"},
        {"a list with a kind the unit does not know",
         {{"load regist white 3 cardboard",
           "error: not a sheet (white, regist, scale or document): cardboard"}},
         "0"},
        {"a list with a bad count",
         {{"load regist 2 white 0", "error: not a number from 1 to 100: 0"},
          {"load regist 101 white", "error: not a number from 1 to 100: 101"},
          {"load white 2 3", "error: not a sheet (white, regist, scale or document): 3"},
          {"load", "error: usage: load white|regist|scale|document [COUNT] [KIND [COUNT]]..."}},
         "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one unit, so each case starts by unloading to an empty tray.
        ASSERT_EQ(Ask("unload"), "ok tray=0");
        for (const Step& s : c.steps)
            EXPECT_EQ(Ask(s.request), s.answer) << s.request;
        EXPECT_EQ(Field(State(), "tray"), c.tray);
    }
}

// A paper wait takes the top sheet as soon as the tray holds one: a list laid in one request is
// there whole by then, never its first sheet alone.
TEST_F(SimControlTest, APickerNeverFindsPartOfAList)
{
    std::mutex foundLock;
    std::vector<std::string> found;
    // The picker spins under the device mutex. Whenever it finds sheets, it records all their
    // kinds as one pick and empties the tray. A load that laid its list in parts could be caught
    // with only part of the list.
    std::jthread picker(
        [&](std::stop_token stop)
        {
            while (!stop.stop_requested())
            {
                std::lock_guard<std::recursive_mutex> lock(device->Mutex());
                std::deque<SimSheet>& tray = SimPaperOf(*device).tray;
                // The continue ends this pass, which releases the device mutex so that a load can
                // get in.
                if (tray.empty())
                    continue;
                std::string kinds;
                for (const SimSheet& s : tray)
                    kinds += (kinds.empty() ? "" : ",") + std::string(s.kind);
                tray.clear();
                // found is also written under foundLock; the main thread reads it only after join.
                std::lock_guard<std::mutex> keep(foundLock);
                found.push_back(kinds);
            }
        });
    auto taken = [&]
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        return SimPaperOf(*device).tray.empty();
    };
    // Each round waits until the picker has emptied the tray before loading again, so each pick
    // sees exactly one list.
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(Ask("load regist white scale").rfind("ok tray=", 0), 0u);
        // The next list once the picker has taken this one.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!taken())
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the picker took nothing";
    }
    // jthread would stop and join in its destructor anyway; doing it here makes found complete
    // before it is checked.
    picker.request_stop();
    picker.join();
    ASSERT_EQ(found.size(), 1000u);
    for (const std::string& kinds : found)
        ASSERT_EQ(kinds, "regist,white,scale") << "what one pick found on the tray";
}

TEST_F(SimControlTest, EveryFaultTheHelpListsCanBeSwitchedOnAndOff)
{
    const SimPhysicalFaults healthy;
    for (const SimControlVerb& f : SimControlFaults())
    {
        // The fault's name is the text of f.words before the first space.
        const std::string name = std::string(f.words).substr(0, std::string(f.words).find(' '));
        SCOPED_TRACE(name);
        // Switching each fault off must be accepted even when that fault is already off.
        EXPECT_EQ(Ask("fault " + name + " off"), "ok");
        EXPECT_NE(SimControlHelpText().find(f.words), std::string::npos);
    }
    // After every fault has been switched off, the status reports none at all.
    EXPECT_EQ(Field(State(), "faults"), "none");
    for (const SimControlVerb& v : SimControlVerbs())
        EXPECT_NE(SimControlHelpText().find(v.words), std::string::npos) << v.words;
}

TEST_F(SimControlTest, AMalformedOrUnknownRequestGetsOneErrorLineAndChangesNothing)
{
    ASSERT_EQ(Ask("load regist 2"), "ok tray=2");
    ASSERT_EQ(Ask("fault dark-level on front 30"), "ok");
    const std::string before = State();
    ASSERT_EQ(Field(before, "faults"), "dark-level:front:30");
    // Some of these requests are well-formed but impossible in the current state. For example,
    // "load white 99" would make 2 + 99 = 101 sheets, and "clear-jam" finds nothing jammed.
    const std::string requests[] = {"",
                                    "   ",
                                    "frobnicate",
                                    "STATUS",
                                    "status now",
                                    "load",
                                    "load cardboard",
                                    "load white 0",
                                    "load white 101",
                                    "load white 99",
                                    "load white 2 3",
                                    "load white -1",
                                    "unload everything",
                                    "cover ajar",
                                    "cover",
                                    "press nose",
                                    "press",
                                    "release wireless",
                                    "flapper sideways",
                                    "plug",
                                    "clear-jam",
                                    "fault",
                                    "fault nosuch on",
                                    "fault dead-side",
                                    "fault dead-side on",
                                    "fault dead-side on left",
                                    "fault dead-side maybe",
                                    "fault dark-level on front",
                                    "fault dark-level on front 5000",
                                    "fault dark-level on front 30x",
                                    "fault weak-led on front violet 0.5",
                                    "fault weak-led on front red 2",
                                    "fault cross-talk on back red 0.1 this",
                                    "fault stuck-bits on 0xZZ",
                                    "fault dark-level off now",
                                    "fault jam-at-read on 0",
                                    "load white\x01",
                                    "load\tw\xC3\xA9",
                                    std::string(2000, 'a')};
    for (const std::string& request : requests)
    {
        SCOPED_TRACE("request \"" + request.substr(0, 60) + "\"");
        const std::string answer = Ask(request);
        // The answer must begin with "error: " and be a single line. Both the whole status and the
        // dark-level value itself must be exactly as they were.
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << answer;
        EXPECT_EQ(answer.find('\n'), std::string::npos);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(SimFaultsOf(*device).darkLevel[0], 30);
    }

    // Over the socket too: a line longer than the channel takes, a request without its line end,
    // each answered with one line and nothing changed.
    ScratchFolder folder;
    SimControlServer server(folder.Path() + "/unit.sock");
    ASSERT_TRUE(server.Serving()) << server.Problem();
    std::string answer;
    // An answer line came back, so SimControlRequest reports true even though the request was
    // refused for its length.
    EXPECT_TRUE(SimControlRequest(server.Path(), std::string(5000, 'x'), &answer));
    EXPECT_EQ(answer, "error: the request is longer than 1024 characters");
    // A raw socket is used to send "unload" with no line end and then close the write side, so the
    // server reaches end of stream before any line end.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, server.Path().c_str());
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(s, "unload", 6, 0), 6);
    shutdown(s, SHUT_WR);
    char buf[256] = {};
    // MSG_WAITALL waits for up to 255 bytes or for the server to close, and the zeroed buffer
    // keeps one byte free.
    const ssize_t n = recv(s, buf, sizeof buf - 1, MSG_WAITALL);
    close(s);
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "error: the request did not end with a line end\n");
    // The same status as before shows that the "unload" without a line end was not carried out.
    EXPECT_TRUE(SimControlRequest(server.Path(), "status", &answer));
    EXPECT_EQ(answer, before);
}

TEST_F(SimControlTest, AnotherUserIsRefusedEvenWhereTheSocketWouldLetHimIn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ScratchFolder folder;
    // With the folder at 0755, another user can reach into it, so only the socket's own 0600 mode
    // keeps him out at first.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    SimControlServer server(folder.Path() + "/unit.sock");
    ASSERT_TRUE(server.Serving()) << server.Problem();
    struct stat st;
    ASSERT_EQ(stat(server.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A child that becomes nobody, asks for a sheet on the tray and reports what it got.
    auto asNobody = [&]() -> std::string
    {
        int pipeFd[2];
        if (pipe(pipeFd) != 0)
            return "pipe";
        // A forked child changes its own identity, so the test process keeps root.
        const pid_t child = fork();
        if (child == 0)
        {
            close(pipeFd[0]);
            const char* got = "setuid failed";
            char buf[256] = {};
            // The group is changed first, because after giving up root with setuid the process
            // could no longer change its group.
            if (setgid(65534) == 0 && setuid(65534) == 0)
            {
                const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un addr = {};
                addr.sun_family = AF_UNIX;
                std::strcpy(addr.sun_path, server.Path().c_str());
                if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                    got = errno == EACCES ? "connect: permission denied" : "connect failed";
                else
                {
                    [[maybe_unused]] ssize_t w = write(s, "load white\n", 11);
                    const ssize_t n = read(s, buf, sizeof buf - 1);
                    got = n > 0 ? buf : "no answer";
                }
            }
            [[maybe_unused]] ssize_t w = write(pipeFd[1], got, strlen(got));
            // _exit skips the destructors and exit handlers copied from the test process, such as
            // the removal of the scratch folder and the server's cleanup.
            _exit(0);
        }
        close(pipeFd[1]);
        std::string got;
        char buf[256];
        for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
            got.append(buf, size_t(n));
        close(pipeFd[0]);
        waitpid(child, nullptr, 0);
        return got;
    };
    // The socket's mode keeps him out; where it would not, the channel itself does.
    EXPECT_EQ(asNobody(), "connect: permission denied");
    // With the socket opened to everyone, the channel itself must refuse the other user and must
    // not lay his sheet: the tray stays at 0.
    ASSERT_EQ(chmod(server.Path().c_str(), 0666), 0);
    EXPECT_EQ(asNobody(), "error: refused: this channel serves only the user that runs the simulated unit\n");
    EXPECT_EQ(Field(State(), "tray"), "0");
    // The owner is still served.
    std::string answer;
    EXPECT_TRUE(SimControlRequest(server.Path(), "load white", &answer));
    EXPECT_EQ(answer, "ok tray=1");
}

TEST_F(SimControlTest, TheCommandFindsTheUnitFromTheSameSimulatorValue)
{
    ScratchFolder folder;
    const std::string stateFile = folder.Path() + "/unit.state";
    // The server listens where SimControlSocketPath puts it for this folder, state file and
    // process; the command has to find the same place from SXH_SIMULATOR alone.
    SimControlServer server(SimControlSocketPath(SimControlFolder(), stateFile, long(getpid())));
    ASSERT_TRUE(server.Serving()) << server.Problem();

    // The command's arguments arrive as separate words, and it prints the channel's answer
    // followed by a line end.
    Ran ran = RunCommand(stateFile, {"load", "regist", "2"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out, "ok tray=2\n");
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        ASSERT_EQ(SimPaperOf(*device).tray.size(), 2u);
        EXPECT_STREQ(SimPaperOf(*device).tray.front().kind, "regist");
    }
    // The same file named through another path to its folder is the same unit.
    ran = RunCommand(folder.Path() + "/./../" + std::filesystem::path(folder.Path()).filename().string() +
                         "/unit.state",
                     {"status"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    // The command prints the status as aligned "name: value" lines rather than the raw fields.
    EXPECT_NE(ran.out.find("tray:        2:regist*2\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("cover:       closed\n"), std::string::npos) << ran.out;

    ran = RunCommand(stateFile, {"fault", "jam-at-read", "on", "soon"});
    // Exit code 1 means the unit refused the request and the message goes to standard error with
    // the "sxh-sim: " prefix; exit code 2 means no unit was reached.
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.err, "sxh-sim: error: not a number from 1 to 1048576: soon\n");
    EXPECT_EQ(SimFaultsOf(*device).jamAtRead, 0);

    // Another state file is another unit, which is not running.
    ran = RunCommand(folder.Path() + "/other.state", {"status"});
    // No server was started for other.state, so the command finds no unit and exits with 2.
    EXPECT_EQ(ran.code, 2);
    EXPECT_NE(ran.err.find("no running simulated unit"), std::string::npos) << ran.err;

    // A tool on a damaged state file offers no unit; the command says why, naming file and line.
    const std::string damaged = folder.Path() + "/damaged.state";
    {
        std::ofstream out(damaged);
        out << "not a state file\n";
    }
    ran = RunCommand(damaged, {"status"});
    EXPECT_EQ(ran.code, 2);
    EXPECT_NE(ran.err.find("is not offered"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find(damaged + ":1: "), std::string::npos) << ran.err;

    ran = RunCommand(stateFile, {"--help"});
    EXPECT_EQ(ran.code, 0);
    for (const char* verb :
         {"load KIND [COUNT] [KIND [COUNT]]...", "next-unit", "press wireless", "dead-side"})
        EXPECT_NE(ran.out.find(verb), std::string::npos) << verb;
}

TEST_F(SimControlTest, AUnitInMemoryIsFoundByItsProcess)
{
    // A state value of "1" means a unit in memory, so the process ID, given with --pid, picks the
    // unit.
    SimControlServer server(SimControlSocketPath(SimControlFolder(), "1", long(getpid())));
    ASSERT_TRUE(server.Serving()) << server.Problem();
    Ran ran = RunCommand("1", {"--pid", std::to_string(getpid()), "cover", "open"});
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(Field(State(), "cover"), "open");
    // A process ID with no unit gives exit code 2, and the cover stays open.
    ran = RunCommand("1", {"--pid", std::to_string(getpid() + 100000), "cover", "close"});
    EXPECT_EQ(ran.code, 2);
    EXPECT_EQ(Field(State(), "cover"), "open");
}

namespace
{
// In a fresh process: the unit that SXH_SIMULATOR=1 starts takes requests on its own channel, which
// is gone again once the process has ended.
void StartAskAndExit(const std::string& pathFile)
{
    // The path is written to pathFile so that the parent, after this process has ended, can check
    // that the socket is gone.
    SimStartFromEnvironment();
    const std::string path = SimControlSocketPath(SimControlFolder(), "1", long(getpid()));
    FILE* f = std::fopen(pathFile.c_str(), "w");
    if (f)
    {
        std::fputs(path.c_str(), f);
        std::fclose(f);
    }
    std::string answer;
    const bool asked = SimControlRequest(path, "load scale 3", &answer);
    std::shared_ptr<SimDevice> unit = SimInstalledDevice();
    size_t tray = 0;
    if (unit)
    {
        std::lock_guard<std::recursive_mutex> lock(unit->Mutex());
        tray = SimPaperOf(*unit).tray.size();
    }
    // Exits with 7 only if the request was answered "ok tray=3" and the unit's tray really holds 3
    // sheets; EXPECT_EXIT requires that code.
    std::exit(asked && answer == "ok tray=3" && tray == 3 ? 7 : 1);
}
} // namespace

TEST(SimControlChannel, TheUnitOfTheEnvironmentServesItsChannelUntilTheProcessEnds)
{
    // The threadsafe style starts the child by running the test binary afresh, so only environment
    // variables carry values across to it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death-test child runs this body again: it takes the parent's file name.
    if (!std::getenv("SXH_SIMCONTROL_TEST_FILE"))
        ::setenv("SXH_SIMCONTROL_TEST_FILE",
                 ("/tmp/sxh-simcontrol-" + std::to_string(getpid()) + ".path").c_str(), 1);
    const std::string pathFile = std::getenv("SXH_SIMCONTROL_TEST_FILE");
    ::setenv("SXH_SIMULATOR", "1", 1);
    EXPECT_EXIT(StartAskAndExit(pathFile), ::testing::ExitedWithCode(7), "");
    ::unsetenv("SXH_SIMULATOR");
    std::string path;
    if (FILE* f = std::fopen(pathFile.c_str(), "r"))
    {
        char buf[512] = {};
        path = std::fgets(buf, sizeof buf, f) ? buf : "";
        std::fclose(f);
    }
    std::filesystem::remove(pathFile);
    ::unsetenv("SXH_SIMCONTROL_TEST_FILE");
    ASSERT_FALSE(path.empty());
    // Once the child has ended, the socket path it served must no longer exist.
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

namespace
{
// Set only in the environment of the spawned first tool; FirstToolChild skips unless it is
// present.
const char kFirstToolEnv[] = "SXH_SIMCONTROL_FIRST_TOOL";

// A bounded poll of a state that another process brings about.
bool Within(int seconds, const std::function<bool()>& done)
{
    // Polls every 10 ms, and checks done at least once; returns false once the deadline has passed
    // without success.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// lstat looks at the socket file itself. A missing path gives 0, and a new non-zero inode at the
// same path means the socket was made again.
ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether the process has ended (gone, or a zombie its parent has not reaped yet).
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    // The state letter follows ") " after the last closing parenthesis, because the command name
    // in parentheses may itself contain one. An unreadable file means the process is gone.
    return end == std::string::npos || end + 2 >= text.size() || text[end + 2] == 'Z';
}

// In a fresh process with SXH_SIMULATOR naming the state file that the first tool held: the unit,
// busy at first, is taken once the first tool has closed it, and from then on this process serves
// its channel, also after the first tool has ended.
void TakeOverAndAsk(const std::string& state, pid_t first)
{
    SimStartFromEnvironment();
    std::shared_ptr<SimDevice> unit = SimInstalledDevice();
    const std::string path = SimControlSocketPath(SimControlFolder(), state, long(getpid()));
    const ino_t firstSocket = InodeOf(path);
    // The first socket must exist and the unit must be busy, held by the first tool. Writing the
    // .close file tells that tool to release the unit.
    bool ok = unit && firstSocket && !unit->Acquire();
    std::ofstream(state + ".close") << "close";
    ok = ok && Within(20, [&] { return unit->Acquire(); });
    // Once this process holds the unit, a new socket at the same path shows that this process now
    // serves the channel.
    ok = ok && Within(20, [&] { return InodeOf(path) && InodeOf(path) != firstSocket; });
    const Ran status = RunCommand(state, {"status"});
    const Ran load = RunCommand(state, {"load", "scale", "3"});
    size_t tray = 0;
    if (unit)
    {
        std::lock_guard<std::recursive_mutex> lock(unit->Mutex());
        tray = SimPaperOf(*unit).tray.size();
    }
    // The .end file tells the first tool to finish; the command must still reach this process
    // after that tool has ended.
    std::ofstream(state + ".end") << "end";
    ok = ok && Within(20, [&] { return Ended(first); });
    const Ran after = RunCommand(state, {"status"});
    // The exit code alone does not say which step failed, so each result is printed to standard
    // error.
    if (!ok || status.code != 0 || load.code != 0 || tray != 3 || after.code != 0)
        std::fprintf(stderr, "taken %d, status %d, load %d, tray %zu, after the first ended %d\n", ok,
                     status.code, load.code, tray, after.code);
    // _Exit skips destructors and exit handlers, so nothing left over from the parent's test state
    // runs in this process.
    std::_Exit(ok && status.code == 0 && load.code == 0 && tray == 3 && after.code == 0 ? 7 : 1);
}
} // namespace

// Not a test of its own: the first tool of the next test. It holds the unit of its state file and
// serves the channel, closes the unit when told, and ends when told.
TEST(SimControlChannel, FirstToolChild)
{
    const char* state = std::getenv(kFirstToolEnv);
    if (!state)
        GTEST_SKIP() << "runs only as the child of ATakenOverUnitServesItsChannel";
    SimStartFromEnvironment();
    std::shared_ptr<SimDevice> unit = SimInstalledDevice();
    // The .held file tells the parent that the unit is taken. Each later wait is bounded at 30
    // seconds, so an abandoned child still ends.
    ASSERT_TRUE(unit && unit->Acquire());
    std::ofstream(std::string(state) + ".held") << "held";
    ASSERT_TRUE(Within(30, [&] { return Exists(std::string(state) + ".close"); }));
    unit->Release();
    ASSERT_TRUE(Within(30, [&] { return Exists(std::string(state) + ".end"); }));
}

// A second tool on the state file finds the unit busy; once the first tool has closed the unit the
// second takes it over, and `sxh-sim` reaches the unit it now holds.
TEST(SimControlChannel, ATakenOverUnitServesItsChannel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death-test child runs this body again: it takes the parent's file and first tool.
    std::optional<ScratchFolder> folder;
    // Only the parent creates the folder; the re-run child finds the variable set and leaves
    // folder empty, so only the parent removes the folder.
    if (!std::getenv("SXH_SIMCONTROL_TAKEN_STATE"))
    {
        folder.emplace();
        ::setenv("SXH_SIMCONTROL_TAKEN_STATE", (folder->Path() + "/unit.state").c_str(), 1);
    }
    const std::string state = std::getenv("SXH_SIMCONTROL_TAKEN_STATE");
    pid_t first = 0;
    // The child reads the first tool's process ID from the environment, so it does not start a
    // second first tool.
    if (const char* given = std::getenv("SXH_SIMCONTROL_FIRST_PID"))
        first = pid_t(std::atol(given));
    else
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        env.push_back("SXH_SIMULATOR=" + state);
        env.push_back(std::string(kFirstToolEnv) + "=" + state);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // The first tool is this same test binary, run again with a filter that selects only
        // FirstToolChild.
        std::string exe = std::filesystem::read_symlink("/proc/self/exe");
        std::string filter = "--gtest_filter=SimControlChannel.FirstToolChild";
        char* argv[] = {exe.data(), filter.data(), nullptr};
        ASSERT_EQ(posix_spawn(&first, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        ::setenv("SXH_SIMCONTROL_FIRST_PID", std::to_string(first).c_str(), 1);
    }
    // The second process starts only after the first tool holds the unit, so it is sure to find
    // the unit busy.
    ASSERT_TRUE(Within(20, [&] { return Exists(state + ".held"); })) << "the first tool never took the unit";
    ::setenv("SXH_SIMULATOR", state.c_str(), 1);
    EXPECT_EXIT(TakeOverAndAsk(state, first), ::testing::ExitedWithCode(7), "");
    ::unsetenv("SXH_SIMULATOR");
    ::unsetenv("SXH_SIMCONTROL_TAKEN_STATE");
    ::unsetenv("SXH_SIMCONTROL_FIRST_PID");
    // The first tool is still waiting for this file, and would otherwise wait out its 30 seconds
    // before waitpid could return.
    std::ofstream(state + ".end") << "end"; // whatever the second did
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    // Exit code 0 means every assertion in FirstToolChild passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first tool";
}
