#include <gtest/gtest.h>

#include <vector>

#include "ScanLineRoutines.h"

namespace
{
std::vector<BYTE> Pack12(const std::vector<WORD>& samples)
{
    std::vector<BYTE> out;
    for (size_t i = 0; i < samples.size(); i += 2)
    {
        const WORD a = samples[i], b = i + 1 < samples.size() ? samples[i + 1] : 0;
        out.push_back(BYTE(a));
        out.push_back(BYTE((a >> 8) | (b << 4)));
        out.push_back(BYTE(b >> 4));
    }
    return out;
}
} // namespace

TEST(ScanLineRoutines, TwelveBitUnpacking)
{
    const BYTE in[] = {0x21, 0x43, 0x65, 0xFF, 0xFF, 0xFF};
    std::vector<WORD> out(5, 0xEEEE);
    Expand12To16Bit(out.data(), in, 3); // an odd count takes the first half of the last triplet only
    EXPECT_EQ(out, (std::vector<WORD>{0x321, 0x654, 0xFFF, 0xEEEE, 0xEEEE}));
    Expand12To16Bit(nullptr, in, 2);
    Expand12To16Bit(out.data(), nullptr, 2);
}

// Every count, short and long, odd and even, from an input of exactly the bytes its samples take, so a
// read past them is caught by the sanitizers; the word after the last sample stays untouched.
TEST(ScanLineRoutines, TwelveBitUnpackingOfEveryLength)
{
    for (int n = 1; n <= 41; ++n)
    {
        std::vector<WORD> samples;
        for (int i = 0; i < n; ++i)
            samples.push_back(WORD((i * 0x9E5 + 0x3A7) & 0xFFF));
        std::vector<BYTE> in = Pack12(samples);
        in.resize(3 * size_t(n / 2) + (n & 1 ? 2 : 0));
        in.shrink_to_fit();
        std::vector<WORD> out(size_t(n) + 1, 0xEEEE);
        Expand12To16Bit(out.data(), in.data(), n);
        samples.push_back(0xEEEE);
        EXPECT_EQ(samples, out) << n;
    }
}

TEST(ScanLineRoutines, SideChipsAreFilledFromTheirEndsInGroupOrder)
{
    std::vector<WORD> samples;
    for (WORD i = 0; i < 14; ++i)
        samples.push_back(WORD(0x100 + i));
    const std::vector<BYTE> in = Pack12(samples);
    // Two whole groups: chip areas of two samples each; the last two samples close the line.
    std::vector<WORD> out(16, 0xEEEE);
    UnpackSideChips(out.data(), in.data(), 14);
    const std::vector<WORD> want = {0x10B, 0x105, 0x108, 0x102, 0x10A, 0x104, 0x107, 0x101,
                                    0x109, 0x103, 0x106, 0x100, 0x10C, 0x10D, 0xEEEE, 0xEEEE};
    EXPECT_EQ(out, want);
}

TEST(ScanLineRoutines, GainTableAndShading)
{
    std::vector<DWORD> v = {0, 1000, 3, 2702};
    MakeGainTable(v.data(), 4, 2702);
    EXPECT_EQ(v, (std::vector<DWORD>{0, 691, 230570, 256}));
    std::vector<DWORD> wraps = {7};
    MakeGainTable(wraps.data(), 1, 0x01000001u); // target x 256 is taken modulo 2^32
    EXPECT_EQ(wraps[0], 256u / 7);

    struct Case
    {
        int cell, gain, dark, want;
    } cases[] = {
        {3000, 512, 1000, 4000},
        {3000, 1024, 0, 4095},        // limited to 12 bits
        {900, 512, 1000, 0},          // below the dark level
        {0x00050000 | 3000, 256, 1000, 0x00050000 | 2000}, // the high half stays
        {3000, -512, 0, 0},
    };
    for (const Case& c : cases)
    {
        int s = c.cell;
        ApplyShading(&s, &c.gain, &c.dark, 1);
        EXPECT_EQ(s, c.want) << c.cell << " " << c.gain << " " << c.dark;
    }
}

TEST(ScanLineRoutines, ColourAlignmentStaysInsideTheLine)
{
    std::vector<WORD> line = {10, 11, 12, 13, 14, 15};
    AlignColorLines(line.data(), 2, 6);
    EXPECT_EQ(line, (std::vector<WORD>{12, 12, 12, 15, 15, 15}));

    // The second triplet's sources lie past the six words: those moves are skipped.
    line = {10, 11, 12, 13, 14, 15};
    AlignColorLines(line.data(), 4, 6);
    EXPECT_EQ(line, (std::vector<WORD>{14, 13, 12, 13, 14, 15}));
}
