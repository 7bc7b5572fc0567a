// Start-up of the tool, from exec to its main dialog mapped on an X server, beside a minimal Qt dialog of
// 28 buttons started the same way on the same display. The tool runs as an installation does: its own
// copy with a code file of the real cost and a key file beside it, on the simulated unit. Both programs
// are started in turn, so a change of the machine's load hits both alike; the median time of each and
// their ratio are printed, and the run fails when the tool takes more than 1.3 times the dialog's time.
// SXH_STARTUP_TOOL names another build of the tool to measure instead (an older one, to compare).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kAllowed = 1.3;
constexpr int kMapLimitMs = 20000; // a program that shows nothing in this time has failed
// What each program shows first: the minimal dialog, and the tool's main dialog.
constexpr const char* kDialogTitle = "Minimal dialog";
constexpr const char* kToolTitle = "SXH480 Tool";

std::vector<std::string> OwnEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    return env;
}

// Descriptors are opened close-on-exec, so a child holds only its standard ones and those it is meant
// to have.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdinFd = -1)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A started program, killed and reaped when it goes out of scope.
struct Child
{
    pid_t pid = -1;
    long peakKiB = 0;
    explicit Child(pid_t p) : pid(p) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { End(); }
    void End()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid)
            peakKiB = usage.ru_maxrss;
        pid = -1;
    }
    bool Exited()
    {
        int status = 0;
        rusage usage{};
        if (pid > 0 && wait4(pid, &status, WNOHANG, &usage) == pid)
        {
            peakKiB = usage.ru_maxrss;
            pid = -1;
            return true;
        }
        return false;
    }
};

// The environment of every started program: the virtual display, the simulated unit, and folders of
// this run for the profile and the temporary files.
std::vector<std::string> ChildEnvironment(const std::string& display, const fs::path& home)
{
    static const char* const kDropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "SXH_",
                                           "XDG_CONFIG_HOME=", "TMPDIR=", "XDG_RUNTIME_DIR="};
    std::vector<std::string> env;
    for (const std::string& entry : OwnEnvironment())
    {
        if (std::none_of(std::begin(kDropped), std::end(kDropped),
                         [&](const char* prefix) { return entry.rfind(prefix, 0) == 0; }))
            env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SXH_SIMULATOR=1");
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("TMPDIR=" + (home / "tmp").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "tmp").string());
    return env;
}

struct Display
{
    Child server{-1};
    std::string name;
    xcb_connection_t* conn = nullptr;

    ~Display()
    {
        if (conn)
            xcb_disconnect(conn);
    }

    bool Start()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        fcntl(fds[1], F_SETFD, 0); // the server writes its display number here
        server.pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                            "1280x1024x24"},
                           OwnEnvironment());
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        name = ":" + number;
        conn = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(conn))
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(conn);
        return true;
    }

    void Drain()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn))
            free(e);
    }

    std::string Title(xcb_window_t w)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string title;
        if (reply)
            title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         size_t(xcb_get_property_value_length(reply)));
        free(reply);
        return title;
    }

    // Waits for the first top-level window that a program maps; false when the program ends first or
    // nothing is mapped within the limit.
    bool WaitForMap(Child& child, Clock::time_point& mapped, std::string& title)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kMapLimitMs);
        for (;;)
        {
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn))
            {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                const bool top = (e->response_type & 0x7F) == XCB_MAP_NOTIFY && !map->override_redirect;
                const xcb_window_t window = map->window;
                free(e);
                if (top)
                {
                    mapped = Clock::now();
                    title = Title(window);
                    return true;
                }
            }
            if (child.Exited() || xcb_connection_has_error(conn))
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{xcb_get_file_descriptor(conn), POLLIN, 0};
            poll(&p, 1, int(std::min<long long>(left.count(), 100)));
        }
    }
};

struct Installation
{
    fs::path dir;
    fs::path tool;
    ~Installation()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }

    // The tool's own copy, its code file written by the installation's script, and a key file with the
    // admin code (not a demonstration code, which the tool refuses).
    bool Make()
    {
        char name[] = "/tmp/sxh-startup-XXXXXX";
        if (!mkdtemp(name))
            return false;
        dir = name;
        fs::create_directories(dir / "config");
        fs::create_directories(dir / "tmp");
        fs::permissions(dir / "tmp", fs::perms::owner_all);
        tool = dir / "SXH480Tool";
        std::error_code ec;
        const char* other = getenv("SXH_STARTUP_TOOL");
        fs::copy_file(other && *other ? other : SXH_TOOL_PATH, tool, ec);
        if (ec)
            return false;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        Child script(Spawn({std::string(SXH_SOURCE_DIR) + "/scripts/write-access-codes", tool.string() + ".codes"},
                           OwnEnvironment(), fds[0]));
        close(fds[0]);
        const std::string codes =
            "BENCHSERVICEA\nBENCHSERVICEB\nBENCHSERVICEC\nBENCHFACTORY\n"
            "BENCHCHECKER\nBENCHMONITOR\nBENCHADMIN\n";
        const bool written = write(fds[1], codes.data(), codes.size()) == ssize_t(codes.size());
        close(fds[1]);
        int status = -1;
        if (script.pid <= 0 || waitpid(script.pid, &status, 0) != script.pid)
            return false;
        script.pid = -1;
        if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        std::ofstream(tool.string() + ".KEY") << "benchadmin\n";
        fs::permissions(tool.string() + ".KEY", fs::perms::owner_read | fs::perms::owner_write);
        return true;
    }
};

Display* g_display = nullptr;
Installation* g_installation = nullptr;

struct Timing
{
    std::vector<double> ms;
    long peakKiB = 0;
    double Median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    double Best() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};
Timing g_dialog, g_tool;

// Exec to the first window mapped, in ms; negative when the program showed nothing, or another window
// than the one it is meant to show first.
double StartOnce(const std::string& program, const char* title, long& peakKiB)
{
    Display& d = *g_display;
    d.Drain();
    const auto start = Clock::now();
    Child child(Spawn({program}, ChildEnvironment(d.name, g_installation->dir)));
    Clock::time_point mapped;
    std::string shown;
    const bool ok = child.pid > 0 && d.WaitForMap(child, mapped, shown);
    child.End();
    peakKiB = std::max(peakKiB, child.peakKiB);
    if (ok && shown != title)
        std::fprintf(stderr, "StartUpBench: %s showed \"%s\" first, not \"%s\"\n", program.c_str(), shown.c_str(),
                     title);
    return ok && shown == title ? std::chrono::duration<double, std::milli>(mapped - start).count() : -1;
}

void BM_StartUpPair(benchmark::State& state)
{
    // Once each unmeasured: the files and the font caches are then as warm for the one as for the other.
    long ignored = 0;
    if (StartOnce(SXH_MINIMAL_DIALOG_PATH, kDialogTitle, ignored) < 0 ||
        StartOnce(g_installation->tool, kToolTitle, ignored) < 0)
    {
        state.SkipWithError("a program showed no window");
        return;
    }
    for (auto _ : state)
    {
        const double dialog = StartOnce(SXH_MINIMAL_DIALOG_PATH, kDialogTitle, g_dialog.peakKiB);
        const double tool = StartOnce(g_installation->tool, kToolTitle, g_tool.peakKiB);
        if (dialog < 0 || tool < 0)
        {
            state.SkipWithError("a program showed no window");
            return;
        }
        g_dialog.ms.push_back(dialog);
        g_tool.ms.push_back(tool);
        state.SetIterationTime((dialog + tool) / 1000);
    }
    state.counters["dialog_ms"] = g_dialog.Median();
    state.counters["tool_ms"] = g_tool.Median();
    state.counters["ratio"] = g_tool.Median() / g_dialog.Median();
    state.counters["dialog_peak_MB"] = double(g_dialog.peakKiB) / 1024;
    state.counters["tool_peak_MB"] = double(g_tool.peakKiB) / 1024;
}

// Nine pairs gave ratios up to a tenth apart in two runs in a row; the median of more pairs moves less.
BENCHMARK(BM_StartUpPair)->Unit(benchmark::kMillisecond)->Iterations(25)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Display display;
    Installation installation;
    if (!display.Start())
    {
        std::fprintf(stderr, "StartUpBench: no virtual display (Xvfb) could be started\n");
        return 1;
    }
    if (!installation.Make())
    {
        std::fprintf(stderr, "StartUpBench: the tool's installation could not be made\n");
        return 1;
    }
    g_display = &display;
    g_installation = &installation;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_dialog.ms.empty() || g_tool.ms.empty())
        return 1;
    const double ratio = g_tool.Median() / g_dialog.Median();
    std::printf("start-up to the mapped dialog, median (best) of %zu: tool %.0f ms (%.0f), minimal Qt dialog %.0f ms "
                "(%.0f); the tool takes %.2f x the dialog's time (allowed %.1f)\n",
                g_tool.ms.size(), g_tool.Median(), g_tool.Best(), g_dialog.Median(), g_dialog.Best(), ratio,
                kAllowed);
    return ratio > kAllowed ? 1 : 0;
}
