// The device and module version lists as the scanner object's vendor reads see them.
#include <gtest/gtest.h>

#include <cstring>

#include "CCmdError.h"
#include "ScannerFixture.h"
#include "SimVersions.h"

namespace
{
// Reads the device version list one entry at a time through vendor read 0xCF, 24 bytes per entry.
class SimVersionsTest : public ScannerTest
{
protected:
    // The entries the tool would list: index 0 up to the first all-zero answer, at most 100.
    std::vector<std::pair<std::string, std::string>> DeviceList()
    {
        std::vector<std::pair<std::string, std::string>> list;
        for (int i = 0; i < 100; ++i)
        {
            BYTE e[24] = {};
            scanner->ReadVendorData(0xCF, i, e, 24);
            // An all-zero answer ends the list. The cap of 100 stops the loop when the device
            // keeps answering, as it does with 120 entries below.
            if (std::all_of(e, e + 24, [](BYTE b) { return b == 0; }))
                break;
            // Each entry holds a name in bytes 0-15 and a version in bytes 16-23. strnlen bounds
            // each field, so a field filled to its width with no NUL still reads as exactly 16 or
            // 8 characters.
            list.emplace_back(std::string(reinterpret_cast<char*>(e), strnlen(reinterpret_cast<char*>(e), 16)),
                              std::string(reinterpret_cast<char*>(e + 16), strnlen(reinterpret_cast<char*>(e + 16), 8)));
        }
        return list;
    }
};
} // namespace

TEST_F(SimVersionsTest, DeviceListCarriesTheUnitsIdentityAndEndsWithZeros)
{
    OpenScanner();
    using List = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(DeviceList(), (List{{"MAIN", "1.20"}, {"BOOT", "B1.0"}, {"DFD SUB", "1.00"}}));

    // A 16-character name followed by an 8-character version fills all 24 bytes with no
    // terminator, so the entry reads back as one unbroken string.
    SimSetDeviceVersions(*device, {{"SIXTEEN-CHARNAME", "12345678"}});
    BYTE e[24] = {};
    scanner->ReadVendorData(0xCF, 0, e, 24);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e), 24), "SIXTEEN-CHARNAME12345678") << "no NUL in full fields";

    std::vector<SimVersionEntry> many(120, {"DEV", "0.01"});
    SimSetDeviceVersions(*device, many);
    EXPECT_EQ(DeviceList().size(), 100u);
    SimSetDeviceVersions(*device, {});
    EXPECT_TRUE(DeviceList().empty());
}

TEST_F(SimVersionsTest, ModuleZeroIsTheWirelessModule)
{
    OpenScanner();
    BYTE e[64] = {};
    // The second argument packs the module index in its high byte and 5 in its low byte; index 0
    // is the wireless module.
    scanner->ReadVendorData(0xA0, 0 << 8 | 5, e, 64);
    EXPECT_STREQ(reinterpret_cast<char*>(e), "WLAN MODULE");
    EXPECT_STREQ(reinterpret_cast<char*>(e + 32), "1.0.3");
    BYTE next[64];
    // The buffer is filled with 0xEE first, so an all-zero result shows the device wrote zeros for
    // index 1 and did not leave the buffer untouched.
    std::memset(next, 0xEE, sizeof next);
    scanner->ReadVendorData(0xA0, 1 << 8 | 5, next, 64);
    EXPECT_TRUE(std::all_of(next, next + 64, [](BYTE b) { return b == 0; })) << "the end of the list";
}
