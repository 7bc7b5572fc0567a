// The parameter blocks and the network memory: round trips, the wireless block inside the upper
// half, the confirmation byte, and persistence across a process restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "SimCdb.h"
#include "SimParamBlocks.h"

namespace
{
// `i >> 9` adds one every 512 bytes, so the pattern does not repeat every 256 bytes. For example,
// i = 512 gives seed + 6656 + 1, which is seed + 1 modulo 256. A chunk landing at the wrong offset
// therefore compares unequal.
std::vector<BYTE> Pattern(size_t n, BYTE seed)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = BYTE(seed + i * 13 + (i >> 9));
    return v;
}

// The four chunks of one half, as the device check moves them.
void WriteHalf(SimDevice& dev, bool upper, const std::vector<BYTE>& half)
{
    // A half is 32768 bytes in four 8192-byte chunks; the chunk index goes in the low bits and the
    // upper half adds 0x800.
    for (WORD k = 0; k < 4; ++k)
    {
        std::vector<BYTE> chunk(half.begin() + k * 8192, half.begin() + (k + 1) * 8192);
        // An `ASSERT` in a void helper returns only from the helper, so the calling test carries
        // on after a failed chunk.
        ASSERT_EQ(Outcome(SendOut(dev, WriteCdb(0xB0, WORD(k | (upper ? 0x800 : 0)), 8192), chunk)), 0u);
    }
}

std::vector<BYTE> ReadHalf(SimDevice& dev, bool upper)
{
    std::vector<BYTE> half;
    for (WORD k = 0; k < 4; ++k)
    {
        std::vector<BYTE> chunk(8192);
        // `EXPECT` is used because `ASSERT` cannot appear in a function that returns a value.
        EXPECT_EQ(Outcome(SendIn(dev, ReadCdb(0xB0, WORD(k | (upper ? 0x800 : 0)), 8192), chunk)), 0u);
        half.insert(half.end(), chunk.begin(), chunk.end());
    }
    return half;
}
} // namespace

TEST(SimParamBlocks, BlocksRoundTripAndPersistAcrossAProcessRestart)
{
    const std::string path = ::testing::TempDir() + "sim_params_state.txt";
    // A state file left from an earlier run would seed the unit, so it is removed first and again
    // at the end.
    std::filesystem::remove(path);
    const std::vector<BYTE> device = Pattern(2048, 1), lower = Pattern(32768, 2), upper = Pattern(32768, 3);
    {
        SimDevice dev(path);
        // The buffer is prefilled with 0xEE so that a read which left it untouched fails the zero
        // check.
        std::vector<BYTE> fresh(2048, 0xEE);
        ASSERT_EQ(Outcome(SendIn(dev, ReadCdb(0xB1, 0x0080, 2048), fresh)), 0u);
        EXPECT_EQ(fresh, std::vector<BYTE>(2048, 0)) << "a fresh unit's block is zero";
        ASSERT_EQ(Outcome(SendOut(dev, WriteCdb(0xB1, 0x0080, 2048), device)), 0u);
        WriteHalf(dev, false, lower);
        WriteHalf(dev, true, upper);
        // This one-byte write is the confirmation; the restarted unit's store must then report
        // `wifi.confirmed` as 1.
        ASSERT_EQ(Outcome(SendOut(dev, WriteCdb(0xB0, 0x8000, 1), {0})), 0u);
    }
    SimDevice dev(path);
    std::vector<BYTE> back(2048);
    ASSERT_EQ(Outcome(SendIn(dev, ReadCdb(0xB1, 0x0080, 2048), back)), 0u);
    EXPECT_EQ(back, device);
    EXPECT_EQ(ReadHalf(dev, false), lower);
    EXPECT_EQ(ReadHalf(dev, true), upper);
    EXPECT_EQ(dev.Store().GetInt("wifi.confirmed"), 1u);
    std::filesystem::remove(path);
}

TEST(SimParamBlocks, WirelessBlockIsTheUpperHalfsSecondChunk)
{
    SimDevice dev;
    const std::vector<BYTE> upper = Pattern(32768, 7);
    WriteHalf(dev, true, upper);
    std::vector<BYTE> block(8192);
    // Reading block 0x0001 must return the upper half's bytes 8192 to 16383.
    ASSERT_EQ(Outcome(SendIn(dev, ReadCdb(0xB1, 0x0001, 8192), block)), 0u);
    EXPECT_EQ(block, std::vector<BYTE>(upper.begin() + 8192, upper.begin() + 16384));

    // A command file may write the wireless block, shorter than the block.
    ASSERT_EQ(Outcome(SendOut(dev, WriteCdb(0xB1, 0x0001, 4), {'S', 'S', 'I', 'D'})), 0u);
    std::vector<BYTE> half = ReadHalf(dev, true);
    EXPECT_EQ(std::string(half.begin() + 8192, half.begin() + 8196), "SSID");
    EXPECT_EQ(half[8196], upper[8196]) << "the rest of the block is kept";
    // The lower half was never written, so it reads as zeros.
    EXPECT_EQ(ReadHalf(dev, false), std::vector<BYTE>(32768, 0)) << "the lower half is separate";
}

TEST(SimParamBlocks, TransfersOutsideTheAreasAreRefused)
{
    SimDevice dev;
    std::vector<BYTE> big(8193), small(16);
    // The refused cases are: an unknown block number, chunk index 4 when only 0 to 3 exist, 8193
    // bytes from chunk 3 running past 32768, and 2049 bytes against a 2048-byte block. The last
    // one, a CDB length that differs from the data sent, gives a different outcome.
    EXPECT_EQ(Outcome(SendIn(dev, ReadCdb(0xB1, 0x0002, 16), small)), 0x52400u) << "unknown block";
    EXPECT_EQ(Outcome(SendIn(dev, ReadCdb(0xB0, 0x0004, 16), small)), 0x52400u) << "no fifth chunk";
    EXPECT_EQ(Outcome(SendIn(dev, ReadCdb(0xB0, 0x0003, 8193), big)), 0x52400u) << "past the half";
    EXPECT_EQ(Outcome(SendOut(dev, WriteCdb(0xB1, 0x0080, 2049), std::vector<BYTE>(2049))), 0x52400u);
    EXPECT_EQ(Outcome(SendOut(dev, WriteCdb(0xB1, 0x0080, 2048), std::vector<BYTE>(2000))), 0x51A00u)
        << "a data length other than the block's";
}
