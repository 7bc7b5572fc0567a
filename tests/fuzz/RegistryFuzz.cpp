// The registry's hive file reader on arbitrary contents, through the calls the program makes: every
// key is listed and opened and its values read. A change saves the hive again; read back, the file
// must give the same keys and values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "WinRegistry.h"

namespace
{
const char* const kValueNames[] = {"", "Value", "Key", "WRITELOG"};

void Dump(HKEY key, const std::string& path, int depth, std::string& out)
{
    for (const char* name : kValueNames)
    {
        BYTE data[64];
        DWORD type = 0, size = sizeof(data);
        const LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, data, &size);
        out += path + "|" + name + "|" + std::to_string(status);
        if (status == ERROR_SUCCESS)
        {
            if (size > sizeof(data))
                __builtin_trap();
            out += "|" + std::to_string(type) + "|" + std::string(reinterpret_cast<char*>(data), size);
        }
        out += "\n";
    }
    if (depth == 0)
        return;
    for (DWORD i = 0;; i++)
    {
        char name[256];
        DWORD length = sizeof(name);
        const LSTATUS status = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS)
        {
            out += path + "\\?" + std::to_string(status) + "\n";
            continue;
        }
        if (length >= sizeof(name) || name[length] != 0)
            __builtin_trap();
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
        {
            out += path + "\\" + name + " (not opened)\n";
            continue;
        }
        Dump(sub, path + "\\" + name, depth - 1, out);
        RegCloseKey(sub);
    }
}

std::string DumpAll()
{
    SxhRegistryResetForTest();
    std::string out;
    Dump(HKEY_CURRENT_USER, "", 16, out);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every save syncs the hive to its disk: in memory, when the machine has a memory folder, the
    // fuzzer runs many times as many inputs.
    static const std::filesystem::path folder =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("sxh-registry-fuzz-" + std::to_string(getpid()));
    static const bool configured = setenv("XDG_CONFIG_HOME", folder.c_str(), 1) == 0;
    if (!configured)
        return 0;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / "sxh480-registry.txt";
    if (FILE* f = std::fopen(file.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    else
        return 0;
    const std::string before = DumpAll();
    const DWORD mark = 1;
    if (RegSetValueExA(HKEY_CURRENT_USER, "fuzz mark", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mark),
                       sizeof(mark)) == ERROR_SUCCESS &&
        DumpAll() != before)
        __builtin_trap();
    std::filesystem::remove_all(folder, ec);
    return 0;
}
