// The command-file reader on arbitrary file contents, with a line filter that rewrites template
// lines as the wireless dialog does and abandons the file on a marker.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "CCommandScript.h"

namespace
{
int Filter(CString& line, void* context)
{
    ++*static_cast<int*>(context);
    if (line.Find("{{{STOP}}}") >= 0)
        return 0;
    if (line.Find("{{{") >= 0)
        line = "41 42 43 00 00 ";
    return 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/sxh-cmdfile-fuzz-" + std::to_string(getpid()) + ".usb";
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    else
        return 0;
    for (int maxCdb : {10, 16})
    {
        CStdioFile file;
        if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeText))
            break;
        CCommandScript script;
        int lines = 0;
        const BOOL ok = script.Read(file, &Filter, &lines, maxCdb);
        // What the reader hands on must be sendable: a standard block and some data.
        if (ok && (!CCommandScript::IsValidCdbLength(script.GetCdb().GetSize()) ||
                   script.GetCdb().GetSize() > maxCdb || script.GetData().IsEmpty()))
            __builtin_trap();
        if (!ok && (!script.GetCdb().IsEmpty() || !script.GetData().IsEmpty()))
            __builtin_trap();
        file.Close();
    }
    std::remove(path.c_str());
    return 0;
}
