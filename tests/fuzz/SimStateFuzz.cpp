// The simulated unit's state file reader on arbitrary contents. A file that is read whole must come
// out the same when written and read again; one that is not must be told in one line that names
// the file (and the line, when it has one).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "SimStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/sxh-simstate-fuzz-" + std::to_string(getpid()) + ".state";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    else
        return 0;
    SimStore store;
    std::string damage;
    const bool loaded = store.Load(path, &damage);
    std::remove(path.c_str());
    if (!loaded)
    {
        if (damage.rfind(path + ":", 0) != 0 || damage.find('\n') != std::string::npos)
            __builtin_trap();
        return 0;
    }
    const std::string text = store.Serialize();
    SimStore again;
    int line = 0;
    if (!damage.empty() || !again.Parse(text, &line) || again.Serialize() != text)
        __builtin_trap();
    return 0;
}
