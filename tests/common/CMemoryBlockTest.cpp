/*
 * Tests CMemoryBlock, a byte buffer that tracks its size, capacity and allocation kind (none, heap
 * or virtual memory) and stores an owner word with the data, so GetOwner can find the block from a
 * data pointer. The fixture drives hooks from Windows.h that scale the clock, fake the physical
 * memory size and remove modules or exports. TearDown undoes all three so that no test leaks them
 * into the next. The tests cover the heap versus virtual-memory choice, shrinking and growing, the
 * retry count and pauses of a failed allocation, sizes that would wrap, editing, ownership
 * transfer, fills and file round trips.
 */
#include "CMemoryBlock.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "ImageFileReaders.h"
#include "Windows.h"

using imgtest::CTempFolder;

namespace
{
constexpr size_t MiB = size_t(1) << 20;
// Larger than any user address space: VirtualAlloc always fails, on every machine.
constexpr size_t kUnmappable = size_t(1) << 47;

class MemoryBlockTest : public ::testing::Test
{
protected:
    // Scaling time to 0.01 makes each 5 s pause of a failed allocation cost a hundredth as long.
    void SetUp() override { SxhSetTimeScaleForTest(0.01); }
    void TearDown() override
    {
        SxhSetPhysicalMemoryForTest(0);
        SxhRestoreModulesForTest();
        SxhSetTimeScaleForTest(1);
    }
};

std::vector<BYTE> Bytes(const CMemoryBlock& b)
{
    return std::vector<BYTE>(b.GetData(), b.GetData() + b.GetSize());
}

TEST_F(MemoryBlockTest, BigBlocksComeFromVirtualMemoryInWholeGranules)
{
    CMemoryBlock block;
    ASSERT_TRUE(block.SetSize(2 * MiB));
    EXPECT_EQ(block.GetKind(), CMemoryBlock::KIND_VIRTUAL);
    EXPECT_EQ(block.GetSize(), 2 * MiB);
    EXPECT_EQ(block.GetCapacity(), 2 * MiB);
    EXPECT_EQ(CMemoryBlock::GetOwner(block.GetData()), &block);
    block.GetData()[2 * MiB - 1] = 7;

    size_t capacity = 0;
    int kind = 0;
    // Allocate is the raw step beneath SetSize. It returns data whose owner is the calling block,
    // along with the usable capacity and the kind, and the caller must pass both pointer and kind
    // back to Release.
    BYTE* p = block.Allocate(2 * MiB, &capacity, &kind);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kind, CMemoryBlock::KIND_VIRTUAL);
    // the owner word pushes it past 2 MiB, into one more 64 KiB granule
    EXPECT_EQ(capacity + sizeof(void*), 2 * MiB + 64 * 1024);
    EXPECT_EQ(CMemoryBlock::GetOwner(p), &block);
    CMemoryBlock::Release(p, kind);

    p = block.Allocate(MiB - sizeof(void*), &capacity, &kind); // exactly 1 MiB with the owner word
    ASSERT_NE(p, nullptr);
    // A total of exactly 1 MiB still comes from the heap, and its capacity is the request itself,
    // not rounded up.
    EXPECT_EQ(kind, CMemoryBlock::KIND_HEAP);
    EXPECT_EQ(capacity, MiB - sizeof(void*));
    CMemoryBlock::Release(p, kind);
}

TEST_F(MemoryBlockTest, ShrinkingKeepsTheAllocationAndGrowingKeepsTheBytes)
{
    CMemoryBlock block;
    ASSERT_TRUE(block.SetSize(100));
    for (int i = 0; i < 100; ++i)
        block.GetData()[i] = BYTE(i);
    BYTE* data = block.GetData();
    // Shrinking only lowers the size; the capacity stays 100, so growing back to 100 reuses the
    // same bytes.
    EXPECT_TRUE(block.SetSize(10));
    EXPECT_EQ(block.GetData(), data);
    EXPECT_EQ(block.GetSize(), 10u);
    EXPECT_EQ(block.GetCapacity(), 100u);
    EXPECT_TRUE(block.SetSize(100)); // back within the capacity: no new allocation
    EXPECT_EQ(block.GetData(), data);
    // Growing past the capacity to 3 MiB moves the data into virtual memory and copies the old
    // bytes across.
    ASSERT_TRUE(block.SetSize(3 * MiB));
    EXPECT_EQ(block.GetData()[99], 99);
    EXPECT_EQ(block.GetKind(), CMemoryBlock::KIND_VIRTUAL);
    // Size 0 frees everything: no data, no capacity and kind none.
    EXPECT_TRUE(block.SetSize(0));
    EXPECT_EQ(block.GetData(), nullptr);
    EXPECT_EQ(block.GetCapacity(), 0u);
    EXPECT_EQ(block.GetKind(), CMemoryBlock::KIND_NONE);
}

// GetAllocationTries picks the retry count from the physical memory size: 12 tries up to 128 MiB,
// 10 at 1 GiB, 7 at 2047 MiB and 3 from 3008 MiB up.
TEST_F(MemoryBlockTest, TriesFollowThePhysicalMemory)
{
    struct
    {
        ULONGLONG mib;
        int tries;
    } const cases[] = {{64, 12}, {128, 12}, {1024, 10}, {2047, 7}, {3008, 3}, {4096, 3}, {65536, 3}};
    for (const auto& c : cases)
    {
        SxhSetPhysicalMemoryForTest(c.mib << 20);
        EXPECT_EQ(CMemoryBlock::GetAllocationTries(), c.tries) << c.mib << " MiB";
    }
    // Without the 64-bit query the 32-bit one answers.
    SxhSetPhysicalMemoryForTest(1024ull << 20);
    SxhRemoveModuleExportForTest("kernel32", "GlobalMemoryStatusEx");
    EXPECT_EQ(CMemoryBlock::GetAllocationTries(), 10);
    // Even with the whole module removed, the count for the faked 1 GiB stays 10.
    SxhRemoveModuleForTest("kernel32");
    EXPECT_EQ(CMemoryBlock::GetAllocationTries(), 10);
}

// A failing allocation pauses 5 s between its tries; the clock is scaled, the count of pauses is not.
TEST_F(MemoryBlockTest, FailedAllocationRetriesAndKeepsTheOldData)
{
    struct
    {
        ULONGLONG mib;
        int tries;
    } const cases[] = {{4096, 3}, {128, 12}};
    for (const auto& c : cases)
    {
        // The upper bound leaves one pause of room; at the coarser scale a busy machine's stall
        // takes a tenth as much of it.
        SxhSetTimeScaleForTest(c.tries == 3 ? 0.1 : 0.01);
        SxhSetPhysicalMemoryForTest(c.mib << 20);
        CMemoryBlock block;
        ASSERT_TRUE(block.SetSize(16));
        std::memset(block.GetData(), 0xAB, 16);
        BYTE* data = block.GetData();
        const ULONGLONG start = GetTickCount64();
        // Every try fails, and the old 16 bytes must survive untouched.
        EXPECT_FALSE(block.SetSize(kUnmappable));
        const ULONGLONG waited = GetTickCount64() - start;
        // n tries make n - 1 pauses, so 3 tries wait at least 10000 ticks and 12 tries at least
        // 55000.
        EXPECT_GE(waited, ULONGLONG(c.tries - 1) * 5000) << c.mib << " MiB";
        if (c.tries == 3) // no pause after the last try; short enough that scheduling noise cannot hide one
        {
            EXPECT_LT(waited, ULONGLONG(c.tries) * 5000) << c.mib << " MiB";
        }
        EXPECT_EQ(block.GetData(), data);
        EXPECT_EQ(block.GetSize(), 16u);
        EXPECT_EQ(Bytes(block), std::vector<BYTE>(16, 0xAB));
    }
}

// Requests near SIZE_MAX, and an append whose total would pass SIZE_MAX, fail without any try and
// leave the size at 8.
TEST_F(MemoryBlockTest, SizesThatWrapFailAtOnce)
{
    CMemoryBlock block;
    ASSERT_TRUE(block.SetSize(8));
    const ULONGLONG start = GetTickCount64();
    for (size_t n : {SIZE_MAX, SIZE_MAX - 3, SIZE_MAX - 64 * 1024})
        EXPECT_FALSE(block.SetSize(n)) << n;
    EXPECT_FALSE(block.Append(block.GetData(), SIZE_MAX - 4));
    EXPECT_LT(GetTickCount64() - start, 5000u); // no pause: no try can succeed
    EXPECT_EQ(block.GetSize(), 8u);
}

// Insert and Remove index within the used size. Inserting past it fails, a removal runs only up to
// the end and can copy the removed bytes out, and a removal starting past the end fails.
TEST_F(MemoryBlockTest, EditingOperations)
{
    CMemoryBlock b;
    const BYTE abc[] = {'a', 'b', 'c'}, xy[] = {'x', 'y'};
    EXPECT_TRUE(b.Assign(abc, 3));
    EXPECT_EQ(b.AppendGetSize(xy, 2), 5);
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{'a', 'b', 'c', 'x', 'y'}));
    EXPECT_TRUE(b.Insert(1, xy, 2));
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{'a', 'x', 'y', 'b', 'c', 'x', 'y'}));
    EXPECT_FALSE(b.Insert(8, xy, 2)); // beyond the used size
    BYTE out[4] = {};
    EXPECT_TRUE(b.Remove(5, out, 4)); // only up to the end
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(out[1], 'y');
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{'a', 'x', 'y', 'b', 'c'}));
    EXPECT_TRUE(b.Remove(0, 2));
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{'y', 'b', 'c'}));
    EXPECT_FALSE(b.Remove(4, 1));
    // The source may lie inside the block itself.
    EXPECT_EQ(b.AssignGetSize(b.GetData() + 1, 2), 2); // a part of itself
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{'b', 'c'}));

    CMemoryBlock other;
    EXPECT_TRUE(other.Assign(b));
    EXPECT_TRUE(other.Append(b));
    EXPECT_TRUE(other.Insert(0, b));
    EXPECT_EQ(Bytes(other), (std::vector<BYTE>{'b', 'c', 'b', 'c', 'b', 'c'}));
    // Assigning nothing frees the data; appending from null with a non-zero count fails.
    EXPECT_TRUE(b.Assign(nullptr, 0));
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_FALSE(b.Append(nullptr, 3));
}

// Growing moves the bytes; a source inside the block must be read before the old allocation goes.
TEST_F(MemoryBlockTest, AppendingItsOwnBytesSurvivesTheMove)
{
    CMemoryBlock b;
    ASSERT_TRUE(b.SetSize(64));
    for (int i = 0; i < 64; ++i)
        b.GetData()[i] = BYTE(i);
    // Append doubles the 64 bytes to 128 by reading from the block's own data. Insert then puts
    // bytes 126 and 127 (62 and 63) at the front, for 130 bytes in all.
    ASSERT_TRUE(b.Append(b.GetData(), 64));
    ASSERT_TRUE(b.Insert(0, b.GetData() + 126, 2));
    ASSERT_EQ(b.GetSize(), 130u);
    EXPECT_EQ(b.GetData()[0], 62);
    EXPECT_EQ(b.GetData()[1], 63);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(b.GetData()[2 + i], BYTE(i % 64));
}

TEST_F(MemoryBlockTest, MoveFromHandsOverDataAndOwnership)
{
    CMemoryBlock src, dst;
    ASSERT_TRUE(dst.SetSize(5));
    ASSERT_TRUE(src.SetSize(2 * MiB));
    src.GetData()[0] = 42;
    BYTE* data = src.GetData();
    // MoveFrom replaces dst's 5 bytes with src's allocation and points its owner word at dst.
    dst.MoveFrom(src);
    EXPECT_EQ(src.GetData(), nullptr);
    EXPECT_EQ(src.GetSize(), 0u);
    EXPECT_EQ(src.GetKind(), CMemoryBlock::KIND_NONE);
    EXPECT_EQ(dst.GetData(), data);
    EXPECT_EQ(dst.GetSize(), 2 * MiB);
    EXPECT_EQ(dst.GetKind(), CMemoryBlock::KIND_VIRTUAL);
    EXPECT_EQ(CMemoryBlock::GetOwner(data), &dst);
    EXPECT_EQ(dst.GetData()[0], 42);
}

TEST_F(MemoryBlockTest, FillAndInvert)
{
    CMemoryBlock b;
    // Fill and ZeroFill fail on an empty block; Invert flips every bit, turning 0x0F into 0xF0.
    EXPECT_FALSE(b.Fill(1));
    EXPECT_FALSE(b.ZeroFill());
    ASSERT_TRUE(b.SetSize(11));
    EXPECT_TRUE(b.Fill(0x0F));
    b.Invert();
    EXPECT_EQ(Bytes(b), std::vector<BYTE>(11, 0xF0));
    EXPECT_TRUE(b.ZeroFill());
    EXPECT_EQ(Bytes(b), std::vector<BYTE>(11, 0));
}

TEST_F(MemoryBlockTest, SaveNeverReplacesAndLoadReadsItBack)
{
    CTempFolder dir;
    const std::string path = dir / "block.dat";
    CMemoryBlock b;
    ASSERT_TRUE(b.Assign("hello", 5));
    // SaveFile refuses to overwrite an existing file, so the second save fails and the file keeps
    // hello.
    EXPECT_TRUE(b.SaveFile(path.c_str()));
    ASSERT_TRUE(b.Assign("other", 5));
    EXPECT_FALSE(b.SaveFile(path.c_str()));
    CMemoryBlock r;
    EXPECT_TRUE(r.LoadFile(path.c_str()));
    EXPECT_EQ(Bytes(r), (std::vector<BYTE>{'h', 'e', 'l', 'l', 'o'}));
    // A missing file fails to load and is not created.
    EXPECT_FALSE(r.LoadFile((dir / "missing.dat").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.dat"));
}
} // namespace
