// Scan set-up and image transfer: MODE SELECT, SET WINDOW, OBJECT POSITION, SCAN, the scan-mode
// pages, the adjust registers, internal shading, the pair command, shading tables and READ of
// image data (made line by line as it is read) and scan status.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimRegistry.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimScanState.h"
#include "SimSensorLayout.h"

namespace
{
const BYTE kFlatLevel = 0x80;
// StartShading marks the unit busy for this long, and ShadingStatus puts kShadingBusy in its first
// four bytes until that time passes.
const ULONGLONG kShadingMs = 500;
const DWORD kShadingBusy = 0x2000000;

// Fails the command unless data flows the wanted way. A command that wants no data also passes
// when its buffer is empty, whatever direction it declares.
void RequireDir(const SimCommand& cmd, SimDir dir)
{
    if (cmd.Direction() != dir && !(dir == SimDir::None && cmd.BufferLength() == 0))
        SimCommand::Fail(5, 0x2400);
}

// Copies the whole outgoing buffer. A null buffer yields an empty vector, which the handlers' size
// checks then refuse.
std::vector<BYTE> OutBytes(const SimCommand& cmd)
{
    const BYTE* p = cmd.Out();
    return p ? std::vector<BYTE>(p, p + cmd.BufferLength()) : std::vector<BYTE>();
}

// The page GetScanMode returns before DefineScanMode has stored one. It holds 90 bytes for code
// 0x34 and 20 otherwise, with the code in byte 4 and the count of bytes after the sixth in byte 5,
// e.g. 20 - 6 = 14. These are the same sizes DefineScanMode demands.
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

// Takes only a list of at least 12 bytes whose page at offset 4 has code 0x03 and length 0x06. It
// keeps that page's big-endian word at offset 8 as measurementUnit and refuses a zero.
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

// Stores the descriptor as sent, by the window id in byte 8; only ids 0 and 1 fit windows[], and
// Layout reads window 0 alone. Both resolution words, at 10 and 12, must be non-zero.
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

// Acts on the low three bits of CDB byte 1: 1 brings a sheet to the registration roller, 5 carries
// it on to the scan line, 4 sends it back to the tray, and any other value does nothing.
// SimPaperUpdate first brings the path up to the present, so load sees where the sheet is now.
void ObjectPosition(SimCommand& cmd)
{
    SimDevice& device = cmd.Device();
    SimPaperRequireCoverClosed(device);
    SimPaperUpdate(device);
    SimPaperPath& p = SimPaperOf(device);
    // Leaves a sheet at Registration. A jam fails the command, and a sheet that has left or can no
    // longer be reached is dropped and a new one picked. A moving sheet is held at the roller.
    // When SimPaperPick gives no sheet the command fails.
    auto load = [&]
    {
        if (p.place == SimSheetPlace::Jammed)
            SimCommand::Fail(3, 0x8000);
        // A sheet whose tail has left the exit sensor is out of reach of the rollers: it cannot
        // come back to the registration roller.
        const bool pastExit = p.place == SimSheetPlace::Moving && p.sheet &&
                              p.leadMm - p.sheet->lengthMm >= SimPaperPath::kExitMm;
        if (p.place == SimSheetPlace::Exit || pastExit)
        {
            p.place = SimSheetPlace::None;
            p.sheet.reset();
        }
        if (p.place == SimSheetPlace::None)
        {
            if (!SimPaperPick(device))
                SimCommand::Fail(3, 0x3A00);
            p.place = SimSheetPlace::Registration;
        }
        // A sheet already at Registration or ScanLine stays where it is.
        if (p.place == SimSheetPlace::Moving)
            p.place = SimSheetPlace::Registration;
    };
    switch (cmd.Cdb(1) & 7)
    {
    case 1:
        load();
        break;
    case 5:
        load();
        p.place = SimSheetPlace::ScanLine;
        break;
    case 4:
        // The sheet goes back to the tray, so a step that needs it again finds it there; a jammed
        // one is taken out.
        if (p.sheet && p.place != SimSheetPlace::Jammed && p.place != SimSheetPlace::Exit)
            p.tray.push_front(*p.sheet);
        p.sheet.reset();
        p.place = SimSheetPlace::None;
        p.ejectAt = 0;
        break;
    default:
        break;
    }
}

// Reads a big-endian word at offset and sign-extends it through short, so 0xFFFE gives -2. A
// missing blob counts as 0.
int Signed16(const std::vector<BYTE>* blob, size_t offset)
{
    return blob ? int(short(WORD(SimGetBe(*blob, offset, 2)))) : 0;
}

// A scale word is fixed point with 0x8000 as 1.0. A stored 0 is read as 1.0 too, so an unset scale
// leaves the sheet length unchanged.
DWORD ScaleWord(DWORD word) { return word ? word : 0x8000; }

// Where a fed sheet lies in the page: margins from the mechanical offsets and the regist words,
// its length from the feed factor and the two scales.
SimSheetPlacement Place(SimDevice& device, const SimSheet& sheet, const SimPageLayout& layout)
{
    const SimPhysicalFaults& f = SimFaultsOf(device);
    SimStore& store = device.Store();
    const int onRegist = Signed16(store.FindBlob("regist.data"), 2);
    const std::vector<BYTE>* user = store.FindBlob("service.user");
    const double factory = ScaleWord(store.GetInt("scale.factory", 0x8000)) / 32768.0;
    const double userScale = ScaleWord(user ? SimGetBe(*user, 44, 2) : 0) / 32768.0;
    SimSheetPlacement placed;
    placed.sheet = sheet;
    // Lines before the sheet: the leading offset in 600-dpi dots less the regist.data word at
    // offset 2, scaled to yres and floored. For example, offset 60, word 20 and yres 300 give 20
    // lines.
    placed.firstLine = int(std::floor(double(f.leadingOffset - onRegist) * layout.yres / 600.0));
    // Sheet lines are its length in inches times yres, times the feed factor and both scales. For
    // example, 297 mm at 200 dpi with every factor 1.0 gives lround(2338.6) = 2339.
    placed.lines = int(std::lround(sheet.lengthMm * layout.yres / 25.4 * f.feedFactor * factory * userScale));
    const std::vector<BYTE>* service = store.FindBlob("service.data");
    // A signed distance: negative when the back side sees the sheet before the front does.
    const LONG backUm = service ? LONG(SimGetBe(*service, 0, 4)) : 0;
    // Micrometres become pixels at xres, so 2540 um at 300 dpi gives 30 pixels. The product is
    // taken in 64 bits so a large distance times xres still fits.
    placed.backShift = int(std::int64_t(backUm) * layout.xres * 10 / 254 / 1000);
    return placed;
}

// Lines after the sheet: the trailing offset plus the regist.data word at offset 0, in 600-dpi
// dots, scaled to yres and floored. A negative sum gives 0.
int TrailingLines(SimDevice& device, const SimPageLayout& layout)
{
    const std::vector<BYTE>* regist = device.Store().FindBlob("regist.data");
    const int dots = SimFaultsOf(device).trailingOffset + Signed16(regist, 0);
    return std::max(0, int(std::floor(dots * layout.yres / 600.0)));
}

// Starts a page for the one or two scan ids sent; two make Layout duplex. It first drops any
// earlier page. With the test knob set it starts the flat page, with no paper or cover check.
// Otherwise it builds the line set-up from window 0, the adjust registers and page 0x36, and
// starts either a static measuring page or a fed sheet.
void Scan(SimCommand& cmd)
{
    RequireDir(cmd, SimDir::Out);
    const std::vector<BYTE> ids = OutBytes(cmd);
    if (ids.empty() || ids.size() > 2)
        SimCommand::Fail(5, 0x2400);
    SimDevice& device = cmd.Device();
    SimScanState& s = SimScanOf(device);
    s.pageActive = false;
    s.stream.Reset();
    s.scanIds = ids;
    s.readsThisPage = 0;
    s.jamAtByte = 0;
    s.feedScan = false;
    if (s.pageBytesOverride)
    {
        s.stream.BeginFlat(s.pageBytesOverride, kFlatLevel, s.pageBytesPatterned);
        s.pageActive = true;
        s.pagesScanned++;
        return;
    }
    SimPaperRequireCoverClosed(device);

    SimPageLayout layout = s.Layout();
    layout.dummyRuns = SimDummyRuns(device, layout.xres);
    layout.chipOrder = SimChipOrderedLines(device) && layout.bits == 12;
    const std::vector<BYTE>& w = s.windows[0];
    const BYTE kind = ids[0];
    const bool dark = kind == 0xFF;
    // Ids 0xFF, 0xFE and 0xFD scan whatever is under the scan line without feeding, and 0xFF also
    // keeps every lamp off.
    const bool measuring = kind == 0xFE || kind == 0xFD || dark;

    SimLineSetup setup;
    setup.afe = SimAfeRegisters::FromPage(s.adjust);
    setup.gray = layout.channels == 1;
    setup.xres = layout.xres;
    setup.pixels = layout.pixels;
    // The window's left edge at offset 14 is scaled from 1200 per inch to xres, so 600 at 300 dpi
    // gives pixel 150. A window of the wrong size starts at 0.
    setup.firstPixel = w.size() == SimScanState::WINDOW_SIZE ? int(SimGetBe(w, 14, 4) * DWORD(layout.xres) / 1200) : 0;
    setup.corrected = w.size() == SimScanState::WINDOW_SIZE && w[50] == 8;
    setup.shading = &s.shadingTables;
    auto page36 = s.pages.find(0x36);
    for (int side = 0; side < 2; side++)
        for (int c = 0; c < 3; c++)
        {
            BYTE lamp = 0, dropout = 0;
            if (page36 != s.pages.end())
            {
                lamp = page36->second[size_t(11 + side)];
                dropout = page36->second[size_t(13 + side)];
            }
            // Lamps are lit unless the scan is dark. Page 0x36 bytes 11 and 12 pick one colour per
            // side (0 for all, 1 to 3 for one), and bytes 13 and 14 drop one colour out. Without
            // page 0x36 all three are lit.
            setup.lit[side][c] = !dark && (lamp == 0 || lamp == c + 1) && dropout != c + 1;
        }

    const SimPhysicalFaults& faults = SimFaultsOf(device);
    if (measuring)
    {
        // Static: whatever lies under the scan line, for exactly the window's lines.
        SimPaperUpdate(device);
        const SimPaperPath& p = SimPaperOf(device);
        std::optional<SimSheet> target;
        if (p.place == SimSheetPlace::ScanLine && p.sheet)
            target = *p.sheet;
        s.stream.Begin(layout, setup, faults, std::nullopt, target);
    }
    else
    {
        const SimSheet& sheet = SimPaperForScan(device);
        SimSheetPlacement placed = Place(device, sheet, layout);
        auto page32 = s.pages.find(0x32);
        const bool autoSize = page32 != s.pages.end() && (page32->second[10] & 0x20);
        if (autoSize)
            layout.lines = std::clamp(placed.firstLine + placed.lines + TrailingLines(device, layout), 0, layout.lines);
        const std::vector<BYTE>* user = device.Store().FindBlob("service.user");
        const DWORD maxUm = user ? SimGetBe(*user, 16, 4) : 0;
        // A sheet longer than the user block's maximum at offset 16, in micrometres, jams once the
        // stream reaches the first byte past that length. Taking at least one line keeps jamAtByte
        // off 0 while a line has bytes.
        if (maxUm && sheet.lengthMm * 1000 > maxUm)
        {
            // For example, a maximum of 300000 um at 200 dpi gives int(2362.2) = 2362 lines.
            const int maxLines = int(maxUm / 1000.0 * layout.yres / 25.4);
            s.jamAtByte = size_t(std::max(placed.firstLine + maxLines, 1)) * layout.LineBytes();
        }
        s.feedScan = true;
        s.stream.Begin(layout, setup, faults, placed, std::nullopt);
    }
    s.pageActive = true;
    s.pagesScanned++;
}

// With pageActive cleared, every later READ of image data fails until the next SCAN.
void EndPage(SimScanState& s)
{
    s.pageActive = false;
    s.stream.Reset();
}

// Hands out the next bytes of the page Scan made. Each call counts as one read. A jamAtRead fault
// on this count cuts the transfer to half the buffer, and a length limit cuts it at jamAtByte;
// either way the page ends and the paper jams after the bytes are moved. A read that moves fewer
// bytes than asked also ends the page and answers with the residue.
void ReadImage(SimCommand& cmd)
{
    SimDevice& device = cmd.Device();
    SimScanState& s = SimScanOf(device);
    if (!s.pageActive)
        SimCommand::Fail(5, 0x2C00);
    if (!s.pageBytesOverride)
        SimPaperRequireCoverClosed(device);
    s.readsThisPage++;
    DWORD room = 0;
    BYTE* dst = cmd.InBuffer(room);
    const DWORD asked = std::min(cmd.TransferLength(), cmd.BufferLength());
    const SimPhysicalFaults& faults = SimFaultsOf(device);
    size_t limit = room;
    bool jam = false;
    if (s.feedScan && faults.jamAtRead == s.readsThisPage)
    {
        // For example, a 65536-byte buffer gives 32768 bytes before the jam.
        limit = room / 2;
        jam = true;
    }
    if (s.feedScan && s.jamAtByte && s.stream.Position() + limit >= s.jamAtByte)
    {
        // Only the bytes up to the jam byte are moved, and a stream already at or past it moves
        // none.
        limit = s.jamAtByte > s.stream.Position() ? s.jamAtByte - s.stream.Position() : 0;
        jam = true;
    }
    const DWORD n = dst ? DWORD(s.stream.Read(dst, limit)) : 0;
    cmd.SetMoved(n);
    if (jam)
    {
        EndPage(s);
        SimPaperJam(device);
    }
    if (n < asked)
    {
        // The short transfer that ends the page.
        EndPage(s);
        if (s.feedScan)
            SimPaperPageDone(device);
        // The residue is what was asked but not moved, plus faults.residueExtra. For example,
        // 65536 asked and 40000 moved with no extra gives 25536.
        throw SimCheck{SimSense::ShortTransfer(asked - n + faults.residueExtra)};
    }
}

// Sixteen bytes, with the count of SCANs so far big-endian in the first four.
void ReadScanStatus(SimCommand& cmd)
{
    BYTE data[16] = {};
    SimPutBe(data, SimScanOf(cmd.Device()).pagesScanned, 4);
    cmd.Return(data, sizeof data);
}

// Stores a page by its code in byte 4. Only codes 0x30, 0x32, 0x34, 0x36 and 0x37 are taken, at
// the sizes DefaultPage makes, and a new page replaces the earlier one of that code.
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

// Returns the stored page for the code in CDB byte 2, or the default page when none is stored.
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

// Takes exactly ADJUST_SIZE bytes, and only with 0x0003 in the CDB word at 4. The next Scan builds
// its AFE set-up from these registers.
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

// Shading is kept only as a busy deadline from now; no table changes.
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

// Both pair opcodes run this same check, so pairCommands counts each half.
void PairCommand(SimCommand& cmd)
{
    RequireDir(cmd, SimDir::Out);
    const std::vector<BYTE> data = OutBytes(cmd);
    if (data.size() != 2 || data[0] != 0xC0 || data[1] != 0xBF)
        SimCommand::Fail(5, 0x2600);
    SimScanOf(cmd.Device()).pairCommands++;
}

// Data type from CDB byte 2 goes in the high byte and the qualifier from byte 4 in the low byte,
// e.g. 0x90 and 0x01 give 0x9001.
DWORD ShadingKey(const SimCommand& cmd)
{
    return DWORD(cmd.Cdb(2)) << 8 | cmd.Cdb(4);
}

// Keeps every block as sent, for ReadShading. A 0x90 block of at least four bytes also becomes a
// table of big-endian words from byte 4; 12 bytes give 4 words, and an odd last byte is dropped.
void WriteShading(SimCommand& cmd)
{
    SimScanState& s = SimScanOf(cmd.Device());
    const std::vector<BYTE> data = OutBytes(cmd);
    s.shading[ShadingKey(cmd)] = data;
    if (cmd.Cdb(2) != 0x90 || data.size() < 4)
        return;
    // The six tables share the block's qualifier; their code in data byte 0 keeps them apart.
    std::vector<WORD>& table = s.shadingTables[data[0]];
    table.resize((data.size() - 4) / 2);
    for (size_t i = 0; i < table.size(); i++)
        table[i] = WORD(SimGetBe(&data[4 + 2 * i], 2));
}

void ReadShading(SimCommand& cmd)
{
    SimScanState& s = SimScanOf(cmd.Device());
    auto it = s.shading.find(ShadingKey(cmd));
    std::vector<BYTE> data = it != s.shading.end() ? it->second : std::vector<BYTE>();
    // An unknown key reads as zeros, and a stored block is cut or zero-padded to the length asked.
    data.resize(std::min(cmd.TransferLength(), cmd.BufferLength()));
    cmd.Return(data.data(), DWORD(data.size()));
}

const SimRegistrar s_modeSelect(SimTable::Opcode, 0x15, &ModeSelect);
const SimRegistrar s_setWindow(SimTable::Opcode, 0x24, &SetWindow);
const SimRegistrar s_objectPosition(SimTable::Opcode, 0x31, &ObjectPosition);
const SimRegistrar s_scan(SimTable::Opcode, 0x1B, &Scan);
// Image data and scan status are both READ(10), told apart by the data type in byte 2.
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

// Each side has 20 adjust bytes, with its three LED words at 8, 10 and 12 within the side, so side
// 1's first LED word is at 28.
SimScanState::SimScanState() : adjust(ADJUST_SIZE)
{
    // Power-on LED registers at the tool's default level; gains and offsets start at 0.
    for (int side = 0; side < 2; side++)
        for (int c = 0; c < 3; c++)
            SimPutBe(&adjust[size_t(side * 20 + 8 + 2 * c)], 1023, 2);
}

// Sizes come from window 0, scaled from 1200 per inch to each resolution; a width of 10200 at 300
// dpi gives 2550 pixels. Bits default to 8 when byte 34 is 0, and byte 33 equal to 5 gives three
// channels.
SimPageLayout SimScanState::Layout() const
{
    SimPageLayout layout;
    const std::vector<BYTE>& w = windows[0];
    if (w.size() != WINDOW_SIZE)
        return layout;
    layout.xres = int(SimGetBe(w, 10, 2));
    layout.yres = int(SimGetBe(w, 12, 2));
    layout.pixels = int(size_t(SimGetBe(w, 22, 4)) * size_t(layout.xres) / 1200);
    layout.lines = int(size_t(SimGetBe(w, 26, 4)) * size_t(layout.yres) / 1200);
    layout.bits = w[34] ? w[34] : 8;
    layout.channels = w[33] == 5 ? 3 : 1;
    layout.sides = scanIds.size() == 2 ? 2 : 1;
    return layout;
}

SimScanState& SimScanOf(SimDevice& device)
{
    return device.Component<SimScanState>();
}
