// TEST UNIT READY, REQUEST SENSE and INQUIRY (standard data and the vital data page 0xF0).
#include <algorithm>
#include <cstring>
#include <string>

#include "SimDevice.h"
#include "SimRegistry.h"
#include "SimSensorLayout.h"

namespace
{
void PutText(BYTE* dst, const std::string& text, size_t width)
{
    // Pads the field with spaces and cuts the text to width: "AB" in 4 bytes gives "AB  ", and a
    // 20-character product name keeps its first 16.
    std::memset(dst, ' ', width);
    std::memcpy(dst, text.data(), std::min(text.size(), width));
}

void PutBe(BYTE* dst, DWORD value, int width)
{
    // Big-endian, with the lowest byte last: 600 in 2 bytes gives 0x02, 0x58.
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        dst[i] = BYTE(value);
}

void TestUnitReady(SimCommand&) {}

void RequestSense(SimCommand& cmd)
{
    // When no sense is waiting, a default-constructed SimSense is formatted, so the reply always
    // has FORMATTED_SIZE bytes.
    std::optional<SimSense> pending = cmd.Device().TakePendingSense();
    BYTE data[SimSense::FORMATTED_SIZE];
    pending.value_or(SimSense()).Format(data);
    cmd.Return(data, sizeof data);
}

void StandardInquiry(SimCommand& cmd)
{
    SimDevice& dev = cmd.Device();
    BYTE data[36] = {};
    data[0] = 0x06;
    data[2] = 0x02;
    data[3] = 0x02;
    // The additional length is the 31 bytes after byte 4.
    data[4] = sizeof data - 5;
    PutText(data + 8, dev.Identity().vendor, 8);
    PutText(data + 16, dev.Identity().product, 16);
    // In boot mode the boot program's own revision is reported.
    PutText(data + 32, dev.InBootMode() ? dev.Identity().bootRevision : dev.Identity().revision, 4);
    cmd.Return(data, sizeof data);
}

void VitalDataPage(SimCommand& cmd)
{
    const SimStore& store = cmd.Device().Store();
    BYTE data[64] = {};
    data[0] = 0x06;
    data[1] = 0xF0;
    // The page length after the 4-byte header, which is 60.
    data[3] = sizeof data - 4;
    PutBe(data + 5, 600, 2);
    PutBe(data + 7, 600, 2);
    PutBe(data + 20, DWORD(SimRawCellsPerSide(cmd.Device())), 4);
    PutBe(data + 24, 8400, 4);
    data[29] = 1;
    // The ultrasonic bit is set unless the store holds 0; the wireless bit is set only when it
    // holds a nonzero value.
    if (store.GetInt("vpd.uss", 1))
        data[31] |= 0x40;
    if (store.GetInt("vpd.wireless", 0))
        data[32] |= 0x10;
    cmd.Return(data, sizeof data);
}

void Inquiry(SimCommand& cmd)
{
    // Bit 0 of CDB byte 1 picks the vital data page instead of the standard data.
    const bool evpd = cmd.Cdb(1) & 0x01;
    if (!evpd)
    {
        // Standard data has no page code, so any nonzero page byte fails.
        if (cmd.Cdb(2) != 0)
            SimCommand::Fail(5, 0x2400);
        StandardInquiry(cmd);
        return;
    }
    // The boot program has no vital data: the tool takes that as its boot-mode sign.
    if (cmd.Cdb(2) != 0xF0 || cmd.Device().InBootMode())
        SimCommand::Fail(5, 0x2400);
    VitalDataPage(cmd);
}

const SimRegistrar s_tur(SimTable::Opcode, 0x00, &TestUnitReady, SIM_IN_BOOT);
const SimRegistrar s_sense(SimTable::Opcode, 0x03, &RequestSense, SIM_IN_BOOT);
const SimRegistrar s_inquiry(SimTable::Opcode, 0x12, &Inquiry, SIM_IN_BOOT);
} // namespace
