/*
 * Checks that SensorStatusWord packs a block's first four bytes big-endian into a DWORD, first
 * byte highest, with zeros for missing bytes and any byte after the fourth ignored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SensorStatusWord.h"

TEST(SensorStatusWord, FirstFourBytesFirstHighestAndMissingBytesZero)
{
    const struct
    {
        std::vector<BYTE> bytes;
        DWORD word;
    } cases[] = {
        {{}, 0},
        {{0x12}, 0x12000000},
        {{0xFF, 0x80}, 0xFF800000},
        {{0x01, 0x02, 0x03, 0x04}, 0x01020304},
        {{0x01, 0x02, 0x03, 0x04, 0x05}, 0x01020304},
    };
    for (const auto& c : cases)
    {
        CByteArray block;
        for (BYTE b : c.bytes)
            block.Add(b);
        EXPECT_EQ(SensorStatusWord(block), c.word) << c.bytes.size() << " bytes";
    }
}
