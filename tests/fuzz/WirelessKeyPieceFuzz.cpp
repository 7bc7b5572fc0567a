// The wireless key piece file reader on arbitrary contents: it gives eight decimal digits or
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "WirelessKeyPiece.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/sxh-wkey-fuzz-" + std::to_string(getpid()) + ".wkey";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    else
        return 0;
    const CString piece = ReadWirelessKeyPiece(path.c_str());
    std::remove(path.c_str());
    if (piece.IsEmpty())
        return 0;
    if (piece.GetLength() != 8)
        __builtin_trap();
    for (int i = 0; i < piece.GetLength(); i++)
        if (piece[i] < '0' || piece[i] > '9')
            __builtin_trap();
    return 0;
}
