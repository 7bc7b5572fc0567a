/*
 * Allocate takes memory from the local heap or, above 1 MiB including the owner word, from whole
 * 64 KiB virtual-memory granules. It writes this block's address in front of the data and reports
 * the kind, and Release frees by that kind. Growth goes through SetSize, which allocates, copies
 * the old bytes and releases the old allocation. Shrinking keeps the capacity until Free or a size
 * of 0. Insert and Assign check whether their source lies inside the block, since a reallocation
 * or shift would otherwise overwrite it.
 */
#include "CMemoryBlock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CDiskFile.h"
#include "PixelRoutines.h"
#include "Windows.h"

namespace
{
constexpr size_t kOwnerWord = sizeof(CMemoryBlock*);
constexpr size_t kVirtualAbove = 0x100000;
constexpr size_t kVirtualGranule = 0x10000;
constexpr DWORD kRetryPauseMs = 5000;

// Compared with the requested size on every try; SIZE_MAX lets every size through.
std::atomic<size_t> g_limit{SIZE_MAX};

typedef BOOL(WINAPI* PFN_GLOBALMEMORYSTATUSEX)(LPMEMORYSTATUSEX);

ULONGLONG TotalPhysicalMemory()
{
    // GlobalMemoryStatusEx is looked up at run time. When it is absent or fails,
    // GlobalMemoryStatus gives the total.
    HMODULE hKernel = LoadLibraryA("kernel32.dll");
    ULONGLONG total = 0;
    BOOL bHave = FALSE;
    if (hKernel)
    {
        // Through void (*)(), which matches every function type.
        auto pfn = reinterpret_cast<PFN_GLOBALMEMORYSTATUSEX>(
            reinterpret_cast<void (*)()>(GetProcAddress(hKernel, "GlobalMemoryStatusEx")));
        MEMORYSTATUSEX ms{};
        ms.dwLength = sizeof ms;
        if (pfn && pfn(&ms))
        {
            total = ms.ullTotalPhys;
            bHave = TRUE;
        }
        FreeLibrary(hKernel);
    }
    if (!bHave)
    {
        MEMORYSTATUS ms{};
        ms.dwLength = sizeof ms;
        GlobalMemoryStatus(&ms);
        total = ms.dwTotalPhys;
    }
    return total;
}

// Bytes of p..p+n that lie inside the block must be copied out before the block moves or shifts.
bool Overlaps(const CMemoryBlock& b, const void* p, size_t n)
{
    auto q = static_cast<const BYTE*>(p);
    // A half-open range test: [p, p+n) meets [data, data+size) exactly when each range starts
    // before the other ends. An empty block never overlaps.
    return b.GetData() && q < b.GetData() + b.GetSize() && q + n > b.GetData();
}
} // namespace

void SxhSetMemoryBlockLimitForTest(size_t nBytes) { g_limit = nBytes; }

CMemoryBlock::~CMemoryBlock()
{
    Free();
}

void CMemoryBlock::Invert()
{
    PxInvert(m_pData, m_nSize);
}

int CMemoryBlock::GetAllocationTries()
{
    // Worked: 128 MiB or less gives 12 tries, 2048 MiB gives 12 - 6 = 6, and 3008 MiB or more
    // gives 3.
    ULONGLONG m = TotalPhysicalMemory() >> 20;
    if (m < 128)
        return 12;
    // 12 - (M - 128) * 6 / 1920 kept from going below 3, so that large machines do not wrap round.
    ULONGLONG less = (m - 128) * 6 / 1920;
    return less >= 9 ? 3 : int(12 - less);
}

BYTE* CMemoryBlock::Allocate(size_t nSize, size_t* pnCapacity, int* pnKind)
{
    // Bounding nSize here keeps the owner word and the granule rounding below from wrapping
    // size_t.
    if (nSize > SIZE_MAX - kOwnerWord - kVirtualGranule) // could never be had: fail at once, do not retry
        return nullptr;
    size_t n = nSize + kOwnerWord;
    // For example, nSize 1 MiB becomes 0x100008 bytes with the owner word and rounds up to
    // 0x110000. With an 8-byte word the reported capacity is then 0x10FFF8.
    const bool bVirtual = n > kVirtualAbove;
    if (bVirtual)
        n = (n + kVirtualGranule - 1) & ~(kVirtualGranule - 1);
    // The try count costs a look at the machine's memory: only a failed first try needs it.
    int tries = 1;
    for (int i = 0; i < tries; ++i)
    {
        if (i)
            Sleep(kRetryPauseMs);
        void* p = nullptr;
        if (nSize <= g_limit.load())
            p = bVirtual ? VirtualAlloc(nullptr, n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) : LocalAlloc(LPTR, n);
        if (p)
        {
            CMemoryBlock* owner = this;
            // The owner word sits just before the returned pointer; GetOwner and Release step back
            // by kOwnerWord to reach it.
            std::memcpy(p, &owner, kOwnerWord);
            if (pnCapacity)
                *pnCapacity = n - kOwnerWord;
            if (pnKind)
                *pnKind = bVirtual ? KIND_VIRTUAL : KIND_HEAP;
            return static_cast<BYTE*>(p) + kOwnerWord;
        }
        if (i == 0)
            tries = GetAllocationTries();
    }
    return nullptr;
}

void CMemoryBlock::Release(BYTE* pData, int nKind)
{
    if (!pData)
        return;
    BYTE* base = pData - kOwnerWord;
    if (nKind == KIND_HEAP)
        LocalFree(base);
    else if (nKind == KIND_VIRTUAL)
        VirtualFree(base, 0, MEM_RELEASE);
}

void CMemoryBlock::Free()
{
    Release(m_pData, m_nKind);
    m_pData = nullptr;
    m_nSize = m_nCapacity = 0;
    m_nKind = KIND_NONE;
}

CMemoryBlock* CMemoryBlock::GetOwner(const void* pData)
{
    if (!pData)
        return nullptr;
    CMemoryBlock* owner;
    std::memcpy(&owner, static_cast<const BYTE*>(pData) - kOwnerWord, kOwnerWord);
    return owner;
}

void CMemoryBlock::SetOwnerWord()
{
    if (!m_pData)
        return;
    CMemoryBlock* owner = this;
    std::memcpy(m_pData - kOwnerWord, &owner, kOwnerWord);
}

BOOL CMemoryBlock::SetSize(size_t n)
{
    if (n == 0)
    {
        Free();
        return TRUE;
    }
    if (n <= m_nCapacity)
    {
        m_nSize = n;
        return TRUE;
    }
    int kind = KIND_NONE;
    BYTE* p = Allocate(n, nullptr, &kind);
    if (!p)
        return FALSE;
    // The old bytes are copied before the old allocation is released. The recorded capacity is n
    // itself, not the rounded size Allocate could report.
    if (m_nSize)
        std::memcpy(p, m_pData, m_nSize);
    Release(m_pData, m_nKind);
    m_pData = p;
    m_nSize = m_nCapacity = n;
    m_nKind = kind;
    return TRUE;
}

BOOL CMemoryBlock::Append(const CMemoryBlock& other)
{
    return Append(other.m_pData, other.m_nSize);
}

BOOL CMemoryBlock::Append(const void* p, size_t n)
{
    return Insert(m_nSize, p, n);
}

BOOL CMemoryBlock::Assign(const CMemoryBlock& other)
{
    return Assign(other.m_pData, other.m_nSize);
}

BOOL CMemoryBlock::Assign(const void* p, size_t n)
{
    if (n && !p)
        return FALSE;
    if (Overlaps(*this, p, n))
    {
        // Only a part of the block itself: it is already in place up to a move to the front.
        size_t off = size_t(static_cast<const BYTE*>(p) - m_pData);
        if (off + n > m_nSize)
            return FALSE;
        // Here SetSize(n) only lowers m_nSize, since n is at most the old size, so no reallocation
        // moves the bytes just placed.
        std::memmove(m_pData, m_pData + off, n);
        return SetSize(n);
    }
    if (!SetSize(n))
        return FALSE;
    if (n)
        std::memcpy(m_pData, p, n);
    return TRUE;
}

INT_PTR CMemoryBlock::AppendGetSize(const void* p, size_t n)
{
    return Append(p, n) ? INT_PTR(m_nSize) : -1;
}

INT_PTR CMemoryBlock::AssignGetSize(const void* p, size_t n)
{
    return Assign(p, n) ? INT_PTR(m_nSize) : -1;
}

BOOL CMemoryBlock::Insert(size_t nPos, const CMemoryBlock& other)
{
    return Insert(nPos, other.m_pData, other.m_nSize);
}

BOOL CMemoryBlock::Insert(size_t nPos, const void* p, size_t n)
{
    if (nPos > m_nSize || (n && !p) || n > SIZE_MAX - m_nSize)
        return FALSE;
    if (!n)
        return TRUE;
    std::vector<BYTE> own;
    if (Overlaps(*this, p, n))
    {
        // A source inside the block is copied out first, because SetSize may release the old
        // allocation and the shift below moves the bytes the source points at.
        own.assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
        p = own.data();
    }
    size_t old = m_nSize;
    if (!SetSize(old + n))
        return FALSE;
    // Shifts the tail right by n, then fills the gap. Inserting 2 bytes at position 1 into ABC
    // leaves A, a gap, then BC before the copy.
    std::memmove(m_pData + nPos + n, m_pData + nPos, old - nPos);
    std::memcpy(m_pData + nPos, p, n);
    return TRUE;
}

BOOL CMemoryBlock::Remove(size_t nPos, void* pOut, size_t n)
{
    if (nPos > m_nSize)
        return FALSE;
    // Clamping: removing 10 bytes at position 3 from a 5-byte block removes 2.
    if (n > m_nSize - nPos)
        n = m_nSize - nPos;
    if (!n)
        return TRUE;
    if (pOut)
        std::memcpy(pOut, m_pData + nPos, n);
    // Only the size drops; the capacity and the allocation stay.
    std::memmove(m_pData + nPos, m_pData + nPos + n, m_nSize - nPos - n);
    m_nSize -= n;
    return TRUE;
}

BOOL CMemoryBlock::Remove(size_t nPos, size_t n)
{
    return Remove(nPos, nullptr, n);
}

void CMemoryBlock::MoveFrom(CMemoryBlock& other)
{
    if (&other == this)
        return;
    Free();
    m_pData = other.m_pData;
    m_nSize = other.m_nSize;
    m_nCapacity = other.m_nCapacity;
    m_nKind = other.m_nKind;
    other.m_pData = nullptr;
    other.m_nSize = other.m_nCapacity = 0;
    other.m_nKind = KIND_NONE;
    // The moved allocation still names other in its owner word. Rewriting it lets GetOwner find
    // this block.
    SetOwnerWord();
}

BOOL CMemoryBlock::Fill(BYTE value)
{
    if (!m_nSize)
        return FALSE;
    std::memset(m_pData, value, m_nSize);
    return TRUE;
}

BOOL CMemoryBlock::LoadFile(LPCSTR pszPath)
{
    CDiskFile file;
    file.SetDesiredAccess(GENERIC_READ);
    file.SetCreationDisposition(OPEN_EXISTING);
    if (!file.Open(pszPath))
        return FALSE;
    DWORD size = file.GetSize();
    // An empty file frees the block through SetSize(0) and succeeds without reading.
    if (!SetSize(size))
        return FALSE;
    return !size || file.Read(m_pData, size) == size;
}

BOOL CMemoryBlock::SaveFile(LPCSTR pszPath) const
{
    CDiskFile file;
    file.SetDesiredAccess(GENERIC_WRITE);
    file.SetCreationDisposition(CREATE_NEW);
    if (!file.Open(pszPath))
        return FALSE;
    for (size_t done = 0; done < m_nSize;)
    {
        // Each Write takes a DWORD count, so the data goes out in pieces of at most 1 GiB.
        DWORD n = DWORD(std::min<size_t>(m_nSize - done, 0x40000000));
        if (file.Write(m_pData + done, n) != n)
            return FALSE;
        done += n;
    }
    return TRUE;
}
