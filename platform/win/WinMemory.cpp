#include "WinModule.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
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

// Which free call may give a mapping back.
enum class Origin
{
    Virtual, // VirtualAlloc
    Local,   // LocalAlloc of a large block
};

struct Mapping
{
    size_t size;
    Origin origin;
};

std::map<void*, Mapping>& Mappings()
{
    static auto* mappings = new std::map<void*, Mapping>;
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

// Writable blocks of a quarter MiB and more (page images, their strips, measuring buffers) that are given
// back are kept, up to a bound, for the next block of the same size: the next page then lands in memory
// that is already resident instead of paying for every page of it again, which costs far more than
// clearing it (on a virtual machine the host may fault each fresh page in as well). A block that finds
// none of its size first gives back kept blocks of at least its own size, so kept and used memory together
// never grow past what the program used at its peak.
const size_t kKeepFrom = size_t(256) << 10;
const size_t kKeepGranule = size_t(64) << 10;

std::multimap<size_t, void*>& Kept()
{
    static auto* kept = new std::multimap<size_t, void*>;
    return *kept;
}
size_t g_keptBytes = 0;

// An eighth of the machine's memory, and never more than a whole 600 dpi duplex colour page needs.
size_t KeptLimit()
{
    static const size_t limit = []
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        const size_t eighth = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) / 8 : 0;
        return std::min(size_t(256) << 20, eighth);
    }();
    return limit;
}

size_t KeptSize(size_t size)
{
    return (size + kKeepGranule - 1) & ~(kKeepGranule - 1);
}

// AddressSanitizer does not watch mappings as it watches the heap: a kept block is poisoned while it
// is kept, and the part of a block in use past the bytes asked for (rounded to the page, as Windows
// gives) stays poisoned, so a read past a page image or after its free is still reported. Without the
// sanitizer these do nothing.
void PoisonTail(void* block, size_t asked, size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t used = (asked + page - 1) & ~(page - 1);
    if (used < size)
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + used, size - used);
}

void Unmap(void* block, size_t size)
{
    // The next mapping at this address must not inherit the poison.
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    munmap(block, size);
}

// The caller holds the mapping lock.
void GiveBack(void* block, size_t size)
{
    if (size >= kKeepFrom && g_keptBytes + size <= KeptLimit())
    {
        ASAN_POISON_MEMORY_REGION(block, size);
        Kept().emplace(size, block);
        g_keptBytes += size;
        return;
    }
    Unmap(block, size);
}

// A kept block of exactly `size` bytes, still holding what it held; NULL when there is none. The caller
// holds the mapping lock.
void* TakeKept(size_t size)
{
    auto it = Kept().find(size);
    if (it != Kept().end())
    {
        void* block = it->second;
        Kept().erase(it);
        g_keptBytes -= size;
        return block;
    }
    for (size_t freed = 0; freed < size && !Kept().empty();)
    {
        auto victim = std::prev(Kept().end());
        Unmap(victim->second, victim->first);
        freed += victim->first;
        g_keptBytes -= victim->first;
        Kept().erase(victim);
    }
    return nullptr;
}

// A zero, writable, resident block of at least `size` bytes (kept or new), recorded with its origin;
// NULL when the system has no memory for it. A commit is charged, as on Windows, so an impossible size
// fails instead of overcommitting.
void* MapWritable(size_t size, Origin origin)
{
    const size_t asked = size;
    if (size >= kKeepFrom)
        size = KeptSize(size);
    void* block = nullptr;
    if (size >= kKeepFrom)
    {
        std::lock_guard<std::mutex> guard(MappingLock());
        block = TakeKept(size);
        if (block)
            Mappings()[block] = {size, origin};
    }
    if (block)
    {
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        std::memset(block, 0, size);
        PoisonTail(block, asked, size);
        return block;
    }
    block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    PrepareCommitted(block, size);
    PoisonTail(block, asked, size);
    std::lock_guard<std::mutex> guard(MappingLock());
    Mappings()[block] = {size, origin};
    return block;
}

} // namespace

void SxhSetPhysicalMemoryForTest(ULONGLONG bytes)
{
    g_physicalMemoryForTest.store(bytes);
}

ULONGLONG SxhGetKeptMemoryForTest()
{
    std::lock_guard<std::mutex> guard(MappingLock());
    return g_keptBytes;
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
    if (protection == (PROT_READ | PROT_WRITE))
    {
        void* block = dwSize <= SIZE_MAX / 2 ? MapWritable(dwSize, Origin::Virtual) : nullptr;
        if (!block)
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return block;
    }
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | ((flAllocationType & MEM_COMMIT) ? 0 : MAP_NORESERVE);
    void* address = mmap(nullptr, dwSize, protection, flags, -1, 0);
    if (address == MAP_FAILED)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    std::lock_guard<std::mutex> guard(MappingLock());
    Mappings()[address] = {dwSize, Origin::Virtual};
    return address;
}

BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType)
{
    std::lock_guard<std::mutex> guard(MappingLock());
    auto it = Mappings().find(lpAddress);
    if (it == Mappings().end() || it->second.origin != Origin::Virtual)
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
        GiveBack(it->first, it->second.size);
        Mappings().erase(it);
        return TRUE;
    }
    if (dwFreeType == MEM_DECOMMIT)
    {
        const size_t length = dwSize == 0 || dwSize > it->second.size ? it->second.size : dwSize;
        madvise(it->first, length, MADV_DONTNEED);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    const SIZE_T size = uBytes ? uBytes : 1;
    // Zero whether asked or not: a large block is mapped, or kept and cleared.
    void* memory = size >= kKeepFrom && size <= SIZE_MAX / 2 ? MapWritable(size, Origin::Local)
                   : (uFlags & LMEM_ZEROINIT)                 ? std::calloc(1, size)
                                                              : std::malloc(size);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

HLOCAL LocalFree(HLOCAL hMem)
{
    if (!hMem)
        return NULL;
    // Mappings start on a page; the C heap's blocks never do, save by chance.
    if ((reinterpret_cast<uintptr_t>(hMem) & (size_t(sysconf(_SC_PAGESIZE)) - 1)) == 0)
    {
        std::lock_guard<std::mutex> guard(MappingLock());
        auto it = Mappings().find(hMem);
        if (it != Mappings().end() && it->second.origin == Origin::Local)
        {
            GiveBack(it->first, it->second.size);
            Mappings().erase(it);
            return NULL;
        }
    }
    std::free(hMem);
    return NULL;
}
