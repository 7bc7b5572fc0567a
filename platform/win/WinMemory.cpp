#include "WinModule.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace
{

std::atomic<ULONGLONG> g_physicalMemoryForTest{0};

struct MemoryFacts
{
    ULONGLONG totalPhys = 0;
    ULONGLONG availPhys = 0;
    ULONGLONG totalSwap = 0;
    ULONGLONG freeSwap = 0;
};

MemoryFacts ReadMemoryFacts()
{
    MemoryFacts facts;
    bool haveAvailable = false;
    ULONGLONG freeKb = 0;
    if (FILE* in = std::fopen("/proc/meminfo", "r"))
    {
        char name[64];
        unsigned long long kb;
        char line[256];
        while (std::fgets(line, sizeof(line), in))
        {
            if (std::sscanf(line, "%63[^:]: %llu", name, &kb) != 2)
                continue;
            if (!std::strcmp(name, "MemTotal"))
                facts.totalPhys = kb * 1024;
            else if (!std::strcmp(name, "MemAvailable"))
            {
                facts.availPhys = kb * 1024;
                haveAvailable = true;
            }
            else if (!std::strcmp(name, "MemFree"))
                freeKb = kb;
            else if (!std::strcmp(name, "SwapTotal"))
                facts.totalSwap = kb * 1024;
            else if (!std::strcmp(name, "SwapFree"))
                facts.freeSwap = kb * 1024;
        }
        std::fclose(in);
        if (!haveAvailable)
            facts.availPhys = freeKb * 1024;
    }
    if (facts.totalPhys == 0)
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long avail = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            facts.totalPhys = ULONGLONG(pages) * ULONGLONG(pageSize);
        if (avail > 0 && pageSize > 0)
            facts.availPhys = ULONGLONG(avail) * ULONGLONG(pageSize);
    }
    const ULONGLONG pretend = g_physicalMemoryForTest.load();
    if (pretend != 0)
    {
        facts.totalPhys = pretend;
        if (facts.availPhys > pretend)
            facts.availPhys = pretend / 2;
    }
    if (facts.availPhys > facts.totalPhys)
        facts.availPhys = facts.totalPhys;
    return facts;
}

// The user address space of a 64-bit process.
const ULONGLONG kTotalVirtual = 0x00007FFFFFFE0000ull;

std::mutex& MappingLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<void*, size_t>& Mappings()
{
    static auto* mappings = new std::map<void*, size_t>;
    return *mappings;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Committed memory is written soon after (image and transfer buffers), and a page touched for the first
// time costs a fault of its own. Large blocks may use huge pages; the whole block is made resident in one
// call. Both are hints: where the kernel refuses, pages come in on first touch as before.
void PrepareCommitted(void* address, size_t size)
{
    const size_t kHugePage = size_t(2) << 20;
    if (size >= kHugePage)
        madvise(address, size, MADV_HUGEPAGE);
    madvise(address, size, MADV_POPULATE_WRITE);
}

} // namespace

void SxhSetPhysicalMemoryForTest(ULONGLONG bytes)
{
    g_physicalMemoryForTest.store(bytes);
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer)
{
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const MemoryFacts facts = ReadMemoryFacts();
    lpBuffer->dwMemoryLoad = facts.totalPhys ? DWORD(100 - facts.availPhys * 100 / facts.totalPhys) : 0;
    lpBuffer->ullTotalPhys = facts.totalPhys;
    lpBuffer->ullAvailPhys = facts.availPhys;
    lpBuffer->ullTotalPageFile = facts.totalPhys + facts.totalSwap;
    lpBuffer->ullAvailPageFile = facts.availPhys + facts.freeSwap;
    lpBuffer->ullTotalVirtual = kTotalVirtual;
    lpBuffer->ullAvailVirtual = kTotalVirtual;
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer)
{
    if (!lpBuffer)
        return;
    const MemoryFacts facts = ReadMemoryFacts();
    lpBuffer->dwLength = sizeof(MEMORYSTATUS);
    lpBuffer->dwMemoryLoad = facts.totalPhys ? DWORD(100 - facts.availPhys * 100 / facts.totalPhys) : 0;
    lpBuffer->dwTotalPhys = SIZE_T(facts.totalPhys);
    lpBuffer->dwAvailPhys = SIZE_T(facts.availPhys);
    lpBuffer->dwTotalPageFile = SIZE_T(facts.totalPhys + facts.totalSwap);
    lpBuffer->dwAvailPageFile = SIZE_T(facts.availPhys + facts.freeSwap);
    lpBuffer->dwTotalVirtual = SIZE_T(kTotalVirtual);
    lpBuffer->dwAvailVirtual = SIZE_T(kTotalVirtual);
}

LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect)
{
    if (lpAddress || dwSize == 0 || !(flAllocationType & (MEM_COMMIT | MEM_RESERVE)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    int protection = PROT_NONE;
    if (flAllocationType & MEM_COMMIT)
    {
        if (flProtect == PAGE_READWRITE)
            protection = PROT_READ | PROT_WRITE;
        else if (flProtect == PAGE_READONLY)
            protection = PROT_READ;
        else if (flProtect != PAGE_NOACCESS)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return NULL;
        }
    }
    // A commit is charged, as on Windows, so an impossible size fails instead of overcommitting.
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | ((flAllocationType & MEM_COMMIT) ? 0 : MAP_NORESERVE);
    void* address = mmap(nullptr, dwSize, protection, flags, -1, 0);
    if (address == MAP_FAILED)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    if (protection & PROT_WRITE)
        PrepareCommitted(address, dwSize);
    std::lock_guard<std::mutex> guard(MappingLock());
    Mappings()[address] = dwSize;
    return address;
}

BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType)
{
    std::lock_guard<std::mutex> guard(MappingLock());
    auto it = Mappings().find(lpAddress);
    if (it == Mappings().end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dwFreeType == MEM_RELEASE)
    {
        if (dwSize != 0)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        munmap(it->first, it->second);
        Mappings().erase(it);
        return TRUE;
    }
    if (dwFreeType == MEM_DECOMMIT)
    {
        const size_t length = dwSize == 0 || dwSize > it->second ? it->second : dwSize;
        madvise(it->first, length, MADV_DONTNEED);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    const SIZE_T size = uBytes ? uBytes : 1;
    void* memory = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

HLOCAL LocalFree(HLOCAL hMem)
{
    std::free(hMem);
    return NULL;
}
