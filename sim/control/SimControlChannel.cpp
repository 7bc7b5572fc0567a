/*
 * Finds a running simulated unit's local control socket and exchanges one line with it.
 * SimControlFolder picks the socket folder. SimControlSocketPath turns the SXH_SIMULATOR value
 * into a socket name: a hash of the state file's canonical path, or a per-process name for "1".
 * SimControlFindUnits checks each candidate by sending "status" through SimControlRequest. That
 * function connects a nonblocking Unix stream socket, writes the line and reads up to the first
 * newline, all within one deadline. The verb and fault tables feed SimControlHelpText and the
 * panel, and SimControlStatusFields splits a status answer into fields by name.
 */
#include "SimControlChannel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "WinFile.h"

namespace
{
// Marks the sockets of in-memory units: SimControlSocketPath builds these names and
// SimControlFindUnits scans for them.
const char kMemoryPrefix[] = "sxh-sim-mem-";

// Accepts only an absolute path that is itself a folder (lstat, so a link to a folder fails) owned
// by the calling user, with no group or other permission bits. A null pointer, as getenv gives for
// an unset variable, is rejected first.
bool OwnPrivateFolder(const char* path)
{
    struct stat st;
    return path && path[0] == '/' && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

// The state file's real folder with its name: the same text from any current folder and through
// any link to the folder. The file itself may not exist yet.
std::string CanonicalStateFile(const std::string& value)
{
    // Only the folder part goes through realpath, since the file may not exist yet. Example:
    // "state.txt" from /home/u/p gives folder ".", which resolves to "/home/u/p", so the result is
    // "/home/u/p/state.txt". "/x" gives folder "/", whose real path already ends in '/', so the
    // result is "/x". When realpath fails the value comes back unchanged, and two spellings of the
    // same missing folder then hash differently.
    const size_t slash = value.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : value.substr(0, slash);
    const std::string name = slash == std::string::npos ? value : value.substr(slash + 1);
    char real[PATH_MAX];
    if (!realpath(folder.c_str(), real))
        return value;
    std::string out = real;
    if (out.back() != '/')
        out += '/';
    return out + name;
}

// 64-bit FNV-1a over the bytes of the text: each byte is xored in and then multiplied by the
// prime, so equal texts always give equal socket names.
std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Owns one descriptor and closes it on every return path of SimControlRequest. Copying is deleted
// so a descriptor is never closed twice.
struct Fd
{
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Milliseconds left until the deadline, clamped at 0. Once the deadline has passed, poll gets 0,
// returns at once with no event, and the caller reports a timeout.
int Remaining(std::chrono::steady_clock::time_point end)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// A socket counts only if a "status" request gets a newline-ended answer within one second. A
// leftover socket file of a process that is gone fails to connect and is skipped.
bool Answers(const std::string& path)
{
    std::string answer;
    return SimControlRequest(path, "status", &answer, 1000);
}
} // namespace

std::string SimControlFolder()
{
    // XDG_RUNTIME_DIR is used only when OwnPrivateFolder accepts it. Otherwise the temporary
    // folder from GetTempPathA is used.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (OwnPrivateFolder(runtime))
        return runtime;
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    // A zero count, or one that fills the buffer, gives an empty folder, and every caller then
    // finds no socket.
    if (n == 0 || n >= sizeof temp)
        return std::string();
    std::string folder(temp, n);
    // Trailing slashes are cut so that folder + "/" + name has exactly one separator. A lone "/"
    // is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string SimControlSocketPath(const std::string& folder, const std::string& value, long pid)
{
    // These values mean that no simulated unit was asked for. The same set is rejected by
    // sxh-sim's main before it looks for units.
    if (value.empty() || value == "0" || folder.empty())
        return std::string();
    if (value == "1")
        return folder + "/" + kMemoryPrefix + std::to_string(pid) + ".sock";
    // 16 hex digits plus the terminating NUL fill the 17 bytes exactly.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(CanonicalStateFile(value))));
    return folder + "/sxh-sim-" + hash + ".sock";
}

std::vector<std::string> SimControlFindUnits(const std::string& value, long pid)
{
    const std::string folder = SimControlFolder();
    std::vector<std::string> found;
    // A state file, or "1" with a given pid, names exactly one socket, which is probed once. Only
    // "1" without a pid scans the folder.
    if (value != "1" || pid > 0)
    {
        const std::string path = SimControlSocketPath(folder, value, pid);
        if (!path.empty() && Answers(path))
            found.push_back(path);
        return found;
    }
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return found;
    while (dirent* e = readdir(dir))
    {
        const std::string name = e->d_name;
        // Keeps names that start with the in-memory prefix, end in ".sock" and whose unit answers.
        // The probes run one after another, so a socket that accepts but stays silent costs up to
        // one second.
        if (name.rfind(kMemoryPrefix, 0) == 0 && name.size() > 5 &&
            name.compare(name.size() - 5, 5, ".sock") == 0 && Answers(folder + "/" + name))
            found.push_back(folder + "/" + name);
    }
    closedir(dir);
    return found;
}

bool SimControlPeerAllowed(uid_t peer, uid_t owner)
{
    return peer == owner;
}

bool SimControlRequest(const std::string& socketPath, const std::string& line, std::string* answer,
                       int timeoutMs)
{
    // Clearing first means every failure path leaves only its own reason in *answer.
    answer->clear();
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path exactly as long as the field is
    // refused as well.
    if (socketPath.size() >= sizeof addr.sun_path)
    {
        *answer = "the socket path is too long: " + socketPath;
        return false;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.fd < 0 || ::connect(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    {
        // A local stream socket connects at once or not at all.
        *answer = "no simulated unit answers at " + socketPath + " (" + std::strerror(errno) + ")";
        return false;
    }
    // One deadline covers both sending and receiving, so the whole exchange never takes much
    // longer than timeoutMs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string request = line + "\n";
    size_t sent = 0;
    while (sent < request.size())
    {
        pollfd p = {s.fd, POLLOUT, 0};
        if (::poll(&p, 1, Remaining(end)) <= 0)
        {
            *answer = "the simulated unit took no request";
            return false;
        }
        // MSG_NOSIGNAL makes a peer that has closed produce an error instead of SIGPIPE. On an
        // error the loop stops and still tries to read, as the comment below explains.
        const ssize_t n = ::send(s.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    // The unit may refuse before it reads: its answer still counts.
    std::string got;
    for (;;)
    {
        pollfd p = {s.fd, POLLIN, 0};
        if (::poll(&p, 1, Remaining(end)) <= 0)
        {
            *answer = "the simulated unit did not answer in time";
            return false;
        }
        char buf[512];
        const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
        // With a nonblocking socket, poll may report readiness and recv still find nothing or be
        // interrupted, so the wait is repeated. The deadline still bounds it.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
        // Only the text before the first newline is returned. Any bytes after it are dropped.
        const size_t eol = got.find('\n');
        if (eol != std::string::npos)
        {
            *answer = got.substr(0, eol);
            return true;
        }
        // Caps the unanswered buffer at 64 times the line limit (65536 bytes), so a peer that
        // never sends a newline cannot make it grow without end.
        if (got.size() > 64 * kSimControlMaxLine)
            break;
    }
    *answer = "the simulated unit closed the channel without an answer";
    return false;
}

const std::vector<SimControlVerb>& SimControlVerbs()
{
    // Built once on first use. The words column is the syntax shown in the help; the unit's own
    // check and the panel read the same entries.
    static const std::vector<SimControlVerb> verbs = {
        {"status",
         "the tray, the sheet in the path, the sensor bits, cover, keys, what the hand holds, regist words, "
         "counters and the faults switched on here"},
        {"load KIND [COUNT] [KIND [COUNT]]...",
         "put COUNT (1 to 100, default 1) of each KIND on the tray in one motion, fed in the order given "
         "after those already there: white (a white sheet), regist (the registration chart), scale (the "
         "scale chart), document (a text page printed on both sides); the tray holds 100"},
        {"unload", "take every sheet off the tray"},
        {"clear-jam", "take a jammed sheet, or one held at the exit, out of the paper path"},
        {"cover open|close", "open or close the cover"},
        {"press start|regist|feed",
         "hold the Start key down, or a sheet by hand at the registration or feed sensor"},
        {"release start|regist|feed", "let go of it"},
        {"press wireless",
         "push the WIRELESS button: the unit leaves USB and comes back on the wireless link"},
        {"flapper on|off", "turn the flapper lever off the U-turn path (status bit 10) or back onto it"},
        {"unplug", "pull the unit's cable: it leaves the bus"},
        {"plug", "plug it in again"},
        {"next-unit", "unplug this unit and attach the next one of the line: a new unit, kept in memory"},
        {"fault NAME on [ARGS]", "switch a named fault on (the faults are listed below)"},
        {"fault NAME off", "switch it off: that part of the unit is healthy again"},
    };
    return verbs;
}

const std::vector<SimControlVerb>& SimControlFaults()
{
    // Each entry's first word is the fault's name and the rest of words lists its arguments.
    // SimPanel::FaultGroup splits the entries at the first blank.
    static const std::vector<SimControlVerb> faults = {
        {"residue-extra BYTES", "the short READ that ends a page reports BYTES more residue than it had"},
        {"partial-line BYTES", "a page ends with BYTES of a line that is not whole"},
        {"jam-at-read N", "READ N of a feed scan delivers half its data and jams (3/80/00)"},
        {"main-motor-error CODE",
         "the main motor does not start: 4/80/04, diagnostic CODE in hex (E20, E99, 0)"},
        {"pick-motor-error CODE", "the pick motor does not start: 4/80/04, diagnostic CODE in hex (E30)"},
        {"diagnostic-fails", "RECEIVE DIAGNOSTIC RESULTS answers CHECK CONDITION"},
        {"cover-open", "the cover sensor reads open whatever the cover does"},
        {"dead-side front|back", "no LED of that side gives light"},
        {"weak-led SIDE red|green|blue FRACTION", "one LED gives FRACTION of its nominal light"},
        {"dark-level SIDE LEVEL", "the side's dark level before the gain (healthy 154)"},
        {"stuck-plane SIDE COLOUR [RATE]", "one colour plane of a side reads 4095 (or a share RATE of its cells)"},
        {"bad-pixels SIDE COLOUR RATE", "a share RATE (0 to 1) of one plane's cells are dead"},
        {"cross-talk SIDE COLOUR AMOUNT [other-side]",
         "one LED leaks AMOUNT of its light into the other planes"},
        {"flash-write-error [PASSING]", "the flash write after PASSING good ones answers 4/0C/00"},
        {"flash-stale-read", "flash reads answer the cells as they are now, whatever is written later"},
        {"flash-erase-ignored", "a flash erase answers GOOD and changes nothing"},
        {"load-interrupted [MS]",
         "a firmware load leaves the bus after the special block's erase; back in boot mode"},
        {"reenumeration-delay MS|never", "a restarted unit is back on the bus after MS (healthy 2000)"},
        {"boot-mode", "the unit runs its boot program"},
        {"vital-data-fails", "the vital data page (INQUIRY F0) fails"},
        {"feed-factor FACTOR", "sheet length in lines against its true length (healthy 0.9975)"},
        {"leading-offset DOTS", "mechanical offset before the leading edge, 600-dpi dots (healthy 80)"},
        {"trailing-offset DOTS", "mechanical offset after the trailing edge, 600-dpi dots (healthy 80)"},
        {"edge-one-column", "the sheets' bands cover only the left half: one column sees an edge"},
        {"sensor-chatter", "the paper and key bits flip at every status read"},
        {"stuck-bits MASK", "status bits (hex) that read as set whatever happens"},
        {"uss-sonic LEVEL", "ultrasonic level without paper (healthy 130)"},
        {"uss-noise LEVEL", "ultrasonic noise (healthy 10)"},
        {"wireless-version-mismatch", "the wireless module reports version 9.9.9"},
        {"wireless-led-stuck BITS",
         "the wireless LEDs answer BITS (bit 1 LED 1, bit 0 LED 2) whatever the pattern"},
        {"wireless-power-low", "radio power A = 50, B = 100: A is not above B / 2"},
        {"device-versions-empty", "the device version list is empty"},
        {"device-version-wrong", "MAIN reports version 0.99"},
        {"device-version-name-full", "a 16-character device name without NUL"},
        {"device-versions-over-hundred", "120 device version entries"},
        {"events-never-empty", "the event queue never runs empty"},
        {"service-page-fails", "reading the service data page fails"},
        {"data-out-length-error", "the next WRITE(10) answers 5/1A/00"},
        {"sensor-reply-bytes N", "the sensor status reply carries N bytes (healthy 4)"},
        {"uss-reply-bytes N", "the ultrasonic page reply carries N bytes (healthy 128)"},
        {"feed-initial VALUE", "the feed sensor's second value, FF 4F (healthy 2000)"},
        {"paper-detect LEVEL", "A/D channel 3 without paper (healthy 40)"},
        {"no-eject", "a sheet never leaves the exit"},
        {"sense-unavailable", "REQUEST SENSE fails"},
        {"double-feed", "every fed sheet is two sheets on top of each other"},
        {"feed-sensor-flicker STEP", "A/D channel 2 reads STEP higher at every tenth read"},
        {"ir-receiver-dead", "the double-feed IR receiver no longer follows its light"},
    };
    return faults;
}

std::string SimControlHelpText()
{
    std::string text;
    // Pads each verb to column 42 (two indent characters plus 40), but always leaves at least two
    // blanks. Example: "unload" (6 characters) gets 34 blanks. The 35-character load syntax gets
    // 5. Words of 38 or more characters get 2, which pushes their help further right.
    auto add = [&](const SimControlVerb& v, const char* indent)
    {
        std::string words = v.words;
        text += indent + words;
        text += std::string(words.size() + 2 < 40 ? 40 - words.size() : 2, ' ');
        text += v.help;
        text += '\n';
    };
    for (const SimControlVerb& v : SimControlVerbs())
        add(v, "  ");
    text += "\nNamed faults (fault NAME on ...):\n";
    for (const SimControlVerb& v : SimControlFaults())
        add(v, "  ");
    return text;
}

std::map<std::string, std::string> SimControlStatusFields(const std::string& status)
{
    std::map<std::string, std::string> fields;
    // Starting at the first blank skips the leading "ok". Example: "ok tray=1:white path=none"
    // gives tray -> "1:white" and path -> "none".
    size_t at = status.find(' ');
    while (at != std::string::npos)
    {
        const size_t next = status.find(' ', at + 1);
        const std::string field =
            status.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const size_t eq = field.find('=');
        // A field with no '=' (or the empty field between two blanks) is ignored. The value keeps
        // any later '='. A repeated name keeps its last value.
        if (eq != std::string::npos)
            fields[field.substr(0, eq)] = field.substr(eq + 1);
        at = next;
    }
    return fields;
}
