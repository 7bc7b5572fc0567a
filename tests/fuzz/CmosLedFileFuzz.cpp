// The image sensor monitor's LED file reader on arbitrary contents. Whatever it sets, the file the
// monitor saves from it reads back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "CmosLedFile.h"

namespace
{
bool Read(const std::string& path, tagSETTING& s)
{
    CStdioFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeText))
        return false;
    ReadLedFile(file, s);
    file.Close();
    return true;
}

bool Write(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/sxh-ledfile-fuzz-" + std::to_string(getpid()) + ".txt";
    if (!Write(path, data, size))
        return 0;
    tagSETTING first = {};
    if (!Read(path, first))
        return 0;
    const CString saved = FormatLedFile(first);
    // A new file, not the old one cut to nothing: replacing a file's contents costs a flush to disk.
    std::remove(path.c_str());
    tagSETTING second = {};
    if (!Write(path, (LPCSTR)saved, size_t(saved.GetLength())) || !Read(path, second) ||
        FormatLedFile(second) != saved)
        __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
