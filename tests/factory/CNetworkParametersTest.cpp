// The item tables of the two parameter blocks: what each kind of item shows, accepts and stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CNetworkParams2.h"
#include "CNetworkParamsEx.h"
#include "CParamAscii.h"
#include "CParamBase.h"
#include "CParamByte.h"
#include "CParamChannel.h"
#include "CParamDword.h"
#include "CParamHexArray.h"
#include "CParamSection.h"
#include "CParamValBase.h"
#include "FactoryFixture.h"

namespace
{
// Checks the item tables that CNetworkParamsEx and CNetworkParams2 build over their byte blocks:
// which item lies at which offset and size, how each item kind turns bytes into text and text back
// into bytes, which names count as secret, and that blocks written through the scanner come back
// item by item. Build creates the items and a block, 2048 bytes for the device and 8192 for the
// wireless, and the tests write raw bytes into GetBlock and read them through the items. Items
// made by hand are given a block with SetBlock before use.
std::string S(const CString& s) { return std::string((LPCSTR)s); }

// Linear search in list order for the first item with exactly this name; nullptr when none, which
// callers assert against.
CParamBase* Find(CNetworkParameters& block, const char* name)
{
    for (int i = 0; i < block.GetItemCount(); i++)
        if (block.GetItem(i)->GetName() == name)
            return block.GetItem(i);
    return nullptr;
}

// Copies the text without its NUL, so it ends at the next zero already in the block; the round
// trip test cuts texts to size - 1 so such a zero stays inside the field.
void Put(CNetworkParameters& block, int offset, const char* text)
{
    std::memcpy(block.GetBlock().GetData() + offset, text, std::strlen(text));
}
} // namespace

TEST(NetworkParametersTest, EachKindShowsItsFieldAsTheLayoutSays)
{
    CNetworkParams2 wireless;
    wireless.Build();
    ASSERT_EQ(wireless.GetItemCount(), 76);
    CMsgBuffer& b = wireless.GetBlock();
    ASSERT_EQ(b.GetSize(), 8192);
    // Stored 0 must show as 1ch, since channels are stored minus one.
    b.SetByte(1, 0);                  // channel
    b.SetByte(4, 2);                  // network auth
    // Shown as the unsigned decimal 3232235778; offset 1025 is not 4-byte aligned.
    b.SetDWord(1025, 0xC0A80102u);    // DHCP start
    std::memset(b.GetData() + 16, 'S', 33); // an SSID filling its field without a NUL
    // The SSID field is 33 bytes from 16, so byte 49 is the first past it; its 'X' must not show,
    // as the text stops at the field's end when no NUL comes first.
    b.SetByte(49, 'X');
    Put(wireless, 2256, "WPS-AP");

    struct Row
    {
        const char* name;
        const char* value;
        const char* note;
        int type;
    } rows[] = {
        {"AP0", "", "", 99},
        {"CHANNEL~AP0", "1ch", "(1-13ch)", 0},
        {"NETWORK AUTH~AP0", "2", "0:Open, 1:WPA2, 2:WPA MIX", 1},
        {"SSID~AP0", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", "1 - 32 characters", 0},
        {"DHCPSRV_IP_START", "3232235778", "aaa", 4},
        {"WL_SSID_WPS_AP", "WPS-AP", "aaa", 0},
        {"WL_TX_POWER_ST0", "0", "aaa", 1},
    };
    for (const Row& r : rows)
    {
        CParamBase* item = Find(wireless, r.name);
        ASSERT_NE(item, nullptr) << r.name;
        EXPECT_EQ(S(item->GetValueText()), r.value) << r.name;
        EXPECT_EQ(S(item->GetNote()), r.note) << r.name;
        // Headings report type 99, byte items 1, dword items 4, and text items and the channel
        // both 0.
        EXPECT_EQ(item->GetType(), r.type) << r.name;
    }
    EXPECT_EQ(S(wireless.GetValueByName("SSID~AP0")).size(), 33u);
    EXPECT_EQ(S(wireless.GetValueByName("ssid~ap0")), "Unknown key name") << "names are case-sensitive";
    // An unknown name gives that text back rather than an empty value.
    EXPECT_EQ(S(wireless.GetValueByName("NO SUCH")), "Unknown key name");
}

namespace
{
// One value per item class, so a table can name the class expected at each position.
enum class Kind
{
    Section,
    Channel,
    Byte,
    Dword,
    Ascii,
    Hex
};

struct Layout
{
    int offset, size; // -1 for a heading
    Kind kind;
    const char* name;
    const char* note;
};

// Maps an item to its class by dynamic_cast; an item of no listed class must be a heading, or the
// test fails while Section is still returned.
Kind KindOf(CParamBase* item)
{
    // A channel is a byte as well: ask for the narrower class first.
    if (dynamic_cast<CParamChannel*>(item))
        return Kind::Channel;
    if (dynamic_cast<CParamByte*>(item))
        return Kind::Byte;
    if (dynamic_cast<CParamDword*>(item))
        return Kind::Dword;
    if (dynamic_cast<CParamAscii*>(item))
        return Kind::Ascii;
    if (dynamic_cast<CParamHexArray*>(item))
        return Kind::Hex;
    EXPECT_NE(dynamic_cast<CParamSection*>(item), nullptr) << S(item->GetName());
    return Kind::Section;
}

// Every item in list order against the layout: a shifted or resized field reads its neighbour's
// bytes, which a round trip through the same items can never show.
void ExpectLayout(CNetworkParameters& block, const std::vector<Layout>& layout)
{
    ASSERT_EQ(block.GetItemCount(), int(layout.size()));
    for (int i = 0; i < block.GetItemCount(); i++)
    {
        CParamBase* item = block.GetItem(i);
        const Layout& want = layout[size_t(i)];
        SCOPED_TRACE(testing::Message() << "item " << i + 1 << " " << want.name);
        EXPECT_EQ(S(item->GetName()), want.name);
        EXPECT_EQ(KindOf(item), want.kind);
        EXPECT_EQ(S(item->GetNote()), want.note);
        // Headings are not value fields, so they compare as offset and size -1, like the table's
        // heading rows.
        const CParamValBase* field = dynamic_cast<CParamValBase*>(item);
        EXPECT_EQ(field ? field->GetOffset() : -1, want.offset);
        EXPECT_EQ(field ? field->GetSize() : -1, want.size);
    }
}
} // namespace

// The device table overlaps on purpose: Product ID (320, 64 bytes) runs into Device ID at 352, and
// Device ID (352, 64) into Model Number at 384.
TEST(NetworkParametersTest, EveryItemLiesWhereTheBlockLayoutPutsIt)
{
    CNetworkParamsEx device;
    device.Build();
    ExpectLayout(device, {
        {0, 2, Kind::Ascii, "Regular Domain", ""},
        {16, 6, Kind::Hex, "MAC Address", ""},
        {32, 16, Kind::Ascii, "Version", ""},
        {256, 64, Kind::Ascii, "Vendor ID", ""},
        {320, 64, Kind::Ascii, "Product ID", ""},
        {352, 64, Kind::Ascii, "Device ID", ""},
        {384, 32, Kind::Ascii, "Model Number", ""},
        {416, 32, Kind::Ascii, "Serial Number", ""},
        {448, 32, Kind::Ascii, "Product Descriptor", ""},
    });

    CNetworkParams2 wireless;
    wireless.Build();
    // 76 entries; field offsets rise in list order, headings carry none, and the ST4 fields follow
    // ST3's without a heading row.
    ExpectLayout(wireless, {
            {-1, -1, Kind::Section, "AP0", ""},
            {1, 1, Kind::Channel, "CHANNEL~AP0", "(1-13ch)"},
            {4, 1, Kind::Byte, "NETWORK AUTH~AP0", "0:Open, 1:WPA2, 2:WPA MIX"},
            {7, 1, Kind::Byte, "WPA ENCRIPT~AP0", "0:AES, 1:AUTO"},
            {12, 1, Kind::Byte, "ENABLE WPS~AP0", "0:Enable, 1:Disable"},
            {16, 33, Kind::Ascii, "SSID~AP0", "1 - 32 characters"},
            {64, 28, Kind::Ascii, "WL_WEP_KEY0_AP0", "aaa"},
            {96, 28, Kind::Ascii, "WL_WEP_KEY1_AP0", "aaa"},
            {128, 28, Kind::Ascii, "WL_WEP_KEY2_AP0", "aaa"},
            {160, 28, Kind::Ascii, "WL_WEP_KEY3_AP0", "aaa"},
            {192, 65, Kind::Ascii, "WL_WPA_PSK_AP0", "aaa"},
            {352, 1, Kind::Byte, "WL_TX_POWER_AP0", "aaa"},
            {368, 9, Kind::Ascii, "WL_WPS_PINCODE_STA", "aaa"},
            {450, 1, Kind::Byte, "WL_WEP_ENABLE_ST0", "aaa"},
            {451, 1, Kind::Byte, "WL_WEP_KEY_ID_ST0", "aaa"},
            {452, 1, Kind::Byte, "WL_NETWORK_AUTH_ST0", "aaa"},
            {454, 1, Kind::Byte, "WL_WPA_ENCRIPT_ST0", "aaa"},
            {457, 1, Kind::Byte, "WL_TX_POWER_ST0", "aaa"},
            {-1, -1, Kind::Section, "ST0", ""},
            {464, 33, Kind::Ascii, "SSID~ST0", "aaa"},
            {512, 28, Kind::Ascii, "WL_WEP_KEY0_ST0", "aaa"},
            {544, 28, Kind::Ascii, "WL_WEP_KEY1_ST0", "aaa"},
            {576, 28, Kind::Ascii, "WL_WEP_KEY2_ST0", "aaa"},
            {608, 28, Kind::Ascii, "WL_WEP_KEY3_ST0", "aaa"},
            {640, 65, Kind::Ascii, "SECURITY KEY~ST0", "aaa"},
            {738, 1, Kind::Byte, "WL_WEP_ENABLE_ST1", "aaa"},
            {739, 1, Kind::Byte, "WL_WEP_KEY_ID_ST1", "aaa"},
            {740, 1, Kind::Byte, "WL_NETWORK_AUTH_ST1", "aaa"},
            {742, 1, Kind::Byte, "WL_WPA_ENCRIPT_ST1", "aaa"},
            {-1, -1, Kind::Section, "ST1", ""},
            {752, 33, Kind::Ascii, "SSID~ST1", "aaa"},
            {800, 28, Kind::Ascii, "WL_WEP_KEY0_ST1", "aaa"},
            {832, 28, Kind::Ascii, "WL_WEP_KEY1_ST1", "aaa"},
            {864, 28, Kind::Ascii, "WL_WEP_KEY2_ST1", "aaa"},
            {896, 28, Kind::Ascii, "WL_WEP_KEY3_ST1", "aaa"},
            {928, 65, Kind::Ascii, "WL_WPA_PSK_ST1", "aaa"},
            {-1, -1, Kind::Section, "DHCPSRV", ""},
            {1024, 1, Kind::Byte, "DHCPSRV_ENABLE", "aaa"},
            {1025, 4, Kind::Dword, "DHCPSRV_IP_START", "aaa"},
            {1029, 4, Kind::Dword, "DHCPSRV_IP_END", "aaa"},
            {1033, 4, Kind::Dword, "DHCPSRV_NETMASK", "aaa"},
            {1040, 4, Kind::Dword, "DHCPSRV_LEASE_TIME", "aaa"},
            {1044, 4, Kind::Dword, "DHCPSRV_GATEWAY", "aaa"},
            {1074, 1, Kind::Byte, "WL_WEP_ENABLE_ST2", "aaa"},
            {1075, 1, Kind::Byte, "WL_WEP_KEY_ID_ST2", "aaa"},
            {1076, 1, Kind::Byte, "WL_NETWORK_AUTH_ST2", "aaa"},
            {1078, 1, Kind::Byte, "WL_WPA_ENCRIPT_ST2", "aaa"},
            {-1, -1, Kind::Section, "ST2", ""},
            {1088, 33, Kind::Ascii, "WL_SSID_ST2", "aaa"},
            {1136, 28, Kind::Ascii, "WL_WEP_KEY0_ST2", "aaa"},
            {1168, 28, Kind::Ascii, "WL_WEP_KEY1_ST2", "aaa"},
            {1200, 28, Kind::Ascii, "WL_WEP_KEY2_ST2", "aaa"},
            {1232, 28, Kind::Ascii, "WL_WEP_KEY3_ST2", "aaa"},
            {1264, 65, Kind::Ascii, "WL_WPA_PSK_ST2", "aaa"},
            {1362, 1, Kind::Byte, "WL_WEP_ENABLE_ST3", "aaa"},
            {1363, 1, Kind::Byte, "WL_WEP_KEY_ID_ST3", "aaa"},
            {1364, 1, Kind::Byte, "WL_NETWORK_AUTH_ST3", "aaa"},
            {1366, 1, Kind::Byte, "WL_WPA_ENCRIPT_ST3", "aaa"},
            {-1, -1, Kind::Section, "ST3", ""},
            {1376, 33, Kind::Ascii, "WL_SSID_ST3", "aaa"},
            {1424, 28, Kind::Ascii, "WL_WEP_KEY0_ST3", "aaa"},
            {1456, 28, Kind::Ascii, "WL_WEP_KEY1_ST3", "aaa"},
            {1488, 28, Kind::Ascii, "WL_WEP_KEY2_ST3", "aaa"},
            {1520, 28, Kind::Ascii, "WL_WEP_KEY3_ST3", "aaa"},
            {1552, 65, Kind::Ascii, "WL_WPA_PSK_ST3", "aaa"},
            {1682, 1, Kind::Byte, "WL_WEP_ENABLE_ST4", "aaa"},
            {1683, 1, Kind::Byte, "WL_WEP_KEY_ID_ST4", "aaa"},
            {1684, 1, Kind::Byte, "WL_NETWORK_AUTH_ST4", "aaa"},
            {1686, 1, Kind::Byte, "WL_WPA_ENCRIPT_ST4", "aaa"},
            {1696, 33, Kind::Ascii, "WL_SSID_ST4", "aaa"},
            {1744, 28, Kind::Ascii, "WL_WEP_KEY0_ST4", "aaa"},
            {1776, 28, Kind::Ascii, "WL_WEP_KEY1_ST4", "aaa"},
            {1808, 28, Kind::Ascii, "WL_WEP_KEY2_ST4", "aaa"},
            {1840, 28, Kind::Ascii, "WL_WEP_KEY3_ST4", "aaa"},
            {1872, 65, Kind::Ascii, "WL_WPA_PSK_ST4", "aaa"},
            {2256, 33, Kind::Ascii, "WL_SSID_WPS_AP", "aaa"},
    });
}

TEST(NetworkParametersTest, DeviceBlockTextsEndAtTheirFirstNulAcrossOverlaps)
{
    CNetworkParamsEx device;
    device.Build();
    ASSERT_EQ(device.GetItemCount(), 9);
    ASSERT_EQ(device.GetBlock().GetSize(), 2048);
    Put(device, 0, "US");
    const BYTE mac[6] = {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0x0D};
    std::memcpy(device.GetBlock().GetData() + 16, mac, 6);
    // With P at 320 to 359 and DEV ending at the zero at 363, Product ID reads 43 characters, and
    // Device ID, starting at 352, reads the last 8 P's and DEV.
    std::memset(device.GetBlock().GetData() + 320, 'P', 40); // runs on into the Device ID field
    Put(device, 360, "DEV");
    Put(device, 416, "QK000001");
    EXPECT_EQ(S(device.GetValueByName("Regular Domain")), "US");
    // Each MAC byte shows as two upper-case hex digits, so 0x0D becomes 0D.
    EXPECT_EQ(S(device.GetValueByName("MAC Address")), "0011AABBCC0D");
    EXPECT_EQ(S(device.GetValueByName("Product ID")), std::string(40, 'P') + "DEV");
    EXPECT_EQ(S(device.GetValueByName("Device ID")), std::string(8, 'P') + "DEV");
    EXPECT_EQ(S(device.GetValueByName("Serial Number")), "QK000001");
    // Nothing was written at 384, and Device ID's text stopped at 363, so Model Number reads
    // empty.
    EXPECT_EQ(S(device.GetValueByName("Model Number")), "");
}

TEST(NetworkParametersTest, NumbersAcceptOnlyTheirRangeAndChannelsStoreMinusOne)
{
    BYTE block[8] = {};
    // Hand-made items over 8 bytes: channel at 0, byte at 1, dword at 2 to 5, text and hex at 6
    // with size 2.
    CParamChannel channel("CH", "", 0);
    CParamByte byte("B", "", 1);
    CParamDword dword("D", "", 2);
    CParamAscii text("T", "", 6, 2);
    CParamHexArray hex("H", "", 6, 2);
    CParamSection section("S");
    for (CParamBase* item : std::initializer_list<CParamBase*>{&channel, &byte, &dword, &text, &hex, &section})
        item->SetBlock(block, sizeof(block));

    struct Row
    {
        CParamBase* item;
        const char* text;
        BOOL accepted;
        int offset;
        BYTE stored;
    } rows[] = {
        {&channel, "14", FALSE, 0, 0}, {&channel, "0", FALSE, 0, 0},   {&channel, "13", TRUE, 0, 12},
        {&channel, "1", TRUE, 0, 0},   {&byte, "256", FALSE, 1, 0},   {&byte, "-1", FALSE, 1, 0},
        {&byte, "12x", FALSE, 1, 0},   {&byte, "", FALSE, 1, 0},      {&byte, "255", TRUE, 1, 255},
        {&dword, "7", FALSE, 2, 0},    {&text, "AB", FALSE, 6, 0},    {&hex, "0102", FALSE, 6, 0},
        {&section, "1", FALSE, 0, 0},
    };
    // Each row clears its byte first, so a refused text must leave 0; here only the channel and
    // byte items take text, inside 1 to 13 and 0 to 255, and channel 13 is stored as 12.
    for (const Row& r : rows)
    {
        block[r.offset] = 0;
        EXPECT_EQ(r.item->SetValueText(r.text), r.accepted) << S(r.item->GetName()) << " " << r.text;
        EXPECT_EQ(block[r.offset], r.stored) << S(r.item->GetName()) << " " << r.text;
    }
    // The notes give each numeric kind's range.
    EXPECT_EQ(S(channel.GetNote()), "1 - 13");
    EXPECT_EQ(S(byte.GetNote()), "0 - 255");
    EXPECT_EQ(S(dword.GetNote()), "0 - 4294967295");
    // Stored 5 shows as 6ch.
    block[0] = 5;
    EXPECT_EQ(S(channel.GetValueText()), "6ch");

    // A field outside the block shows nothing and stores nothing.
    CParamByte outside("O", "", 8);
    // Offset 8 is one past the last byte of the 8-byte block.
    outside.SetBlock(block, sizeof(block));
    EXPECT_EQ(S(outside.GetValueText()), "");
    EXPECT_FALSE(outside.SetValueText("1"));
}

TEST(NetworkParametersTest, KeyItemsAreTheSecretOnes)
{
    // Scans the wireless list in order with IsSecretName; enable flags and SSIDs must not count.
    CNetworkParams2 wireless;
    wireless.Build();
    std::vector<std::string> secret;
    for (int i = 0; i < wireless.GetItemCount(); i++)
        if (CNetworkParameters::IsSecretName(wireless.GetItem(i)->GetName()))
            secret.push_back(S(wireless.GetItem(i)->GetName()));
    EXPECT_EQ(secret.size(), 30u) << "24 WEP keys, 5 WPA passphrases and the ST0 security key";
    EXPECT_EQ(secret.front(), "WL_WEP_KEY0_AP0");
    EXPECT_NE(std::find(secret.begin(), secret.end(), "SECURITY KEY~ST0"), secret.end());
    EXPECT_FALSE(CNetworkParameters::IsSecretName("SSID~ST0"));
    EXPECT_FALSE(CNetworkParameters::IsSecretName("WL_WEP_ENABLE_ST0"));
}

namespace
{
// Opens the scanner so blocks can go through app->m_Scanner; Shown lists name=value for every item
// so two lists compare item by item.
class BlockRoundTripTest : public FactoryTest
{
protected:
    void SetUp() override { OpenScanner(); }
    // Every item of both copies, as shown.
    static std::vector<std::string> Shown(CNetworkParameters& block)
    {
        std::vector<std::string> out;
        for (int i = 0; i < block.GetItemCount(); i++)
            out.push_back(S(block.GetItem(i)->GetName()) + "=" + S(block.GetItem(i)->GetValueText()));
        return out;
    }
};
} // namespace

TEST_F(BlockRoundTripTest, TheDeviceBlockComesBackItemByItem)
{
    CNetworkParamsEx written;
    written.Build();
    // Product ID and Device ID stay zero, so no text runs across the overlapping fields.
    Put(written, 0, "JP");
    const BYTE mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
    std::memcpy(written.GetBlock().GetData() + 16, mac, 6);
    Put(written, 32, "1.2.3");
    Put(written, 256, "MORVA");
    Put(written, 384, "SX-H480");
    Put(written, 416, "QK000777");
    Put(written, 448, "SXH480-000777");
    app->m_Scanner.WriteDeviceParams(written.GetBlock());

    CNetworkParamsEx read;
    read.Build();
    app->m_Scanner.ReadDeviceParams(read.GetBlock());
    EXPECT_EQ(Shown(read), Shown(written));
    EXPECT_EQ(S(read.GetValueByName("Serial Number")), "QK000777");
}

TEST_F(BlockRoundTripTest, TheWirelessBlockComesBackItemByItem)
{
    CNetworkParams2 written;
    written.Build();
    for (int i = 0; i < written.GetItemCount(); i++)
    {
        CParamBase* item = written.GetItem(i);
        const std::string name = S(item->GetName());
        // Byte items and the channel, whose type is 0 like text, get numbers; checking the name
        // first keeps the channel out of the text branch. 1 + i % 13 lies in 1 to 13, inside both
        // ranges.
        if (item->GetType() == 1 || name.rfind("CHANNEL", 0) == 0)
            ASSERT_TRUE(item->SetValueText(std::to_string(1 + i % 13).c_str())) << name;
        else if (item->GetType() == 0)
        {
            const CParamValBase* field = static_cast<CParamValBase*>(item);
            // Cut to size - 1 so a zero stays in the field: WL_WPS_PINCODE_STA, 9 bytes, gets
            // WL_WPS_P.
            const std::string text = (name + "-value").substr(0, size_t(field->GetSize()) - 1);
            Put(written, field->GetOffset(), text.c_str());
        }
    }
    // Dword items refuse text, so the gateway is set in the block directly; 0xC0A80001 shows as
    // 3232235521.
    written.GetBlock().SetDWord(1044, 0xC0A80001u);
    // The block is the second quarter of the upper network memory.
    std::vector<BYTE> upper(32768);
    std::memcpy(upper.data() + 8192, written.GetBlock().GetData(), 8192);
    // Copied into a 32768-byte CByteArray for WriteNetworkMemory; ReadWirelessParams then reads
    // the wireless block back.
    CByteArray half;
    half.SetSize(32768);
    std::memcpy(half.GetData(), upper.data(), upper.size());
    app->m_Scanner.WriteNetworkMemory(half, TRUE);

    CNetworkParams2 read;
    read.Build();
    app->m_Scanner.ReadWirelessParams(read.GetBlock());
    EXPECT_EQ(Shown(read), Shown(written));
    EXPECT_EQ(S(read.GetValueByName("DHCPSRV_GATEWAY")), "3232235521");
}
