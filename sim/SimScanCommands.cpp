// Scan set-up and image transfer: MODE SELECT, SET WINDOW, OBJECT POSITION, SCAN, the scan-mode
// pages, the adjust registers, internal shading, the pair command, shading tables and READ of
// image data and scan status.
#include <algorithm>
#include <cstring>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimRegistry.h"
#include "SimScanState.h"

namespace
{
const BYTE kFlatLevel = 0x80;
const ULONGLONG kShadingMs = 500;
const DWORD kShadingBusy = 0x2000000;

void RequireDir(const SimCommand& cmd, SimDir dir)
{
    if (cmd.Direction() != dir && !(dir == SimDir::None && cmd.BufferLength() == 0))
        SimCommand::Fail(5, 0x2400);
}

std::vector<BYTE> OutBytes(const SimCommand& cmd)
{
    const BYTE* p = cmd.Out();
    return p ? std::vector<BYTE>(p, p + cmd.BufferLength()) : std::vector<BYTE>();
}

std::vector<BYTE> DefaultPage(BYTE code)
{
    std::vector<BYTE> page(code == 0x34 ? 90 : 20);
    page[4] = code;
    page[5] = BYTE(page.size() - 6);
    if (code == 0x32)
        page[7] = 0x01;
    if (code == 0x36)
        page[7] = 0x03;
    return page;
}

void ModeSelect(SimCommand& cmd)
{
    RequireDir(cmd, SimDir::Out);
    const std::vector<BYTE> data = OutBytes(cmd);
    if (data.size() < 12 || data[4] != 0x03 || data[5] != 0x06)
        SimCommand::Fail(5, 0x2600);
    const WORD divisor = WORD(SimGetBe(data, 8, 2));
    if (divisor == 0)
        SimCommand::Fail(5, 0x2600);
    SimScanOf(cmd.Device()).measurementUnit = divisor;
}

void SetWindow(SimCommand& cmd)
{
    RequireDir(cmd, SimDir::Out);
    const std::vector<BYTE> data = OutBytes(cmd);
    if (data.size() != SimScanState::WINDOW_SIZE || SimGetBe(data, 6, 2) != 0x2C)
        SimCommand::Fail(5, 0x2600);
    if (data[8] > 1)
        SimCommand::Fail(5, 0x2C01);
    if (SimGetBe(data, 10, 2) == 0 || SimGetBe(data, 12, 2) == 0)
        SimCommand::Fail(5, 0x2600);
    SimScanOf(cmd.Device()).windows[data[8]] = data;
}

void ObjectPosition(SimCommand& cmd)
{
    SimScanState& s = SimScanOf(cmd.Device());
    auto load = [&s]
    {
        if (s.sheetAt)
            return;
        if (s.traySheets <= 0)
            SimCommand::Fail(3, 0x3A00);
        s.traySheets--;
        s.sheetAt = 1;
    };
    switch (cmd.Cdb(1) & 7)
    {
    case 1:
        load();
        break;
    case 5:
        load();
        s.sheetAt = 2;
        break;
    case 4:
        // The sheet goes back to the tray, so a step that needs it again finds it there.
        if (s.sheetAt)
        {
            s.sheetAt = 0;
            s.traySheets++;
        }
        break;
    default:
        break;
    }
}

void Scan(SimCommand& cmd)
{
    RequireDir(cmd, SimDir::Out);
    const std::vector<BYTE> ids = OutBytes(cmd);
    if (ids.empty() || ids.size() > 2)
        SimCommand::Fail(5, 0x2400);
    SimScanState& s = SimScanOf(cmd.Device());
    s.scanIds = ids;
    const size_t bytes = s.pageBytesOverride ? s.pageBytesOverride : s.DerivedPageBytes();
    s.page.assign(bytes, kFlatLevel);
    if (s.pageSource)
        s.pageSource(s.page);
    s.readPos = 0;
    s.pageActive = true;
    s.pagesScanned++;
}

void ReadImage(SimCommand& cmd)
{
    SimScanState& s = SimScanOf(cmd.Device());
    if (!s.pageActive)
        SimCommand::Fail(5, 0x2C00);
    const DWORD asked = std::min(cmd.TransferLength(), cmd.BufferLength());
    const size_t left = s.page.size() - s.readPos;
    const DWORD n = DWORD(std::min<size_t>(asked, left));
    cmd.Return(s.page.data() + s.readPos, n);
    s.readPos += n;
    if (n < asked)
    {
        // The short transfer that ends the page.
        s.pageActive = false;
        s.page.clear();
        throw SimCheck{SimSense::ShortTransfer(asked - n)};
    }
}

void ReadScanStatus(SimCommand& cmd)
{
    BYTE data[16] = {};
    SimPutBe(data, SimScanOf(cmd.Device()).pagesScanned, 4);
    cmd.Return(data, sizeof data);
}

void DefineScanMode(SimCommand& cmd)
{
    RequireDir(cmd, SimDir::Out);
    const std::vector<BYTE> page = OutBytes(cmd);
    if (page.size() < 6)
        SimCommand::Fail(5, 0x2600);
    const BYTE code = page[4];
    const size_t expected = code == 0x34 ? 90 : 20;
    const bool known = code == 0x30 || code == 0x32 || code == 0x34 || code == 0x36 || code == 0x37;
    if (!known || page.size() != expected || page[5] != expected - 6)
        SimCommand::Fail(5, 0x2600);
    SimScanOf(cmd.Device()).pages[code] = page;
}

void GetScanMode(SimCommand& cmd)
{
    const BYTE code = cmd.Cdb(2);
    if (code != 0x30 && code != 0x32 && code != 0x34 && code != 0x36 && code != 0x37)
        SimCommand::Fail(5, 0x2400);
    SimScanState& s = SimScanOf(cmd.Device());
    auto it = s.pages.find(code);
    const std::vector<BYTE> page = it != s.pages.end() ? it->second : DefaultPage(code);
    cmd.Return(page.data(), DWORD(page.size()));
}

void SetAdjustData(SimCommand& cmd)
{
    RequireDir(cmd, SimDir::Out);
    if (cmd.CdbWord(4) != 0x0003 || cmd.BufferLength() != SimScanState::ADJUST_SIZE)
        SimCommand::Fail(5, 0x2400);
    SimScanOf(cmd.Device()).adjust = OutBytes(cmd);
}

void GetAdjustData(SimCommand& cmd)
{
    if (cmd.CdbWord(4) != 0x0003)
        SimCommand::Fail(5, 0x2400);
    const std::vector<BYTE>& adjust = SimScanOf(cmd.Device()).adjust;
    cmd.Return(adjust.data(), DWORD(adjust.size()));
}

void StartShading(SimCommand& cmd)
{
    SimScanOf(cmd.Device()).shadingBusyUntil = cmd.Device().Now() + kShadingMs;
}

void ShadingStatus(SimCommand& cmd)
{
    BYTE data[8] = {};
    if (cmd.Device().Now() < SimScanOf(cmd.Device()).shadingBusyUntil)
        SimPutBe(data, kShadingBusy, 4);
    cmd.Return(data, sizeof data);
}

void PairCommand(SimCommand& cmd)
{
    RequireDir(cmd, SimDir::Out);
    const std::vector<BYTE> data = OutBytes(cmd);
    if (data.size() != 2 || data[0] != 0xC0 || data[1] != 0xBF)
        SimCommand::Fail(5, 0x2600);
    SimScanOf(cmd.Device()).pairCommands++;
}

DWORD ShadingKey(const SimCommand& cmd)
{
    return DWORD(cmd.Cdb(2)) << 8 | cmd.Cdb(4);
}

void WriteShading(SimCommand& cmd)
{
    SimScanOf(cmd.Device()).shading[ShadingKey(cmd)] = OutBytes(cmd);
}

void ReadShading(SimCommand& cmd)
{
    SimScanState& s = SimScanOf(cmd.Device());
    auto it = s.shading.find(ShadingKey(cmd));
    std::vector<BYTE> data = it != s.shading.end() ? it->second : std::vector<BYTE>();
    data.resize(std::min(cmd.TransferLength(), cmd.BufferLength()));
    cmd.Return(data.data(), DWORD(data.size()));
}

const SimRegistrar s_modeSelect(SimTable::Opcode, 0x15, &ModeSelect);
const SimRegistrar s_setWindow(SimTable::Opcode, 0x24, &SetWindow);
const SimRegistrar s_objectPosition(SimTable::Opcode, 0x31, &ObjectPosition);
const SimRegistrar s_scan(SimTable::Opcode, 0x1B, &Scan);
const SimRegistrar s_readImage(SimTable::Read, 0x00, &ReadImage);
const SimRegistrar s_readScanStatus(SimTable::Read, 0x80, &ReadScanStatus);
const SimRegistrar s_defineScanMode(SimTable::Opcode, 0xD6, &DefineScanMode);
const SimRegistrar s_getScanMode(SimTable::Opcode, 0xD5, &GetScanMode);
const SimRegistrar s_setAdjust(SimTable::Opcode, 0xE1, &SetAdjustData);
const SimRegistrar s_getAdjust(SimTable::Opcode, 0xE0, &GetAdjustData);
const SimRegistrar s_startShading(SimTable::Opcode, 0xC2, &StartShading);
const SimRegistrar s_shadingStatus(SimTable::Opcode, 0xC5, &ShadingStatus);
const SimRegistrar s_pairFirst(SimTable::Opcode, 0xE2, &PairCommand);
const SimRegistrar s_pairSecond(SimTable::Opcode, 0xE3, &PairCommand);
const SimRegistrar s_writeShading90(SimTable::Write, 0x90, &WriteShading);
const SimRegistrar s_writeShading91(SimTable::Write, 0x91, &WriteShading);
const SimRegistrar s_readShading90(SimTable::Read, 0x90, &ReadShading);
const SimRegistrar s_readShading91(SimTable::Read, 0x91, &ReadShading);
} // namespace

SimScanState::SimScanState() : adjust(ADJUST_SIZE)
{
    // Power-on LED registers at the tool's default level; gains and offsets start at 0.
    for (int side = 0; side < 2; side++)
        for (int c = 0; c < 3; c++)
            SimPutBe(&adjust[size_t(side * 20 + 8 + 2 * c)], 1023, 2);
}

size_t SimScanState::DerivedPageBytes() const
{
    const std::vector<BYTE>& w = windows[0];
    if (w.size() != WINDOW_SIZE)
        return 0;
    const DWORD xres = SimGetBe(w, 10, 2);
    const DWORD yres = SimGetBe(w, 12, 2);
    const size_t pixels = size_t(SimGetBe(w, 22, 4)) * xres / 1200;
    const size_t lines = size_t(SimGetBe(w, 26, 4)) * yres / 1200;
    const size_t bits = w[34] ? w[34] : 8;
    const size_t channels = w[33] == 5 ? 3 : 1;
    const size_t sides = scanIds.size() == 2 ? 2 : 1;
    const size_t lineBytes = channels * (((sides * bits * pixels) + 15) & ~size_t(15)) / 8;
    return lineBytes * lines;
}

SimScanState& SimScanOf(SimDevice& device)
{
    return device.Component<SimScanState>();
}
