// The adjustment data file reader on arbitrary contents: the whole-file load that feeds the flash,
// and the record parse from an exact-size buffer, so any read past the end is caught. A file that
// parses must come out the same when its blocks are packed again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "CAdjustDataReader.h"
#include "CAdjustDataWriter.h"
#include "CCmdError.h"
#include "CSumBuf.h"

namespace
{
bool SameWhenPacked(const std::vector<WORD>& cells, const uint8_t* packed, size_t size)
{
    CSumBuf sums(int(cells.size()));
    for (size_t i = 0; i < cells.size(); i++)
        sums[INT_PTR(i)] = cells[i];
    CByteArray again;
    PackSamples12(sums, again);
    return size_t(again.GetSize()) == size && (size == 0 || std::memcmp(again.GetData(), packed, size) == 0);
}

DWORD Le32(const uint8_t* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/sxh-adjdata-fuzz-" + std::to_string(getpid()) + ".dat";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    else
        return 0;
    CByteArray loaded;
    try
    {
        CAdjustDataReader::ReadFile(path.c_str(), loaded, 0x80000);
        if (size_t(loaded.GetSize()) != size || std::memcmp(loaded.GetData(), data, size) != 0)
            __builtin_trap();
    }
    catch (CCmdError* e)
    {
        delete e;
        if (size != 0 && size <= 0x80000)
            __builtin_trap();
    }
    std::remove(path.c_str());

    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(exact.get(), data, size);
    CAdjustDataReader reader;
    if (!reader.Parse(exact.get(), size))
        return 0;
    // Walk the records again by their stored offsets: every block must pack back to its bytes.
    size_t pos = CAdjustDataWriter::HEADER_SIZE;
    for (const tagADJUSTRECORD& r : reader.GetRecords())
    {
        if (r.dwNext <= pos || r.dwNext > size)
            __builtin_trap();
        size_t at = pos + 8 + CAdjustDataWriter::PAGE_SIZE;
        const std::vector<WORD>* blocks[4] = {&r.black[0], &r.white[0], &r.black[1], &r.white[1]};
        for (const std::vector<WORD>* cells : blocks)
        {
            const DWORD length = Le32(exact.get() + at);
            if (!SameWhenPacked(*cells, exact.get() + at + 4, length))
                __builtin_trap();
            at += 4 + length;
        }
        pos = r.dwNext;
    }
    if (pos + 4 != size)
        __builtin_trap();
    return 0;
}
