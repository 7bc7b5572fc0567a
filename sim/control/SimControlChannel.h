// The control channel of a running simulated unit, as its clients see it: where the unit's socket
// lies, who may use it, the verbs it takes, and one request and its answer.
//
// The protocol is one line each way: a request of words separated by blanks, and an answer that is
// "ok", "ok " followed by the verb's report, or "error: " followed by what was wrong (the unit is then
// unchanged). The unit's side lives in sim/SimControl.h; this part needs neither the unit nor Qt, so
// the command and the panel link it alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

constexpr size_t kSimControlMaxLine = 1024;

// The folder of the sockets: $XDG_RUNTIME_DIR when it is the user's own and closed to everyone else,
// otherwise the user's private temporary folder ($TMPDIR/sxh480-<uid>, made with mode 0700). Empty
// when neither can be had.
std::string SimControlFolder();

// The socket of the unit that SXH_SIMULATOR=value starts in the process pid, in `folder`:
// - a state file: "sxh-sim-<hash>.sock", the hash (16 hex digits) of the file's real folder and
//   name, so every process that names the file finds the one unit kept in it whoever holds it;
// - "1": "sxh-sim-mem-<pid>.sock", since each process with "1" has a unit of its own.
// Empty when value asks for no simulated unit (unset, empty or "0").
std::string SimControlSocketPath(const std::string& folder, const std::string& value, long pid);

// The sockets of running units that a client started with value may mean: the one of the state
// file, or for "1" each in-memory unit whose process answers (pid > 0 picks that process's only).
std::vector<std::string> SimControlFindUnits(const std::string& value, long pid = 0);

// The channel serves only the user that runs the unit.
bool SimControlPeerAllowed(uid_t peer, uid_t owner);

// Sends one request line and reads the answer line (without its line end). False, with the reason
// in *answer, when the unit cannot be reached or does not answer within timeoutMs.
bool SimControlRequest(const std::string& socketPath, const std::string& line, std::string* answer,
                       int timeoutMs = 5000);

// The verbs and the named faults, for the command's help, the panel and the unit's own check.
struct SimControlVerb
{
    const char* words; // the verb and its arguments as typed
    const char* help;
};
const std::vector<SimControlVerb>& SimControlVerbs();
const std::vector<SimControlVerb>& SimControlFaults();
// The help text: every verb and every named fault, one a line.
std::string SimControlHelpText();

// The fields of a status answer ("ok tray=1:white path=none ..."), by name.
std::map<std::string, std::string> SimControlStatusFields(const std::string& status);
