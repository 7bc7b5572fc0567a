// The S-record reader on arbitrary file contents: the file load with every record decoded, and
// one line parsed straight from an exact-size buffer, so any read past a line is caught.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <unistd.h>

#include "CAddressDataList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/sxh-srec-fuzz-" + std::to_string(getpid()) + ".mot";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    else
        return 0;
    try
    {
        CAddressDataList list;
        const int total = list.LoadFile(path.c_str());
        int decoded = 0;
        for (POSITION pos = list.GetHeadPosition(); pos;)
        {
            CAddressData* r = list.GetNext(pos);
            try
            {
                r->Decode();
                decoded += r->GetSize();
            }
            catch (int)
            {
            }
        }
        if (decoded > total || list.GetForeignLineCount() > list.GetCount())
            __builtin_trap();
    }
    catch (int)
    {
    }
    catch (unsigned long)
    {
    }
    std::remove(path.c_str());

    const std::unique_ptr<char[]> line(new char[size ? size : 1]);
    for (size_t i = 0; i < size; ++i)
        line[i] = char(data[i]);
    CAddressData now(TRUE);
    if (now.SetSRecord(line.get(), int(size)) == CAddressData::SREC_OK &&
        now.GetSize() != now.GetRecordDataSize())
        __builtin_trap();
    return 0;
}
