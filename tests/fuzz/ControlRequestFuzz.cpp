// The simulated unit's control channel on arbitrary request lines: every line gets one answer line,
// "ok" or "error: ", whatever the bytes and whatever the earlier lines did to the unit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "SimBus.h"
#include "SimControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh healthy unit for each input; the lines of one input act on it in turn, as one
    // client's requests would.
    SimInstallGuard guard(std::make_shared<SimDevice>());
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= input.size())
    {
        size_t end = input.find('\n', at);
        if (end == std::string::npos)
            end = input.size();
        const std::string answer = SimControlAnswer(input.substr(at, end - at));
        if ((answer != "ok" && answer.rfind("ok ", 0) != 0 && answer.rfind("error: ", 0) != 0) ||
            answer.find('\n') != std::string::npos)
            std::abort();
        at = end + 1;
    }
    return 0;
}
