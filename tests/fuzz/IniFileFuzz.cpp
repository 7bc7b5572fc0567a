// The INI reader on arbitrary file contents: section and key lists, strings and numbers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "WinProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id in the name keeps parallel fuzzing processes off each other's file. Because
    // the path is static, it is built only once.
    static const std::string path = "/tmp/sxh-ini-fuzz-" + std::to_string(getpid()) + ".ini";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    else
        return 0;
    char buf[512];
    char small[4];
    // A null section lists the section names, and a null key lists a section's keys.
    GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
    GetPrivateProfileStringA("Scanner", nullptr, "", buf, sizeof buf, path.c_str());
    GetPrivateProfileStringA("Scanner", "Key", "dflt", buf, sizeof buf, path.c_str());
    // The four-byte buffer forces results to be cut short. The section and key differ from the
    // earlier lookup in case and surrounding spaces.
    GetPrivateProfileStringA("scanner", " key ", "", small, sizeof small, path.c_str());
    GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof small, path.c_str());
    (void)GetPrivateProfileIntA("Model", "Value", 7, path.c_str());
    std::remove(path.c_str());
    return 0;
}
