// The serial EEPROM behind the bit-bang register, driven edge by edge as the test dialog drives it:
// each line change a read-modify-write of the 32-bit register through memory read and write.
#include <gtest/gtest.h>

#include "SimCdb.h"
#include "SimEeprom.h"

namespace
{
// Register masks for chip select, clock, data into the EEPROM and data out of it. Each change
// rewrites the whole register, so the other bits keep their values.
constexpr DWORD kCs = 0x80, kClk = 0x40, kDi = 0x20, kDo = 0x10;

class Wires
{
public:
    explicit Wires(SimDevice& dev) : m_dev(dev) {}

    DWORD Read()
    {
        std::vector<BYTE> v(4);
        // The register arrives as 4 big-endian bytes, and a nonzero outcome fails the calling
        // test.
        EXPECT_EQ(Outcome(SendIn(m_dev, Cdb10(0x3B, kSimEepromRegister, 4), v)), 0u);
        return SimGetBe(v.data(), 4);
    }
    void Write(DWORD value)
    {
        std::vector<BYTE> v(4);
        SimPutBe(v.data(), value, 4);
        EXPECT_EQ(Outcome(SendOut(m_dev, Cdb10(0x3C, kSimEepromRegister, 4), v)), 0u);
    }
    void Set(DWORD bits) { Write(Read() | bits); }
    void Clear(DWORD bits) { Write(Read() & ~bits); }

    // The clock drops before DI changes, so the EEPROM takes the bit on the following rising edge.
    void SendBit(bool one)
    {
        Clear(kClk);
        one ? Set(kDi) : Clear(kDi);
        Set(kClk);
    }
    // One full clock pulse, then DO is sampled after the rising edge; ReceiveWord builds 16 of
    // these bits most significant first.
    bool ReceiveBit()
    {
        Clear(kClk);
        Set(kClk);
        return (Read() & kDo) != 0;
    }
    void SendBits(DWORD value, int count)
    {
        // Bits go most significant first. A count of 0 sends nothing, which lets Instruction skip
        // the data phase.
        for (int i = count - 1; i >= 0; --i)
            SendBit((value >> i) & 1);
    }
    WORD ReceiveWord()
    {
        WORD w = 0;
        for (int i = 0; i < 16; ++i)
            w = WORD(w << 1 | (ReceiveBit() ? 1 : 0));
        return w;
    }
    // The tool's word read: five zeros, start bit, READ opcode, then the address byte.
    WORD ReadWord(BYTE address)
    {
        Set(kCs);
        // 0x06 sent as 8 bits is 00000110: five zeros, the start bit, then the READ opcode 10.
        SendBits(0x06, 8);
        SendBits(address, 8);
        WORD w = ReceiveWord();
        Clear(kCs);
        return w;
    }
    // start bit, opcode, address, then data bits (when given)
    void Instruction(int opcode, BYTE address, int dataBits = 0, WORD data = 0)
    {
        Set(kCs);
        // The start bit plus a 2-bit opcode: opcode 1 gives 101 and opcode 3 gives 111.
        SendBits(0x04 | DWORD(opcode), 3);
        SendBits(address, 8);
        SendBits(data, dataBits);
        Clear(kCs);
    }

private:
    SimDevice& m_dev;
};
} // namespace

TEST(SimEeprom, ReadsAndWritesWordsThroughBitBangedEdges)
{
    SimDevice dev;
    Wires w(dev);
    SimSetEepromWord(dev, 0, 0x1234);
    SimSetEepromWord(dev, 127, 0xBEEF);
    EXPECT_EQ(w.ReadWord(0), 0x1234);
    // Address 0xFF with its top bit ignored is word 127.
    EXPECT_EQ(w.ReadWord(0xFF), 0xBEEF) << "the top address bit is a don't-care";
    EXPECT_EQ(w.ReadWord(5), 0xFFFF) << "a fresh word";

    w.Instruction(1, 5, 16, 0xA55A);
    // Reads storage directly, so the check does not go through the bit-banged path.
    EXPECT_EQ(SimEepromWord(dev, 5), 0xFFFF) << "writing starts disabled";
    // With opcode 0, the address bits choose the command: 0xC0 enables writing here, and 0x00
    // below disables it again.
    w.Instruction(0, 0xC0); // EWEN
    w.Instruction(1, 5, 16, 0xA55A);
    // 0x86 with the top bit ignored writes word 6.
    w.Instruction(1, 0x86, 16, 0x0102);
    EXPECT_EQ(w.ReadWord(5), 0xA55A);
    EXPECT_EQ(w.ReadWord(6), 0x0102);
    w.Instruction(3, 6); // ERASE
    EXPECT_EQ(w.ReadWord(6), 0xFFFF);
    w.Instruction(0, 0x00); // EWDS
    w.Instruction(1, 5, 16, 0x0000);
    EXPECT_EQ(w.ReadWord(5), 0xA55A);
}

TEST(SimEeprom, ChipSelectLowResetsAWordMidway)
{
    SimDevice dev;
    Wires w(dev);
    SimSetEepromWord(dev, 3, 0x8001);
    SimSetEepromWord(dev, 4, 0x7FFE);
    w.Set(kCs);
    w.SendBits(0x06, 8);
    w.SendBits(3, 8);
    // Word 3 holds 0x8001, so its first two bits, most significant first, are 1 then 0.
    EXPECT_TRUE(w.ReceiveBit());
    EXPECT_FALSE(w.ReceiveBit());
    w.Clear(kCs);
    // Half a command, then chip select drops: the next read starts clean.
    w.Set(kCs);
    w.SendBits(0x06, 8);
    // Only 3 address bits are sent before chip select drops. The partial command must leave no
    // state behind for the reads that follow.
    w.SendBits(1, 3);
    w.Clear(kCs);
    EXPECT_EQ(w.ReadWord(4), 0x7FFE);
    EXPECT_EQ(w.ReadWord(3), 0x8001);
}

TEST(SimEeprom, AFullImageReadTakesNoRealTimeAndMatchesTheWords)
{
    SimDevice dev;
    for (int i = 0; i < kSimEepromWords; ++i)
        SimSetEepromWord(dev, i, WORD(i * 0x0101 + 0x10));
    Wires w(dev);
    const auto start = std::chrono::steady_clock::now();
    std::vector<BYTE> image;
    for (int o = 0; o < 256; o += 2)
    {
        // Offsets of 128 and above wrap negative: 128 becomes -64, which is 0xC0, or word 64 once
        // the top bit is ignored. 254 becomes -1, which is 0xFF, or word 127.
        WORD word = w.ReadWord(BYTE(static_cast<signed char>(o) / 2));
        image.push_back(BYTE(word >> 8));
        image.push_back(BYTE(word));
    }
    // Simulated clocking must not wait in real time for each edge.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    for (int i = 0; i < kSimEepromWords; ++i)
        EXPECT_EQ(image[size_t(2 * i)] << 8 | image[size_t(2 * i + 1)], i * 0x0101 + 0x10) << i;
}
