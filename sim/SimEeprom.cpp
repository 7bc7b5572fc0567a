/*
 * Simulates a three-wire serial EEPROM behind a four-byte memory-mapped register. WriteRegister
 * watches chip select and clock in byte 3 and, on each rising clock edge, calls RisingEdge, which
 * steps the phase machine in EepromState through the start bit, the command bits, and the read or
 * data bits. The words are a 256-byte big-endian blob in the device's store, so they persist. The
 * shift state is a device component and starts fresh with each device. SimEepromWord and
 * SimSetEepromWord give direct word access under the device lock.
 */
#include "SimEeprom.h"

#include <vector>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimMemory.h"

namespace
{
constexpr BYTE kCs = 0x80, kClk = 0x40, kDi = 0x20, kDo = 0x10;
const char kBlob[] = "eeprom";

struct EepromState
{
    BYTE latch[4] = {}; // the register as last written
    bool dataOut = false;
    enum class Phase
    {
        Idle,
        Start,   // waiting for the start bit
        Command, // opcode and address
        Read,
        Data // WRITE / WRAL data bits
    } phase = Phase::Idle;
    int bits = 0;       // bits shifted in this phase
    DWORD shift = 0;    // opcode << 8 | address, or the data word
    int address = 0;    // word being read or written
    WORD outWord = 0;
    bool writeEnabled = false;
};

EepromState& StateOf(SimDevice& device) { return device.Component<EepromState>(); }

std::vector<BYTE>& Words(SimDevice& device)
{
    // A blob of any other size, including a missing one, is replaced by 256 bytes of 0xFF, which
    // are a fresh unit's erased words.
    std::vector<BYTE>& words = device.Store().EditBlob(kBlob);
    if (words.size() != 2 * kSimEepromWords)
        words.assign(2 * kSimEepromWords, 0xFF);
    return words;
}

void Store(SimDevice& device, int index, WORD value)
{
    // The index wraps to 0..127 and the word is stored big-endian, so index 130 writes bytes 4 and
    // 5.
    SimPutBe(&Words(device)[size_t(index & (kSimEepromWords - 1)) * 2], value, 2);
}

void StartRead(SimDevice& device, EepromState& s, int address)
{
    s.phase = EepromState::Phase::Read;
    s.address = address & (kSimEepromWords - 1);
    s.outWord = SimEepromWord(device, s.address);
    s.bits = 0;
}

void CommandComplete(SimDevice& device, EepromState& s)
{
    // After the start bit, ten bits are shifted: two opcode bits above eight address bits. READ of
    // word 5 gives shift 0x205, opcode 2, address 5.
    const int opcode = int(s.shift >> 8) & 3;
    const int address = int(s.shift & 0xFF);
    s.bits = 0;
    switch (opcode)
    {
    case 2: StartRead(device, s, address); return;
    case 1:
        s.address = address & (kSimEepromWords - 1);
        s.phase = EepromState::Phase::Data;
        s.shift = 0;
        return;
    case 3:
        if (s.writeEnabled)
            Store(device, address, 0xFFFF);
        break;
    default:
        // With opcode 00 the top two address bits pick the command: 3 enables writing, 0 disables
        // it, 2 erases every word, and 1 waits for the word to write to all.
        switch (address >> 6)
        {
        case 3: s.writeEnabled = true; break;
        case 0: s.writeEnabled = false; break;
        case 2:
            if (s.writeEnabled)
                for (int i = 0; i < kSimEepromWords; ++i)
                    Store(device, i, 0xFFFF);
            break;
        case 1:
            s.address = -1; // all words
            s.phase = EepromState::Phase::Data;
            s.shift = 0;
            return;
        }
    }
    // A finished command waits for the next start bit and drives data out high.
    s.phase = EepromState::Phase::Start;
    s.dataOut = true; // ready
}

void RisingEdge(SimDevice& device, EepromState& s, bool di)
{
    switch (s.phase)
    {
    case EepromState::Phase::Idle: break;
    case EepromState::Phase::Start:
        if (di)
        {
            s.phase = EepromState::Phase::Command;
            s.bits = 0;
            s.shift = 0;
        }
        break;
    case EepromState::Phase::Command:
        s.shift = s.shift << 1 | (di ? 1 : 0);
        if (++s.bits == 10)
            CommandComplete(device, s);
        break;
    case EepromState::Phase::Read:
        // After the sixteenth bit the next word is loaded, wrapping from word 127 to word 0, so
        // one read runs on across words.
        if (s.bits == 16)
            StartRead(device, s, s.address + 1);
        // Bit 15 comes first: with outWord 0x8001 the first edge gives 1, the next fourteen give 0
        // and the sixteenth gives 1.
        s.dataOut = (s.outWord >> (15 - s.bits)) & 1;
        s.bits++;
        break;
    case EepromState::Phase::Data:
        s.shift = s.shift << 1 | (di ? 1 : 0);
        if (++s.bits == 16)
        {
            if (s.writeEnabled)
            {
                // An address of -1 marks WRAL, as set by CommandComplete.
                if (s.address < 0)
                    for (int i = 0; i < kSimEepromWords; ++i)
                        Store(device, i, WORD(s.shift));
                else
                    Store(device, s.address, WORD(s.shift));
            }
            s.phase = EepromState::Phase::Start;
            s.dataOut = true;
        }
        break;
    }
}

void ReadRegister(SimDevice& device, DWORD address, BYTE* out, DWORD n)
{
    EepromState& s = StateOf(device);
    BYTE reg[4];
    std::copy(s.latch, s.latch + 4, reg);
    // The EEPROM drives only the 0x10 bit of byte 3; every other bit reads back as last written.
    reg[3] = BYTE((reg[3] & ~kDo) | (s.dataOut ? kDo : 0));
    // The offset from kSimEepromRegister picks which bytes are copied, so a one-byte read at
    // kSimEepromRegister + 3 returns the line byte.
    std::copy(reg + (address - kSimEepromRegister), reg + (address - kSimEepromRegister) + n, out);
}

void WriteRegister(SimDevice& device, DWORD address, const BYTE* in, DWORD n)
{
    EepromState& s = StateOf(device);
    const BYTE before = s.latch[3];
    std::copy(in, in + n, s.latch + (address - kSimEepromRegister));
    const BYTE now = s.latch[3];
    // Chip select low resets the machine at any point.
    if (!(now & kCs))
    {
        s.phase = EepromState::Phase::Idle;
        s.dataOut = false;
        return;
    }
    // A new select, or a select held while idle, waits for a start bit; a clock edge in this same
    // write is then handled as usual.
    if (!(before & kCs) || s.phase == EepromState::Phase::Idle)
    {
        s.phase = EepromState::Phase::Start;
        s.bits = 0;
    }
    // Only a rising clock edge shifts; the falling half-clock changes nothing.
    if ((now & kClk) && !(before & kClk))
        RisingEdge(device, s, (now & kDi) != 0);
}

const SimMemoryRegistrar s_register({kSimEepromRegister, 4, &ReadRegister, &WriteRegister});
} // namespace

WORD SimEepromWord(SimDevice& device, int index)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    // Reads through FindBlob, so a missing or wrong-sized blob answers 0xFFFF without being
    // created.
    const std::vector<BYTE>* words = device.Store().FindBlob(kBlob);
    if (!words || words->size() != 2 * kSimEepromWords)
        return 0xFFFF;
    return WORD(SimGetBe(*words, size_t(index & (kSimEepromWords - 1)) * 2, 2));
}

void SimSetEepromWord(SimDevice& device, int index, WORD value)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    // Goes through Store and EditBlob, which first fills a missing blob with erased words.
    Store(device, index, value);
}
