// The two 128-byte service pages (data type 0x8C; qualifier 0 service data, 1 user data), kept
// byte for byte in the unit's persistent store.
#include <string>

#include "SimDevice.h"
#include "SimRegistry.h"

namespace
{
const DWORD kPageSize = 128;
// The user data page of a unit that never had it written: the user scale at 44 is 100 % (Q15).
const DWORD kUserScaleOffset = 44;

std::string PageName(const SimCommand& cmd)
{
    switch (cmd.CdbWord(4))
    {
    case 0: return "service.data";
    case 1: return "service.user";
    default: SimCommand::Fail(5, 0x2400);
    }
}

void ReadPage(SimCommand& cmd)
{
    if (cmd.TransferLength() != kPageSize)
        SimCommand::Fail(5, 0x2400);
    const std::string name = PageName(cmd);
    const std::vector<BYTE>* page = cmd.Device().Store().FindBlob(name);
    std::vector<BYTE> data = page ? *page : std::vector<BYTE>();
    data.resize(kPageSize);
    if (!page && name == "service.user")
        data[kUserScaleOffset] = 0x80;
    cmd.Return(data.data(), kPageSize);
}

void WritePage(SimCommand& cmd)
{
    if (cmd.TransferLength() != kPageSize || cmd.Direction() != SimDir::Out)
        SimCommand::Fail(5, 0x2400);
    std::vector<BYTE>& page = cmd.Device().Store().EditBlob(PageName(cmd), kPageSize);
    page.assign(cmd.Out(), cmd.Out() + kPageSize);
}

const SimRegistrar s_readService(SimTable::Read, 0x8C, &ReadPage);
const SimRegistrar s_writeService(SimTable::Write, 0x8C, &WritePage);
} // namespace
