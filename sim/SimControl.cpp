/*
 * Serves the simulated unit's control channel, a Unix stream socket on which a local client sends
 * one line and gets one line back. Serve runs on its own thread and polls a wake pipe that stops
 * it, a take pipe that makes it bind the path again, and the listening socket. Each accepted
 * connection is checked for the peer's user, read up to a line end within a time limit, answered
 * through SimControlAnswer and drained before it closes. SimControlAnswer checks the text and
 * passes the words to Carry, which runs one verb on the installed unit. Fault switches go through
 * FaultTable, and any Refused becomes an error line.
 */
#include "SimControl.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "SimBus.h"
#include "SimBytes.h"
#include "SimControlChannel.h"
#include "SimFaults.h"
#include "SimFlash.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimSensors.h"
#include "SimStatusState.h"
#include "SimVendorState.h"
#include "SimVersions.h"
#include "SimWireless.h"

namespace
{
// Real-time limit, in ms, for reading a request line and again for sending its answer.
const int kReadMs = 2000;
// These two bound, in time and in bytes, how long a connection that has been answered is drained
// before it closes.
const int kDrainMs = 500;
const size_t kDrainBytes = 1 << 20;
// The tray's capacity; load refuses any request that would pass it.
const int kMaxSheets = 100;

// Sensor status bits as status and the hand verbs use them. kCover has two bits set: status calls
// the cover open when either bit is set, but held lists it only when both are.
const DWORD kStartKey = 0x80000000;
const DWORD kCover = 0x04000004;
const DWORD kRegistSensor = 0x02000000;
const DWORD kFeedSensor = 0x01000000;
const DWORD kExitSensor = 0x00000100;
const DWORD kFlapper = 0x00000400;

// A request that cannot be carried out; nothing has been changed when it is thrown.
struct Refused
{
    std::string why;
};

using Words = std::vector<std::string>;

// Splits on any whitespace, so runs of blanks or tabs count as one break, and leading or trailing
// ones vanish.
Words Split(const std::string& line)
{
    Words w;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        w.push_back(word);
    return w;
}

// The counts include the verb itself: "fault weak-led on front red 0.5" is six words.
void Arity(const Words& w, size_t min, size_t max, const char* usage)
{
    if (w.size() < min || w.size() > max)
        throw Refused{std::string("usage: ") + usage};
}

// errno is cleared first. An empty text, trailing characters, an overflow or a value outside
// min..max is refused. strtol also takes a leading '+', so "+2" reads as 2.
long Integer(const std::string& text, long min, long max, int base = 10)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, base);
    if (text.empty() || *end || errno || v < min || v > max)
        throw Refused{"not a number from " + std::to_string(min) + " to " + std::to_string(max) + ": " +
                      text};
    return v;
}

// strtoull would silently wrap a text that starts with '-', so such a text is refused by hand, as
// is any value above 32 bits. In base 16, strtoull also accepts a 0x prefix.
DWORD Hex(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 16);
    if (text.empty() || *end || errno || v > 0xFFFFFFFFull || text[0] == '-')
        throw Refused{"not a hexadecimal 32-bit value: " + text};
    return DWORD(v);
}

// The test is written as !(v >= min && v <= max), so a NaN, which compares false both ways, is
// refused too. An overflow to infinity falls outside the range.
double Real(const std::string& text, double min, double max)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !(v >= min && v <= max))
    {
        std::ostringstream s;
        s << "not a number from " << min << " to " << max << ": " << text;
        throw Refused{s.str()};
    }
    return v;
}

// The index that the fault arrays use: front 0, back 1.
int Side(const std::string& text)
{
    if (text == "front")
        return 0;
    if (text == "back")
        return 1;
    throw Refused{"not a side (front or back): " + text};
}

// The index that the fault arrays use: red 0, green 1, blue 2.
int Colour(const std::string& text)
{
    const char* names[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i)
        if (text == names[i])
            return i;
    throw Refused{"not a colour (red, green or blue): " + text};
}

// What the channel has switched on, to report it and to take its rules away again.
struct ControlFaults
{
    std::map<std::string, std::string> on; // name, its arguments as given
    std::map<std::string, int> rules;      // name, the rule id
};

// Takes the named rule out of the unit and out of the record; nothing happens when no rule is kept
// under that name.
void DropRule(SimDevice& d, const std::string& name)
{
    ControlFaults& c = d.Component<ControlFaults>();
    auto it = c.rules.find(name);
    if (it == c.rules.end())
        return;
    SimRemoveFault(d, it->second);
    c.rules.erase(it);
}

// Any earlier rule of the same name is dropped first, so switching a fault on twice leaves a
// single rule. An id of 0 is not recorded.
void KeepRule(SimDevice& d, const std::string& name, int id)
{
    DropRule(d, name);
    if (id)
        d.Component<ControlFaults>().rules[name] = id;
}

// A rule that fails every matching command, with no limit on the count, with one fixed sense; a
// byte2 of -1 matches any byte 2.
SimFaultRule FailingRule(int opcode, int byte2)
{
    SimFaultRule r;
    r.opcode = opcode;
    r.byte2 = byte2;
    r.times = kSimFaultForever;
    r.sense = SimSense::Of(4, 0x4400);
    return r;
}

// The list that the device-version faults are undone to, with MAIN and BOOT taken from the unit's
// identity.
std::vector<SimVersionEntry> HealthyDeviceVersions(SimDevice& d)
{
    return {{"MAIN", d.Identity().revision}, {"BOOT", d.Identity().bootRevision}, {"DFD SUB", "1.00"}};
}

// One named fault: its argument count after "on", how it is switched on (parse first, then change)
// and how the healthy part comes back.
struct FaultImpl
{
    const char* name;
    size_t minArgs, maxArgs;
    std::function<void(SimDevice&, const Words&)> on;
    std::function<void(SimDevice&)> off;
};

SimPhysicalFaults& F(SimDevice& d)
{
    return SimFaultsOf(d);
}

const std::vector<FaultImpl>& FaultTable()
{
    // A default-made SimPhysicalFaults supplies the healthy values that several off handlers
    // restore. The table is built once and shared by every unit.
    static const SimPhysicalFaults healthy;
    static const std::vector<FaultImpl> table = {
        {"residue-extra", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).residueExtra = DWORD(Integer(a[0], 0, 1 << 30)); },
         [](SimDevice& d) { F(d).residueExtra = 0; }},
        {"partial-line", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).partialLineBytes = DWORD(Integer(a[0], 0, 1 << 20)); },
         [](SimDevice& d) { F(d).partialLineBytes = 0; }},
        {"jam-at-read", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).jamAtRead = int(Integer(a[0], 1, 1 << 20)); },
         [](SimDevice& d) { F(d).jamAtRead = 0; }},
        {"main-motor-error", 1, 1, [](SimDevice& d, const Words& a) { F(d).mainMotorError = Hex(a[0]); },
         [](SimDevice& d) { F(d).mainMotorError = 0; }},
        {"pick-motor-error", 1, 1, [](SimDevice& d, const Words& a) { F(d).pickMotorError = Hex(a[0]); },
         [](SimDevice& d) { F(d).pickMotorError = 0; }},
        {"diagnostic-fails", 0, 0,
         [](SimDevice& d, const Words&)
         { KeepRule(d, "diagnostic-fails", SimAddFault(d, FailingRule(0x1C, -1))); },
         [](SimDevice& d) { DropRule(d, "diagnostic-fails"); }},
        {"cover-open", 0, 0, [](SimDevice& d, const Words&) { F(d).coverOpen = true; },
         [](SimDevice& d) { F(d).coverOpen = false; }},
        {"dead-side", 1, 1, [](SimDevice& d, const Words& a) { F(d).deadSide[Side(a[0])] = true; },
         [](SimDevice& d) { F(d).deadSide[0] = F(d).deadSide[1] = false; }},
        {"weak-led", 3, 3,
         [](SimDevice& d, const Words& a)
         {
             // Side and colour are parsed before any field changes, so a bad word leaves the unit
             // as it was, as Refused requires.
             const int side = Side(a[0]), colour = Colour(a[1]);
             F(d).ledStrength[side][colour] = Real(a[2], 0, 1);
         },
         [](SimDevice& d)
         {
             for (auto& side : F(d).ledStrength)
                 for (double& led : side)
                     led = 1;
         }},
        {"dark-level", 2, 2,
         [](SimDevice& d, const Words& a)
         {
             const int side = Side(a[0]);
             F(d).darkLevel[side] = Real(a[1], 0, 4095);
         },
         [](SimDevice& d)
         { F(d).darkLevel[0] = healthy.darkLevel[0], F(d).darkLevel[1] = healthy.darkLevel[1]; }},
        {"stuck-plane", 2, 3,
         [](SimDevice& d, const Words& a)
         {
             const int side = Side(a[0]), colour = Colour(a[1]);
             // With no rate given, the plane is stuck at a rate of 1.
             const double rate = a.size() == 3 ? Real(a[2], 0, 1) : 1;
             F(d).stuckSide = side, F(d).stuckColour = colour, F(d).stuckRate = rate;
         },
         [](SimDevice& d) { F(d).stuckSide = F(d).stuckColour = -1, F(d).stuckRate = 1; }},
        {"bad-pixels", 3, 3,
         [](SimDevice& d, const Words& a)
         {
             const int side = Side(a[0]), colour = Colour(a[1]);
             const double rate = Real(a[2], 0, 1);
             F(d).badPixelSide = side, F(d).badPixelColour = colour, F(d).badPixelRate = rate;
         },
         [](SimDevice& d) { F(d).badPixelSide = F(d).badPixelColour = -1, F(d).badPixelRate = 0; }},
        {"cross-talk", 3, 4,
         [](SimDevice& d, const Words& a)
         {
             const int side = Side(a[0]), colour = Colour(a[1]);
             const double amount = Real(a[2], 0, 1);
             // Only the literal word other-side is accepted as a fourth word, and it alone sets
             // crossTalkOtherSide.
             if (a.size() == 4 && a[3] != "other-side")
                 throw Refused{"the fourth word can only be other-side: " + a[3]};
             F(d).crossTalkSide = side, F(d).crossTalkColour = colour, F(d).crossTalk = amount;
             F(d).crossTalkOtherSide = a.size() == 4;
         },
         [](SimDevice& d)
         {
             F(d).crossTalkSide = F(d).crossTalkColour = -1, F(d).crossTalk = 0;
             F(d).crossTalkOtherSide = false;
         }},
        {"flash-write-error", 0, 1,
         [](SimDevice& d, const Words& a)
         {
             // The count is parsed before the old rule is dropped; with no count, 0 is passed.
             const DWORD passing = a.empty() ? 0 : DWORD(Integer(a[0], 0, 1 << 20));
             // The earlier rule goes before the new one is injected, so the two never act
             // together; the drop inside KeepRule then finds nothing.
             DropRule(d, "flash-write-error");
             KeepRule(d, "flash-write-error", SimInjectFault(d, SimNamedFault::FlashWriteError, passing));
         },
         [](SimDevice& d) { DropRule(d, "flash-write-error"); }},
        {"flash-stale-read", 0, 0, [](SimDevice& d, const Words&) { SimFlashFreezeReads(d, true); },
         [](SimDevice& d) { SimFlashFreezeReads(d, false); }},
        {"flash-erase-ignored", 0, 0, [](SimDevice& d, const Words&) { SimFlashOf(d).eraseIgnored = true; },
         [](SimDevice& d) { SimFlashOf(d).eraseIgnored = false; }},
        {"load-interrupted", 0, 1,
         [](SimDevice& d, const Words& a)
         {
             // From 1 to 600000 when given, 0 when left out.
             const DWORD ms = a.empty() ? 0 : DWORD(Integer(a[0], 1, 600000));
             DropRule(d, "load-interrupted");
             KeepRule(d, "load-interrupted", SimInjectFault(d, SimNamedFault::LoadInterrupted, ms));
         },
         [](SimDevice& d) { DropRule(d, "load-interrupted"); }},
        {"reenumeration-delay", 1, 1,
         [](SimDevice& d, const Words& a)
         { SimStatusOf(d).restartAbsentMs = a[0] == "never" ? INFINITE : DWORD(Integer(a[0], 0, 600000)); },
         [](SimDevice& d) { SimStatusOf(d).restartAbsentMs = SimStatusState().restartAbsentMs; }},
        {"boot-mode", 0, 0, [](SimDevice& d, const Words&) { d.SetBootMode(true); },
         [](SimDevice& d) { d.SetBootMode(false); }},
        {"vital-data-fails", 0, 0,
         [](SimDevice& d, const Words&)
         {
             DropRule(d, "vital-data-fails");
             KeepRule(d, "vital-data-fails", SimInjectFault(d, SimNamedFault::VitalDataFails));
         },
         [](SimDevice& d) { DropRule(d, "vital-data-fails"); }},
        {"feed-factor", 1, 1, [](SimDevice& d, const Words& a) { F(d).feedFactor = Real(a[0], 0.5, 1.5); },
         [](SimDevice& d) { F(d).feedFactor = healthy.feedFactor; }},
        {"leading-offset", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).leadingOffset = int(Integer(a[0], -1000, 1000)); },
         [](SimDevice& d) { F(d).leadingOffset = healthy.leadingOffset; }},
        {"trailing-offset", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).trailingOffset = int(Integer(a[0], -1000, 1000)); },
         [](SimDevice& d) { F(d).trailingOffset = healthy.trailingOffset; }},
        {"edge-one-column", 0, 0, [](SimDevice& d, const Words&) { F(d).edgeOneColumn = true; },
         [](SimDevice& d) { F(d).edgeOneColumn = false; }},
        {"sensor-chatter", 0, 0, [](SimDevice& d, const Words&) { F(d).sensorChatter = true; },
         [](SimDevice& d) { F(d).sensorChatter = false; }},
        {"stuck-bits", 1, 1, [](SimDevice& d, const Words& a) { F(d).stuckBits = Hex(a[0]); },
         [](SimDevice& d) { F(d).stuckBits = 0; }},
        {"uss-sonic", 1, 1, [](SimDevice& d, const Words& a) { F(d).ussSonic = BYTE(Integer(a[0], 0, 255)); },
         [](SimDevice& d) { F(d).ussSonic = healthy.ussSonic; }},
        {"uss-noise", 1, 1, [](SimDevice& d, const Words& a) { F(d).ussNoise = BYTE(Integer(a[0], 0, 255)); },
         [](SimDevice& d) { F(d).ussNoise = healthy.ussNoise; }},
        {"wireless-version-mismatch", 0, 0,
         [](SimDevice& d, const Words&) { SimInjectFault(d, SimNamedFault::WirelessVersionMismatch); },
         [](SimDevice& d) {
             // Undone by setting the module list to one fixed WLAN MODULE version, not by dropping
             // a rule: the on side keeps no rule id.
             SimSetModuleVersions(d, {{"WLAN MODULE", "1.0.3"}});
         }},
        {"wireless-led-stuck", 1, 1,
         [](SimDevice& d, const Words& a)
         { SimInjectFault(d, SimNamedFault::WirelessLedStuck, DWORD(Integer(a[0], 0, 3))); },
         [](SimDevice& d) { SimWirelessOf(d).ledStuck = false; }},
        {"wireless-power-low", 0, 0,
         [](SimDevice& d, const Words&) { SimInjectFault(d, SimNamedFault::WirelessPowerLow); },
         [](SimDevice& d) { SimSetWirelessPower(d, 90, 100); }},
        {"device-versions-empty", 0, 0,
         [](SimDevice& d, const Words&) { SimInjectFault(d, SimNamedFault::DeviceVersionsEmpty); },
         [](SimDevice& d) { SimSetDeviceVersions(d, HealthyDeviceVersions(d)); }},
        {"device-version-wrong", 0, 0,
         [](SimDevice& d, const Words&) { SimInjectFault(d, SimNamedFault::DeviceVersionWrong); },
         [](SimDevice& d) { SimSetDeviceVersions(d, HealthyDeviceVersions(d)); }},
        {"device-version-name-full", 0, 0,
         [](SimDevice& d, const Words&) { SimInjectFault(d, SimNamedFault::DeviceVersionNameFull); },
         [](SimDevice& d) { SimSetDeviceVersions(d, HealthyDeviceVersions(d)); }},
        {"device-versions-over-hundred", 0, 0,
         [](SimDevice& d, const Words&) { SimInjectFault(d, SimNamedFault::DeviceVersionsOverHundred); },
         [](SimDevice& d) { SimSetDeviceVersions(d, HealthyDeviceVersions(d)); }},
        {"events-never-empty", 0, 0,
         [](SimDevice& d, const Words&) { SimStatusOf(d).eventsNeverEmpty = true; },
         [](SimDevice& d) { SimStatusOf(d).eventsNeverEmpty = false; }},
        {"service-page-fails", 0, 0,
         [](SimDevice& d, const Words&)
         { KeepRule(d, "service-page-fails", SimAddFault(d, FailingRule(0x28, 0x8C))); },
         [](SimDevice& d) { DropRule(d, "service-page-fails"); }},
        {"data-out-length-error", 0, 0,
         [](SimDevice& d, const Words&)
         {
             DropRule(d, "data-out-length-error");
             KeepRule(d, "data-out-length-error", SimInjectFault(d, SimNamedFault::DataOutLengthError));
         },
         [](SimDevice& d) { DropRule(d, "data-out-length-error"); }},
        {"sensor-reply-bytes", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).sensorReplyBytes = DWORD(Integer(a[0], 0, 4)); },
         [](SimDevice& d) { F(d).sensorReplyBytes = healthy.sensorReplyBytes; }},
        {"uss-reply-bytes", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).ussReplyBytes = DWORD(Integer(a[0], 0, 128)); },
         [](SimDevice& d) { F(d).ussReplyBytes = healthy.ussReplyBytes; }},
        {"feed-initial", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).feedInitialValue = WORD(Integer(a[0], 0, 65535)); },
         [](SimDevice& d) { F(d).feedInitialValue = healthy.feedInitialValue; }},
        {"paper-detect", 1, 1,
         [](SimDevice& d, const Words& a) { SimVendorOf(d).adValues[3] = BYTE(Integer(a[0], 0, 255)); },
         [](SimDevice& d) { SimVendorOf(d).adValues[3] = SimVendorState().adValues[3]; }},
        {"no-eject", 0, 0, [](SimDevice& d, const Words&) { F(d).noEject = true; },
         [](SimDevice& d) { F(d).noEject = false; }},
        {"sense-unavailable", 0, 0,
         [](SimDevice& d, const Words&)
         { KeepRule(d, "sense-unavailable", SimAddFault(d, FailingRule(0x03, -1))); },
         [](SimDevice& d) { DropRule(d, "sense-unavailable"); }},
        {"double-feed", 0, 0, [](SimDevice& d, const Words&) { F(d).doubleFeed = true; },
         [](SimDevice& d) { F(d).doubleFeed = false; }},
        {"feed-sensor-flicker", 1, 1,
         [](SimDevice& d, const Words& a) { F(d).feedSensorFlicker = int(Integer(a[0], -255, 255)); },
         [](SimDevice& d) { F(d).feedSensorFlicker = 0; }},
        {"ir-receiver-dead", 0, 0, [](SimDevice& d, const Words&) { SimSensorsOf(d).irReceiverDead = true; },
         [](SimDevice& d) { SimSensorsOf(d).irReceiverDead = false; }},
    };
    return table;
}

// Finds the entry by name before it takes the unit's lock. Under the lock it either runs off and
// forgets the arguments, or checks the argument count, runs on and records the arguments joined by
// colons. For example, "fault weak-led on front red 0.5" is recorded as front:red:0.5, and status
// shows it as weak-led:front:red:0.5.
std::string Fault(SimDevice& d, const Words& w)
{
    // At least three words (fault, NAME, on or off) and at most seven, which leaves room for four
    // arguments after on.
    Arity(w, 3, 7, "fault NAME on [ARGS] | fault NAME off");
    const FaultImpl* impl = nullptr;
    for (const FaultImpl& f : FaultTable())
        if (w[1] == f.name)
            impl = &f;
    if (!impl)
        throw Refused{"unknown fault: " + w[1] + " (sxh-sim --help lists them)"};
    // The unit's lock keeps commands out while the fault's fields and rules change.
    std::lock_guard<std::recursive_mutex> lock(d.Mutex());
    ControlFaults& c = d.Component<ControlFaults>();
    if (w[2] == "off")
    {
        Arity(w, 3, 3, "fault NAME off");
        impl->off(d);
        c.on.erase(w[1]);
        return "ok";
    }
    if (w[2] != "on")
        throw Refused{"expected on or off after the fault's name: " + w[2]};
    const Words args(w.begin() + 3, w.end());
    // A wrong count is answered with the usage of the matching SimControlFaults entry, found by
    // its words being the name alone or the name and a blank. For words "NAME A B" the answer is
    // "usage: fault NAME on A B".
    if (args.size() < impl->minArgs || args.size() > impl->maxArgs)
    {
        const std::string name = impl->name;
        for (const SimControlVerb& v : SimControlFaults())
        {
            const std::string words = v.words;
            if (words == name || words.rfind(name + " ", 0) == 0)
                throw Refused{"usage: fault " + name + " on" + words.substr(name.size())};
        }
        throw Refused{"wrong number of arguments"};
    }
    // When an argument does not parse, on throws before it changes anything, and the record below
    // is skipped.
    impl->on(d, args);
    std::string shown;
    for (const std::string& a : args)
        shown += (shown.empty() ? "" : ":") + a;
    c.on[w[1]] = shown;
    return "ok";
}

// A word after a sheet's kind that is meant as its count, good or bad ("3", "0", "-1", "+2").
bool IsCount(const std::string& word)
{
    // A sign counts as well, so "-1" or "+2" reaches Integer and is refused there as out of range,
    // instead of being read as a sheet kind.
    return !word.empty() &&
           (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '+');
}

// An unknown kind is refused before anything goes into the tray.
SimSheet SheetOfKind(const std::string& kind)
{
    if (kind == "white")
        return SimSheet::White();
    if (kind == "regist")
        return SimSheet::RegistChart();
    if (kind == "scale")
        return SimSheet::ScaleChart();
    if (kind == "document")
        return SimSheet::Document();
    throw Refused{"not a sheet (white, regist, scale or document): " + kind};
}

// The "?" covers a value outside the listed places.
const char* PlaceName(SimSheetPlace place)
{
    switch (place)
    {
    case SimSheetPlace::None:
        return "none";
    case SimSheetPlace::Moving:
        return "moving";
    case SimSheetPlace::Registration:
        return "registration";
    case SimSheetPlace::ScanLine:
        return "scan-line";
    case SimSheetPlace::Scanning:
        return "scanning";
    case SimSheetPlace::Exit:
        return "exit";
    case SimSheetPlace::Jammed:
        return "jammed";
    }
    return "?";
}

// The current unit's number: status shows it and next-unit raises it. It has its own lock because
// no unit's lock covers it.
int g_unit = 1;
std::mutex g_unitLock;

// IsPresent is read before the unit's lock is taken; the rest of the report is read under that
// lock, so all of it comes from one moment of the unit.
std::string Status(SimDevice& d)
{
    const bool present = d.IsPresent();
    std::lock_guard<std::recursive_mutex> lock(d.Mutex());
    std::ostringstream s;
    {
        std::lock_guard<std::mutex> unit(g_unitLock);
        s << "ok unit=" << g_unit;
    }
    s << " present=" << (present ? "yes" : "no")
      << " link=" << (d.Store().GetInt("vpd.wireless") ? "wireless" : "usb")
      << " mode=" << (d.InBootMode() ? "boot" : "firmware");
    const DWORD bits = SimSensorStatusPeek(d);
    SimPaperPath& p = SimPaperOf(d);
    // The tray from the top, runs of one kind counted: "3:regist,white*2".
    s << " tray=" << p.tray.size();
    // Runs of equal kinds are compared by text with strcmp. For a tray of white, white, regist,
    // the first run gives ":white*2" and the next ",regist", so the field reads
    // tray=3:white*2,regist.
    for (size_t i = 0; i < p.tray.size();)
    {
        size_t n = 1;
        while (i + n < p.tray.size() && std::strcmp(p.tray[i + n].kind, p.tray[i].kind) == 0)
            ++n;
        s << (i ? "," : ":") << p.tray[i].kind;
        if (n > 1)
            s << "*" << n;
        i += n;
    }
    s << " path=" << (p.sheet ? std::string(p.sheet->kind) + ":" + PlaceName(p.place) : std::string("empty"));
    char hex[16];
    // hex has room for 0x, eight digits and the terminator.
    std::snprintf(hex, sizeof hex, "0x%08X", unsigned(bits));
    auto on = [&](DWORD bit) { return (bits & bit) ? "on" : "off"; };
    s << " bits=" << hex << " cover=" << ((bits & kCover) ? "open" : "closed") << " start=" << on(kStartKey)
      << " regist=" << on(kRegistSensor) << " feed=" << on(kFeedSensor) << " exit=" << on(kExitSensor)
      << " flapper=" << on(kFlapper);
    // What a hand holds now, apart from what the paper and the faults set.
    const DWORD hand = SimVendorOf(d).sensorStatus;
    // A name is listed only when all of its bits are set in the hand word. Exit has no hand bit,
    // so it is never listed here.
    std::string held;
    for (const auto& [bit, name] : {std::pair<DWORD, const char*>{kCover, "cover"},
                                    {kStartKey, "start"},
                                    {kRegistSensor, "regist"},
                                    {kFeedSensor, "feed"},
                                    {kFlapper, "flapper"}})
        if ((hand & bit) == bit)
            held += (held.empty() ? "" : ",") + std::string(name);
    s << " held=" << (held.empty() ? "none" : held);
    // Two signed 16-bit big-endian words at the start of the regist.data blob. A missing blob
    // reads as 0 for both, and a short one is padded with zeros by SimGetBe.
    const std::vector<BYTE>* regist = d.Store().FindBlob("regist.data");
    const auto word = [&](size_t at) { return regist ? int(int16_t(SimGetBe(*regist, at, 2))) : 0; };
    s << " regist-off=" << word(0) << " regist-on=" << word(2);
    s << " total=" << SimCounter(d, 4) << " roller=" << SimCounter(d, 28) << " jam-p01=" << SimCounter(d, 32)
      << " jam-p02=" << SimCounter(d, 36) << " jam-p03=" << SimCounter(d, 40);
    std::string faults;
    for (const auto& [name, args] : d.Component<ControlFaults>().on)
        faults += (faults.empty() ? "" : ",") + name + (args.empty() ? "" : ":" + args);
    s << " faults=" << (faults.empty() ? "none" : faults);
    return s.str();
}

// wireless appears in the refusal, but Carry handles it before HandBit is ever called.
DWORD HandBit(const std::string& what)
{
    if (what == "start")
        return kStartKey;
    if (what == "regist")
        return kRegistSensor;
    if (what == "feed")
        return kFeedSensor;
    throw Refused{"nothing to press by that name (start, regist, feed or wireless): " + what};
}

// Sets or clears bits in the hand-held sensor word only, under the unit's lock.
void SetBits(SimDevice& d, DWORD bits, bool set)
{
    std::lock_guard<std::recursive_mutex> lock(d.Mutex());
    DWORD& word = SimVendorOf(d).sensorStatus;
    word = set ? (word | bits) : (word & ~bits);
}

// Takes the installed unit once per request, and the shared pointer keeps it alive even if
// next-unit puts another one in place meanwhile. Each verb checks its own word count and throws
// Refused on any bad input.
std::string Carry(const Words& w)
{
    const std::string& verb = w[0];
    std::shared_ptr<SimDevice> unit = SimInstalledDevice();
    if (!unit)
        throw Refused{"no simulated unit is installed"};
    SimDevice& d = *unit;
    if (verb == "status")
    {
        Arity(w, 1, 1, "status");
        return Status(d);
    }
    if (verb == "load")
    {
        // Only the word count is checked here; the kinds and counts are parsed in the loop below.
        if (w.size() < 2)
            throw Refused{"usage: load white|regist|scale|document [COUNT] [KIND [COUNT]]..."};
        // Read whole before the tray is touched, and laid under one hold of the lock: a paper wait
        // polling the unit sees all of the sheets or none, as when a hand lays them in one motion.
        std::vector<std::pair<SimSheet, int>> sheets;
        size_t total = 0;
        for (size_t i = 1; i < w.size(); ++i)
        {
            const SimSheet sheet = SheetOfKind(w[i]);
            int count = 1;
            // A count is taken after a kind only when the next word looks like one: "load white
            // regist 2" lays one white sheet and two regist sheets.
            if (i + 1 < w.size() && IsCount(w[i + 1]))
                count = int(Integer(w[++i], 1, kMaxSheets));
            sheets.emplace_back(sheet, count);
            total += size_t(count);
        }
        std::lock_guard<std::recursive_mutex> lock(d.Mutex());
        SimPaperPath& p = SimPaperOf(d);
        // The whole request is checked before any sheet is added, so an overfull load adds none:
        // with 98 sheets in the tray, "load white 3" is refused.
        if (p.tray.size() + total > size_t(kMaxSheets))
            throw Refused{"the tray holds " + std::to_string(kMaxSheets) + " sheets; it has " +
                          std::to_string(p.tray.size())};
        for (const auto& [sheet, count] : sheets)
            p.AddSheets(sheet, count);
        return "ok tray=" + std::to_string(p.tray.size());
    }
    if (verb == "unload")
    {
        Arity(w, 1, 1, "unload");
        std::lock_guard<std::recursive_mutex> lock(d.Mutex());
        // Clears only the tray; a sheet already in the path stays there.
        SimPaperOf(d).tray.clear();
        return "ok tray=0";
    }
    if (verb == "clear-jam")
    {
        Arity(w, 1, 1, "clear-jam");
        std::lock_guard<std::recursive_mutex> lock(d.Mutex());
        SimPaperUpdate(d);
        SimPaperPath& p = SimPaperOf(d);
        if (!p.sheet || (p.place != SimSheetPlace::Jammed && p.place != SimSheetPlace::Exit))
            throw Refused{"no sheet is jammed or held at the exit"};
        // The sheet, its place and its eject time are reset together.
        p.sheet.reset();
        p.place = SimSheetPlace::None;
        p.ejectAt = 0;
        return "ok";
    }
    if (verb == "cover")
    {
        Arity(w, 2, 2, "cover open|close");
        if (w[1] != "open" && w[1] != "close")
            throw Refused{"usage: cover open|close"};
        SetBits(d, kCover, w[1] == "open");
        return "ok";
    }
    if (verb == "press" || verb == "release")
    {
        Arity(w, 2, 2, "press|release start|regist|feed, press wireless");
        // The WIRELESS button has no hand bit; pressing it only switches the link.
        if (w[1] == "wireless")
        {
            if (verb == "release")
                throw Refused{"the WIRELESS button springs back by itself: press it"};
            SimSwitchToWirelessLink(d);
            return "ok link=wireless";
        }
        SetBits(d, HandBit(w[1]), verb == "press");
        return "ok";
    }
    if (verb == "flapper")
    {
        Arity(w, 2, 2, "flapper on|off");
        if (w[1] != "on" && w[1] != "off")
            throw Refused{"usage: flapper on|off"};
        SetBits(d, kFlapper, w[1] == "on");
        return "ok";
    }
    if (verb == "unplug" || verb == "plug")
    {
        Arity(w, 1, 1, verb == "plug" ? "plug" : "unplug");
        // Refused when the unit is already in the requested state, so nothing changes.
        if (d.IsPresent() == (verb == "plug"))
            throw Refused{verb == "plug" ? "the unit is plugged in already"
                                         : "the unit is unplugged already"};
        if (verb == "plug")
            d.ReturnToBus();
        else
            d.LeaveBus();
        return "ok";
    }
    if (verb == "next-unit")
    {
        Arity(w, 1, 1, "next-unit");
        // The number is taken under g_unitLock, and the new unit is installed outside that lock.
        int number;
        {
            std::lock_guard<std::mutex> lock(g_unitLock);
            number = ++g_unit;
        }
        char serial[16];
        // The serial ends in the unit number modulo 10000, as four digits: unit 2 gives
        // SXH480SIM0002, and unit 10001 gives SXH480SIM0001 again. The 14 characters fit in 16.
        std::snprintf(serial, sizeof serial, "SXH480SIM%04d", number % 10000);
        SimInstallOptions options;
        options.devicePath =
            std::string("\\\\?\\USB#VID_2E7B&PID_4C21#") + serial + "#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
        SimPlugInNextUnit(std::make_shared<SimDevice>(), options);
        return "ok unit=" + std::to_string(number);
    }
    if (verb == "fault")
        return Fault(d, w);
    throw Refused{"unknown verb: " + verb + " (sxh-sim --help lists the verbs)"};
}

// Sends within a kReadMs budget and polls for room before each send. On a timeout, an error or a
// closed peer, the rest is dropped without a report. MSG_NOSIGNAL keeps a closed peer from raising
// SIGPIPE.
void SendAll(int fd, const std::string& text)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadMs);
    size_t sent = 0;
    while (sent < text.size())
    {
        pollfd p = {fd, POLLOUT, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            return;
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}
} // namespace

// A trailing carriage return is dropped before the length is checked, so a line ended with CR LF
// is taken like one ended with LF. Tabs are allowed; other control characters and every byte from
// 0x7F up are refused.
std::string SimControlAnswer(const std::string& request)
{
    std::string line = request;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kSimControlMaxLine)
        return "error: the request is longer than " + std::to_string(kSimControlMaxLine) + " characters";
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c >= 0x7F)
            return "error: the request holds a character that is not printable ASCII";
    // A line of blanks alone is empty once it is split.
    const Words w = Split(line);
    if (w.empty())
        return "error: the request is empty";
    // Only Refused becomes an error answer; any other exception passes to the caller.
    try
    {
        return Carry(w);
    }
    catch (const Refused& r)
    {
        return "error: " + r.why;
    }
}

// When a check fails, m_problem is set and no thread starts. When only Bind fails, the thread
// still runs on the two pipes, so a later TakePath can bind the path.
SimControlServer::SimControlServer(std::string socketPath, bool takeOver) : m_path(std::move(socketPath))
{
    // sun_path must hold the path and its terminator.
    if (m_path.empty() || m_path.size() >= sizeof(sockaddr_un::sun_path))
    {
        m_problem = "no usable socket path: " + m_path;
        return;
    }
    // The take pipe is non-blocking, so TakePath never blocks on a full pipe and Serve can drain
    // it until it is empty.
    if (::pipe2(m_wake, O_CLOEXEC) != 0 || ::pipe2(m_take, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        m_problem = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    Bind(takeOver, m_problem);
    m_thread = std::thread(&SimControlServer::Serve, this);
}

// One byte on the wake pipe makes Serve return, and with it any Answer or Finish in progress,
// since they poll the same pipe. The thread is joined before the sockets and pipes are closed.
SimControlServer::~SimControlServer()
{
    if (m_thread.joinable())
    {
        const char stop = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    if (m_listen >= 0)
    {
        struct stat st;
        // Only our own socket: another process may have taken the path since.
        if (lstat(m_path.c_str(), &st) == 0 && st.st_ino == m_inode)
            ::unlink(m_path.c_str());
        ::close(m_listen);
    }
    for (int fd : {m_wake[0], m_wake[1], m_take[0], m_take[1]})
        if (fd >= 0)
            ::close(fd);
}

// Only writes one byte to the non-blocking take pipe; Serve does the binding on its own thread.
void SimControlServer::TakePath()
{
    if (m_take[1] < 0)
        return;
    const char take = 1;
    // A full pipe already holds a request to take the path.
    [[maybe_unused]] ssize_t n = ::write(m_take[1], &take, 1);
}

// Keeps the current listening socket when the path still names it, judged by the same inode.
// Otherwise a live server at the path is left alone unless replaceLive is set, and a stale socket
// of this user is unlinked. A fresh socket is then bound, set to 0600 and listened on, and its
// inode is recorded for later binds and for the destructor.
bool SimControlServer::Bind(bool replaceLive, std::string& problem)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // The constructor has checked the size, so the path and its terminator fit.
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
    struct stat st;
    if (lstat(m_path.c_str(), &st) == 0)
    {
        if (m_listen >= 0 && st.st_ino == m_inode)
            return true;
        std::string answer;
        // Probes the path with a status request for up to 1000 ms; any answer means another
        // process serves it.
        if (!replaceLive && SimControlRequest(m_path, "status", &answer, 1000))
        {
            problem = "another process serves " + m_path;
            return false;
        }
        // A socket left by a run that ended without removing it, or by a process that no longer
        // holds the unit; nothing else is ours to remove.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid() || ::unlink(m_path.c_str()) != 0)
        {
            problem = "something else lies at " + m_path;
            return false;
        }
    }
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
    {
        problem = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // The folder is the user's own (0700), so the moment before the chmod exposes nothing.
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(m_path.c_str(), 0600) != 0 || ::listen(s, 8) != 0 || lstat(m_path.c_str(), &st) != 0)
    {
        problem = m_path + ": " + std::strerror(errno);
        ::close(s);
        return false;
    }
    if (m_listen >= 0)
        ::close(m_listen); // a socket of ours that another process took the path from
    m_inode = st.st_ino;
    m_listen = s;
    return true;
}

// The wake pipe is checked first, so a stop wins over pending work, and a take request is handled
// before any connection. Connections are served one at a time on this thread.
void SimControlServer::Serve()
{
    for (;;)
    {
        pollfd p[3] = {{m_wake[0], POLLIN, 0}, {m_take[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        // Without a listening socket, only the two pipes are polled, so the channel can still be
        // stopped or bound again.
        if (::poll(p, m_listen >= 0 ? 3 : 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents)
            return;
        if (p[1].revents)
        {
            char drained[64];
            // Reads until the non-blocking pipe is empty, so several TakePath calls lead to a
            // single rebind.
            while (::read(m_take[0], drained, sizeof drained) > 0)
            {
            }
            std::string problem;
            if (!Bind(true, problem))
                std::fprintf(stderr, "The simulated unit takes no control requests: %s\n", problem.c_str());
            continue;
        }
        if (!(p[2].revents & POLLIN))
            continue;
        // Accepted as non-blocking, so Answer and Finish read only after poll reports data, and a
        // recv that finds nothing returns EAGAIN instead of waiting.
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0)
            continue;
        Answer(c);
        Finish(c);
    }
}

void SimControlServer::Finish(int c)
{
    // A socket closed with unread bytes resets the connection, and the client would lose the
    // answer: what the client still sends is read and dropped, for a bounded time.
    ::shutdown(c, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
    // Stops after kDrainBytes or kDrainMs, on a stop request, when the peer closes or on an error;
    // EAGAIN and EINTR lead to another poll.
    for (size_t dropped = 0; dropped < kDrainBytes;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p[2] = {{c, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (left.count() <= 0 || ::poll(p, 2, int(left.count())) <= 0 || p[1].revents)
            break;
        char buf[4096];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        dropped += size_t(n);
    }
    ::close(c);
}

void SimControlServer::Answer(int c)
{
    // The peer's user id comes from SO_PEERCRED, and SimControlPeerAllowed judges it against this
    // process's user.
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        !SimControlPeerAllowed(peer.uid, getuid()))
    {
        SendAll(c, "error: refused: this channel serves only the user that runs the simulated unit\n");
        return;
    }
    // One line, read for a bounded time: a silent or endless client cannot hold the channel.
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadMs);
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p[2] = {{c, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (left.count() <= 0 || ::poll(p, 2, int(left.count())) <= 0 || p[1].revents)
            return;
        char buf[256];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
        {
            // A client that closes before sending a line end gets an error, and the part of a line
            // it sent is not carried out.
            SendAll(c, "error: the request did not end with a line end\n");
            return;
        }
        line.append(buf, size_t(n));
        // Bytes after the first line end are dropped: each connection serves one request.
        const size_t eol = line.find('\n');
        if (eol != std::string::npos)
        {
            line.resize(eol);
            break;
        }
        // The limit plus one leaves room for a carriage return before the line end;
        // SimControlAnswer checks the length again after dropping it.
        if (line.size() > kSimControlMaxLine + 1)
        {
            SendAll(c, "error: the request is longer than " + std::to_string(kSimControlMaxLine) +
                           " characters\n");
            return;
        }
    }
    // Error answers get the same closing line end as any other answer.
    SendAll(c, SimControlAnswer(line) + "\n");
}
