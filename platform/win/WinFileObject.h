// The kernel object behind a file handle (internal to platform/win).
#pragma once

#include "WinKernel.h"

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace sxh
{

class FileObject : public KernelObject
{
public:
    int fd;
    bool canRead;
    bool canWrite;
    std::vector<std::pair<uint64_t, uint64_t>> lockedRanges; // start, length; guarded by lockedLock
    std::mutex lockedLock;

    FileObject(int descriptor, bool read, bool write) : fd(descriptor), canRead(read), canWrite(write) {}
    ~FileObject() override
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace sxh
