// The simulated memory: big-endian values at any alignment, the known cells, unmapped addresses.
#include <gtest/gtest.h>

#include "SimCdb.h"
#include "SimMemory.h"

namespace
{
// Reads width bytes with command 0x3B into a zeroed buffer and puts them together big-endian; the
// outcome is returned only through the optional pointer.
DWORD ReadValue(SimDevice& dev, DWORD address, int width, DWORD* outcome = nullptr)
{
    std::vector<BYTE> data(static_cast<size_t>(width));
    SimAnswer a = SendIn(dev, Cdb10(0x3B, address, DWORD(width)), data);
    if (outcome)
        *outcome = Outcome(a);
    return SimGetBe(data.data(), width);
}

// Lays the value out big-endian over width bytes and writes it with command 0x3C.
DWORD WriteValue(SimDevice& dev, DWORD address, DWORD value, int width)
{
    std::vector<BYTE> data(static_cast<size_t>(width));
    SimPutBe(data.data(), value, width);
    return Outcome(SendOut(dev, Cdb10(0x3C, address, DWORD(width)), data));
}
} // namespace

TEST(SimMemory, ValuesAreBigEndianAtOddAddresses)
{
    struct Case
    {
        DWORD address;
        int width;
        DWORD value;
    };
    // Odd addresses and mixed widths, so values need not be aligned.
    const Case cases[] = {
        {kSimEraseRamBase + 1, 2, 0x1234},
        {kSimEraseRamBase + 3, 4, 0xA1B2C3D4},
        {kSimEraseRamBase + 255, 1, 0x7E},
        {kSimPortBRegister, 2, 0xBEEF},
        {kSimBypassRegister + 1, 1, 0x01},
    };
    for (const Case& c : cases)
    {
        SimDevice dev;
        ASSERT_EQ(WriteValue(dev, c.address, c.value, c.width), 0u);
        EXPECT_EQ(ReadValue(dev, c.address, c.width), c.value) << std::hex << c.address;
        // The first byte in memory is the value's high byte.
        EXPECT_EQ(ReadValue(dev, c.address, 1), c.value >> (8 * (c.width - 1))) << std::hex << c.address;
    }
    SimDevice dev;
    ASSERT_EQ(WriteValue(dev, kSimEraseRamBase + 1, 0x1234, 2), 0u);
    // Memory from the base holds 00 12 34 00, which reads as 0x00123400.
    EXPECT_EQ(ReadValue(dev, kSimEraseRamBase, 4), 0x00123400u);
}

TEST(SimMemory, UnmappedAddressesReadZeroAndIgnoreWritesUnlessTheyFail)
{
    SimDevice dev;
    EXPECT_EQ(WriteValue(dev, 0x20000001, 0xFFFFFFFF, 4), 0u);
    // The write was dropped, not refused: it returned 0 and reads still give zeros.
    EXPECT_EQ(ReadValue(dev, 0x20000001, 4), 0u);
    // A read that runs from RAM into unmapped space gets zeros for the rest.
    ASSERT_EQ(WriteValue(dev, kSimEraseRamBase + 254, 0xABCD, 2), 0u);
    // Bytes from kSimEraseRamBase + 256 on lie outside that RAM, so the last two bytes come back
    // as zeros.
    EXPECT_EQ(ReadValue(dev, kSimEraseRamBase + 254, 4), 0xABCD0000u);
    // Writes into the flash mirror do not program flash.
    EXPECT_EQ(WriteValue(dev, 0x10000000, 0, 4), 0u);
    EXPECT_EQ(ReadValue(dev, 0x10000000, 4), 0xFFFFFFFFu);

    // With this switch set, unmapped access is refused with 0x52400 instead of being ignored.
    SimMemoryOf(dev).unmappedFails = true;
    DWORD outcome = 0;
    ReadValue(dev, 0x20000001, 4, &outcome);
    EXPECT_EQ(outcome, 0x52400u);
    // The four bytes would run past the RAM's end, so the whole write is refused, including its
    // two mapped bytes.
    EXPECT_EQ(WriteValue(dev, kSimEraseRamBase + 254, 0x11223344, 4), 0x52400u);
    EXPECT_EQ(ReadValue(dev, kSimEraseRamBase + 254, 2), 0xABCDu) << "a refused write changes nothing";
    EXPECT_EQ(ReadValue(dev, kSimPortBRegister, 2, &outcome), 0u);
    EXPECT_EQ(outcome, 0u) << "known cells still answer";
}

TEST(SimMemory, ReadsUpToTwoMebibytesOfTheFlashMirror)
{
    SimDevice dev;
    // The 0xEE fill makes the zeros past the map's end visible.
    std::vector<BYTE> big(kSimMemoryMaxRead, 0xEE);
    SimAnswer a = SendIn(dev, Cdb10(0x3B, 0x10000000, kSimMemoryMaxRead), big);
    ASSERT_EQ(Outcome(a), 0u);
    EXPECT_EQ(a.moved, kSimMemoryMaxRead);
    EXPECT_EQ(big[0], 0xFF);
    EXPECT_EQ(big[0x5000F], 0xFF) << "erased block 6";
    EXPECT_EQ(big[0x60000], 'S') << "the firmware image at the special block";
    EXPECT_EQ(big[0x10FFFF], 0xFF);
    // Offset 0x110000 is address 0x10110000, the end of the flash map, where the mirror gives
    // zeros.
    EXPECT_EQ(big[0x110000], 0x00) << "past the map";
    std::vector<BYTE> tooBig(kSimMemoryMaxRead + 1);
    // One byte past kSimMemoryMaxRead is refused outright.
    EXPECT_EQ(Outcome(SendIn(dev, Cdb10(0x3B, 0x10000000, kSimMemoryMaxRead + 1), tooBig)), 0x52400u);
}
