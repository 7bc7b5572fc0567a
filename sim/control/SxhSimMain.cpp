// sxh-sim: operates the simulated SX-H480 of a running tool, found from the same SXH_SIMULATOR value.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimControlChannel.h"
#include "SimStore.h"

namespace
{
// Prints the usage text followed by the shared verb and fault help. Help asked for on purpose goes
// to stdout; a missing verb sends it to stderr.
void Usage(FILE* to)
{
    std::fprintf(
        to,
        "usage: sxh-sim [--pid PID] VERB [ARGS...]\n"
        "\n"
        "Operates the simulated SX-H480 of a running tool: sxh-sim finds it from SXH_SIMULATOR, which\n"
        "must hold the value the tool was started with (./run uses $PWD/build/simulator-state.txt).\n"
        "With SXH_SIMULATOR=1 every tool has a unit of its own; when several run, --pid names the\n"
        "tool's process.\n"
        "\n"
        "Verbs:\n%s",
        SimControlHelpText().c_str());
}

// "ok unit=1 tray=2:regist,white ..." as one "name: value" line each.
void PrintStatus(const std::string& answer)
{
    // Same split as SimControlStatusFields, but a field without '=' is printed on its own line
    // instead of being dropped. "%-12s" pads the name and its colon to 12 columns, so the values
    // line up.
    size_t at = answer.find(' ');
    while (at != std::string::npos)
    {
        const size_t next = answer.find(' ', at + 1);
        const std::string field =
            answer.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const size_t eq = field.find('=');
        if (eq == std::string::npos)
            std::printf("%s\n", field.c_str());
        else
            std::printf("%-12s %s\n", (field.substr(0, eq) + ":").c_str(), field.substr(eq + 1).c_str());
        at = next;
    }
}
} // namespace

int main(int argc, char** argv)
{
    long pid = 0;
    int first = 1;
    // Help is recognised only as the first argument. "--pid" must be followed by a value, and at
    // least one verb word must remain after the options.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        Usage(stdout);
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--pid") == 0)
    {
        char* end = nullptr;
        pid = std::strtol(argv[2], &end, 10);
        // strtol leaves end on the first character it could not use. Any trailing text, an empty
        // argument, zero or a negative value are all rejected.
        if (*end || pid <= 0)
        {
            std::fprintf(stderr, "sxh-sim: not a process id: %s\n", argv[2]);
            return 2;
        }
        first = 3;
    }
    if (first >= argc)
    {
        Usage(stderr);
        return 2;
    }
    std::string request;
    // The words are joined with single blanks into one request line, the form the unit's one-line
    // protocol expects.
    for (int i = first; i < argc; ++i)
        request += (i > first ? " " : "") + std::string(argv[i]);

    const char* value = std::getenv("SXH_SIMULATOR");
    // The same values SimControlSocketPath treats as asking for no unit, so they are reported here
    // before any search.
    if (!value || !*value || std::strcmp(value, "0") == 0)
    {
        std::fprintf(stderr,
                     "sxh-sim: SXH_SIMULATOR is not set: give it the value the tool was started with\n");
        return 2;
    }
    const std::vector<std::string> units = SimControlFindUnits(value, pid);
    if (units.empty())
    {
        // A tool on a damaged state file has no unit to offer, so none is running: say why.
        std::string damage;
        SimStore store;
        // Only a state file can be damaged. If the load fails with a reason, that reason explains
        // why no tool offers a unit. A load that fails with no reason falls through to the plain
        // "no unit" message.
        if (std::strcmp(value, "1") != 0 && !store.Load(value, &damage) && !damage.empty())
        {
            std::fprintf(stderr, "sxh-sim: %s\n", SimStore::NotOfferedText(damage).c_str());
            return 2;
        }
        std::fprintf(stderr, "sxh-sim: no running simulated unit was started with SXH_SIMULATOR=%s%s\n",
                     value, pid > 0 ? (" in process " + std::to_string(pid)).c_str() : "");
        return 2;
    }
    // Only "1" without --pid can find more than one socket. The list lets the user pick a process.
    if (units.size() > 1)
    {
        std::fprintf(stderr, "sxh-sim: several tools run with SXH_SIMULATOR=1; name one with --pid:\n");
        for (const std::string& u : units)
            std::fprintf(stderr, "  %s\n", u.c_str());
        return 2;
    }
    std::string answer;
    // Exit code 2 covers every case where no answer came back (usage, setup, lookup, transport).
    // Exit code 1 below means the unit answered but refused.
    if (!SimControlRequest(units.front(), request, &answer))
    {
        std::fprintf(stderr, "sxh-sim: %s\n", answer.c_str());
        return 2;
    }
    if (answer.rfind("ok", 0) != 0)
    {
        std::fprintf(stderr, "sxh-sim: %s\n", answer.c_str());
        return 1;
    }
    // Only a plain "status" request is broken into one field per line. Every other answer is
    // printed as it came.
    if (request == "status")
        PrintStatus(answer);
    else
        std::printf("%s\n", answer.c_str());
    return 0;
}
