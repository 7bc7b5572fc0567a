// The access-code file and key file readers on arbitrary contents. A table that loads asks for a
// cost inside the bounds, and its text read again gives the same table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "AccessCodes.h"

namespace
{
std::string Hex(const BYTE* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; i++)
    {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string Text(const AccessCodeTable& t)
{
    std::string text = "argon2id t=" + std::to_string(t.passes) + " m=" + std::to_string(t.memoryKiB) +
                       " salt=" + Hex(t.salt, sizeof(t.salt)) + "\n";
    for (const auto& verifier : t.verifiers)
        text += Hex(verifier, sizeof(verifier)) + "\n";
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/sxh-codes-fuzz-" + std::to_string(getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    else
        return 0;
    // Only the owner may write it, or the reader refuses it unread.
    ::chmod(path.c_str(), 0600);
    AccessCodeTable table;
    const AccessCodeFileStatus status = LoadAccessCodeTable(path.c_str(), table);
    const CString code = ReadKeyFileCode(path.c_str());
    std::remove(path.c_str());
    if (code.Find('\n') >= 0)
        __builtin_trap();
    if (status != ACCESS_CODES_OK)
        return 0;
    if (table.passes == 0 || table.passes > 16 || table.memoryKiB == 0 || table.memoryKiB > 1024 * 1024)
        __builtin_trap();
    AccessCodeTable again;
    if (ParseAccessCodeTable(CString(Text(table).c_str()), again) != ACCESS_CODES_OK ||
        std::memcmp(&again, &table, sizeof(table)) != 0)
        __builtin_trap();
    return 0;
}
