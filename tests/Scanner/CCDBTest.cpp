/*
 * Checks the command-block and page-data classes: each default template byte for byte,
 * construction from any template, and where the setters put numbers. Expected images are built
 * with Image. Every comparison goes through Vector(), so a template change shows as a byte
 * difference under the case name.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CCDB_AdjustData.h"
#include "CCDB_DefineAddScanModeData.h"
#include "CCDB_DefineFilterScanModeData.h"
#include "CCDB_DefineImprinterScanModeData.h"
#include "CCDB_DefineScanModeData.h"
#include "CCDB_DefineTimeDateScanModeData.h"
#include "CCDB_LightAdjMode.h"
#include "CCDB_Read.h"
#include "CCDB_SendShading.h"
#include "CCDB_SetWindow.h"
#include "CCDB_SetWindowData.h"
#include "CServiceData.h"
#include "CServiceUserData.h"

namespace
{
// A buffer of size zero bytes with the given bytes set.
std::vector<BYTE> Image(size_t size, std::map<size_t, BYTE> set)
{
    std::vector<BYTE> v(size, 0);
    for (auto [at, b] : set)
        v.at(at) = b;
    return v;
}
} // namespace

// Each block is held through CMsgBuffer, so both the bytes and GetType are read through the base
// class. Every listed class, the service data included, reports type 5.
TEST(CCDB, EveryTemplateByteForByte)
{
    struct Case
    {
        std::string name;
        std::unique_ptr<CMsgBuffer> block;
        std::vector<BYTE> expected;
    };
    std::vector<Case> cases;
    cases.push_back({"READ(10)", std::make_unique<CCDB_Read>(), Image(10, {{0, 0x28}})});
    cases.push_back({"SET WINDOW", std::make_unique<CCDB_SetWindow>(), Image(10, {{0, 0x24}, {8, 0x34}})});
    cases.push_back({"shading", std::make_unique<CCDB_SendShading>(), Image(10, {{0, 0x2A}})});
    cases.push_back(
        {"window data", std::make_unique<CCDB_SetWindowData>(), Image(52, {{7, 0x2C}, {37, 0x10}})});
    cases.push_back({"page 0x32", std::make_unique<CCDB_DefineScanModeData>(),
                     Image(20, {{4, 0x32}, {5, 0x0E}, {7, 0x01}})});
    cases.push_back({"page 0x36", std::make_unique<CCDB_DefineFilterScanModeData>(),
                     Image(20, {{4, 0x36}, {5, 0x0E}, {7, 0x03}})});
    cases.push_back(
        {"page 0x30", std::make_unique<CCDB_DefineAddScanModeData>(), Image(20, {{4, 0x30}, {5, 0x0E}})});
    cases.push_back({"page 0x34", std::make_unique<CCDB_DefineImprinterScanModeData>(),
                     Image(90, {{4, 0x34}, {5, 0x54}})});
    cases.push_back({"page 0x37", std::make_unique<CCDB_DefineTimeDateScanModeData>(),
                     Image(20, {{4, 0x37}, {5, 0x0E}})});
    cases.push_back({"adjust data", std::make_unique<CCDB_AdjustData>(), Image(40, {})});
    cases.push_back({"light adjust", std::make_unique<CCDB_LightAdjMode>(), Image(176, {})});
    cases.push_back({"service data", std::make_unique<CServiceData>(), Image(128, {})});
    cases.push_back({"service user data", std::make_unique<CServiceUserData>(), Image(128, {})});
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.block->Vector(), c.expected) << c.name;
        EXPECT_EQ(c.block->GetType(), 5) << c.name;
    }
}

TEST(CCDB, BuiltFromAnyTemplateOrEmpty)
{
    const BYTE tmpl[] = {0xFF, 0, 0x1F, 0, 0, 0, 0, 0, 0xB0, 0, 0xEE};
    // The template is eleven bytes long but only ten are copied, so the trailing 0xEE must not
    // appear.
    CCDB cdb(tmpl, 10); // only the given length is copied
    EXPECT_EQ(cdb.Vector(), std::vector<BYTE>(tmpl, tmpl + 10));
    EXPECT_EQ(CCDB().GetSize(), 0);
    CPageData page(tmpl, 3);
    EXPECT_EQ(page.Vector(), (std::vector<BYTE>{0xFF, 0, 0x1F}));
}

TEST(CCDB, CommandSetters)
{
    CCDB_Read read;
    read.SetDataType(0x8C);
    // Multi-byte setters write big-endian: SetWord(4, 1) gives 00 01 at bytes 4 and 5, and a
    // transfer length of 128 gives 00 00 80 at bytes 6 to 8.
    read.SetWord(4, 1);
    read.SetTransferLength(128);
    EXPECT_EQ(read.Vector(), (std::vector<BYTE>{0x28, 0, 0x8C, 0, 0, 1, 0, 0, 0x80, 0}));
    read.SetTransferLength(0x01100000); // only 24 bits fit
    // 0x01100000 loses its top byte, which leaves 0x100000 in the three bytes.
    EXPECT_EQ(read.GetTriByte(6), 0x100000u);

    struct Shading
    {
        BYTE param;
        int value;
        BYTE byte5;
    };
    for (const Shading& s : {Shading{3, 1234, 123}, Shading{0xFF, 9, 0}, Shading{1, 2550, 255}})
    {
        CCDB_SendShading cdb;
        cdb.SetByte(2, 0x90);
        cdb.SetParam(s.param);
        // SetScaledParam stores a tenth of the value in byte 5: 1234 gives 123, 9 gives 0, and
        // 2550 gives 255.
        cdb.SetScaledParam(s.value);
        cdb.SetTriByte(6, 0x012345);
        EXPECT_EQ(cdb.Vector(), (std::vector<BYTE>{0x2A, 0, 0x90, 0, s.param, s.byte5, 0x01, 0x23, 0x45, 0}))
            << s.value;
    }
}

TEST(CCDB, WindowDataSettersByteForByte)
{
    // Window fields sit at fixed big-endian offsets. The ID is at 8, and the 16-bit resolutions at
    // 10 and 12. The four 32-bit position and size fields run from 14 to 29, followed by
    // composition at 33, depth at 34, padding at 37 and vendor flags at 50.
    CCDB_SetWindowData w;
    w.SetWindowID(1);
    w.SetXResolution(300);
    w.SetYResolution(600);
    // A negative ULX is stored in two's complement, so -8 reads FF FF FF F8. A width of 10200 is
    // 0x27D8.
    w.SetULX(-8);
    w.SetULY(0x01020304);
    w.SetWidth(10200);
    w.SetLength(0x00ABCDEF);
    w.SetImageComposition(5);
    w.SetBitsPerPixel(12);
    // The padding value replaces the template's 0x10 at byte 37, while the template's 0x2C at byte
    // 7 stays.
    w.SetPaddingType(0x20);
    w.SetVendorFlags(8);
    // clang-format off
    const std::vector<BYTE> expected = Image(52, {
        {7, 0x2C},
        {8, 1},
        {10, 0x01}, {11, 0x2C},
        {12, 0x02}, {13, 0x58},
        {14, 0xFF}, {15, 0xFF}, {16, 0xFF}, {17, 0xF8},
        {18, 0x01}, {19, 0x02}, {20, 0x03}, {21, 0x04},
        {22, 0x00}, {23, 0x00}, {24, 0x27}, {25, 0xD8},
        {26, 0x00}, {27, 0xAB}, {28, 0xCD}, {29, 0xEF},
        {33, 5},
        {34, 12},
        {37, 0x20},
        {50, 8},
    });
    // clang-format on
    EXPECT_EQ(w.Vector(), expected);
    // The getters read the resolutions back from the same big-endian bytes.
    EXPECT_EQ(w.GetXResolution(), 300);
    EXPECT_EQ(w.GetYResolution(), 600);
}
