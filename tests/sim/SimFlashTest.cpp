// The simulated flash: its own map against the program's, the erase rules, AND programming, the
// block edges and the normal-mode refusal.
#include <gtest/gtest.h>

#include <filesystem>

#include "CHolmiFlash.h"
#include "SimCdb.h"
#include "SimFirmware.h"
#include "SimFlash.h"

namespace
{
// Block 1 is 0x10000 bytes long, so block 2 starts right after it.
constexpr DWORD kBlock1 = 0x10000000;
constexpr DWORD kBlock2 = 0x10010000;

// Erase sends no data and a length of 0; only the address matters.
SimAnswer Erase(SimDevice& dev, DWORD address) { return SendNone(dev, Cdb10(0x2C, address, 0)); }
SimAnswer Program(SimDevice& dev, DWORD address, std::vector<BYTE> data)
{
    return SendOut(dev, Cdb10(0x2D, address, DWORD(data.size())), data);
}
// The 0xEE fill shows bytes that a refused read never touched.
std::vector<BYTE> ReadFlash(SimDevice& dev, DWORD address, DWORD n, SimAnswer* answer = nullptr)
{
    std::vector<BYTE> data(n, 0xEE);
    SimAnswer a = SendIn(dev, Cdb10(0x2E, address, n), data);
    if (answer)
        *answer = a;
    return data;
}
} // namespace

TEST(SimFlash, MapAgreesWithTheProgramsFlashMap)
{
    CHolmiFlash program;
    const std::vector<SimFlashBlock>& map = SimFlashMap();
    ASSERT_EQ(map.size(), 35u);
    for (int i = 0; i < 35; ++i)
    {
        EXPECT_EQ(map[size_t(i)].start, program.GetBlockAddress(i)) << i;
        EXPECT_EQ(map[size_t(i)].size, program.GetBlockSize(i)) << i;
    }
    // A size of 0 at index 35 marks the end of the program's map, which matches the simulator's 35
    // blocks.
    EXPECT_EQ(program.GetBlockSize(35), 0u);
    EXPECT_EQ(map[kSimSpecialBlock].start, program.GetSpecialBlockAddress());
    EXPECT_EQ(map[kSimSpecialBlock].size, program.GetSpecialBlockSize());
}

TEST(SimFlash, EraseOnlyAtABlockStartAndOnlyWhenFlashIsUnlocked)
{
    struct Case
    {
        const char* name;
        bool boot;
        bool changed; // FF 66 sent
        DWORD address;
        DWORD outcome;
    };
    // 0x52400 is the refusal of an address that is not a block start; 0x52C00 is normal firmware
    // refusing the erase.
    const Case cases[] = {
        {"block start in boot", true, false, kBlock2, 0},
        {"16 KiB block 0 in boot", true, false, 0x0000C000, 0},
        {"last 2 MiB block in boot", true, false, 0x60000000, 0},
        {"inside a block", true, false, kBlock2 + 0x100, 0x52400},
        {"between blocks", true, false, 0x10110000, 0x52400},
        {"normal firmware", false, false, kBlock2, 0x52C00},
        {"normal after FF 66", false, true, kBlock2, 0},
    };
    for (const Case& c : cases)
    {
        SimDevice dev;
        dev.SetBootMode(c.boot);
        if (c.changed)
        {
            ASSERT_EQ(Outcome(SendNone(dev, Vendor(0x66, 0, 0))), 0u);
        }
        EXPECT_EQ(Outcome(Erase(dev, c.address)), c.outcome) << c.name;
    }
}

TEST(SimFlash, ProgrammingAndsIntoTheCellsAndEraseRestoresThem)
{
    SimDevice dev;
    dev.SetBootMode(true);
    // Two bytes land at offsets 3 and 4; offsets 2 and 5 stay erased at 0xFF.
    ASSERT_EQ(Outcome(Program(dev, kBlock2 + 3, {0xF0, 0x3C})), 0u);
    EXPECT_EQ(ReadFlash(dev, kBlock2 + 2, 4), (std::vector<BYTE>{0xFF, 0xF0, 0x3C, 0xFF}));
    // Without an erase a second write can only clear bits.
    ASSERT_EQ(Outcome(Program(dev, kBlock2 + 3, {0x0F, 0xFF})), 0u);
    // Each cell keeps old AND new: 0xF0 & 0x0F = 0x00 and 0x3C & 0xFF = 0x3C.
    EXPECT_EQ(ReadFlash(dev, kBlock2 + 3, 2), (std::vector<BYTE>{0x00, 0x3C}));
    ASSERT_EQ(Outcome(Erase(dev, kBlock2)), 0u);
    EXPECT_EQ(ReadFlash(dev, kBlock2 + 3, 2), (std::vector<BYTE>{0xFF, 0xFF}));
    ASSERT_EQ(Outcome(Program(dev, kBlock2 + 3, {0x0F, 0xFF})), 0u);
    EXPECT_EQ(ReadFlash(dev, kBlock2 + 3, 2), (std::vector<BYTE>{0x0F, 0xFF}));
    // Other blocks never change.
    EXPECT_EQ(SimFlashBlockBytes(dev, 1), std::vector<BYTE>(0x10000, 0xFF));
}

TEST(SimFlash, APieceStaysInOneBlockAndReadsSpanTheMap)
{
    SimDevice dev;
    dev.SetBootMode(true);
    std::vector<BYTE> piece(1024, 0x5A);
    // 1024 bytes from kBlock2 - 1024 end on block 1's last byte and fit.
    EXPECT_EQ(Outcome(Program(dev, kBlock2 - 1024, piece)), 0u) << "ends on the block's last byte";
    // Starting 512 bytes before the edge runs 512 bytes into block 2, so the whole piece is
    // refused.
    EXPECT_EQ(Outcome(Program(dev, kBlock2 - 512, piece)), 0x52400u) << "crosses into block 2";
    EXPECT_EQ(Outcome(Program(dev, 0x10110000, {0})), 0x52400u) << "outside the map";
    EXPECT_EQ(ReadFlash(dev, kBlock2, 4), std::vector<BYTE>(4, 0xFF)) << "the refused piece wrote nothing";

    SimAnswer a;
    // Reads are not held to one block: the last two bytes of block 1 and the first two of block 2
    // come back together.
    std::vector<BYTE> across = ReadFlash(dev, kBlock2 - 2, 4, &a);
    EXPECT_EQ(Outcome(a), 0u);
    EXPECT_EQ(across, (std::vector<BYTE>{0x5A, 0x5A, 0xFF, 0xFF}));
    // 0x1010FFFE plus 4 reaches past 0x10110000, the end of the map.
    ReadFlash(dev, 0x1010FFFE, 4, &a);
    EXPECT_EQ(Outcome(a), 0x52400u) << "runs past the map's end";

    // The same cells through memory read, also in normal mode.
    dev.SetBootMode(false);
    std::vector<BYTE> mem(2);
    // The memory read 0x3B sees the same cells as the flash read: the last 0x5A of block 1, then
    // erased block 2.
    ASSERT_EQ(Outcome(SendIn(dev, Cdb10(0x3B, kBlock2 - 1, 2), mem)), 0u);
    EXPECT_EQ(mem, (std::vector<BYTE>{0x5A, 0xFF}));
    EXPECT_EQ(Outcome(Program(dev, kBlock1, {0})), 0x52C00u) << "normal firmware refuses writes";
}

TEST(SimFlash, FlashContentsSurviveAProcessRestart)
{
    const std::string path = ::testing::TempDir() + "sim_flash_state.txt";
    std::filesystem::remove(path);
    {
        SimDevice dev(path);
        dev.SetBootMode(true);
        ASSERT_EQ(Outcome(Erase(dev, 0x40001000)), 0u);
        ASSERT_EQ(Outcome(Program(dev, 0x40001FFF, {0x42})), 0u);
    }
    SimDevice again(path);
    // 0x40001FFE was erased and never programmed, so it reads 0xFF beside the programmed 0x42.
    EXPECT_EQ(ReadFlash(again, 0x40001FFE, 2), (std::vector<BYTE>{0xFF, 0x42}));
    EXPECT_TRUE(SimFirmwareValid(again)) << "an untouched special block keeps the factory image";
    std::filesystem::remove(path);
}
