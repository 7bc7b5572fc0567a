// The item tables of the two parameter blocks: what each kind of item shows, accepts and stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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
std::string S(const CString& s) { return std::string((LPCSTR)s); }

CParamBase* Find(CNetworkParameters& block, const char* name)
{
    for (int i = 0; i < block.GetItemCount(); i++)
        if (block.GetItem(i)->GetName() == name)
            return block.GetItem(i);
    return nullptr;
}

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
    b.SetByte(1, 0);                  // channel
    b.SetByte(4, 2);                  // network auth
    b.SetDWord(1025, 0xC0A80102u);    // DHCP start
    std::memset(b.GetData() + 16, 'S', 33); // an SSID filling its field without a NUL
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
        EXPECT_EQ(item->GetType(), r.type) << r.name;
    }
    EXPECT_EQ(S(wireless.GetValueByName("SSID~AP0")).size(), 33u);
    EXPECT_EQ(S(wireless.GetValueByName("ssid~ap0")), "Unknown key name") << "names are case-sensitive";
    EXPECT_EQ(S(wireless.GetValueByName("NO SUCH")), "Unknown key name");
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
    std::memset(device.GetBlock().GetData() + 320, 'P', 40); // runs on into the Device ID field
    Put(device, 360, "DEV");
    Put(device, 416, "QK000001");
    EXPECT_EQ(S(device.GetValueByName("Regular Domain")), "US");
    EXPECT_EQ(S(device.GetValueByName("MAC Address")), "0011AABBCC0D");
    EXPECT_EQ(S(device.GetValueByName("Product ID")), std::string(40, 'P') + "DEV");
    EXPECT_EQ(S(device.GetValueByName("Device ID")), std::string(8, 'P') + "DEV");
    EXPECT_EQ(S(device.GetValueByName("Serial Number")), "QK000001");
    EXPECT_EQ(S(device.GetValueByName("Model Number")), "");
}

TEST(NetworkParametersTest, NumbersAcceptOnlyTheirRangeAndChannelsStoreMinusOne)
{
    BYTE block[8] = {};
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
    for (const Row& r : rows)
    {
        block[r.offset] = 0;
        EXPECT_EQ(r.item->SetValueText(r.text), r.accepted) << S(r.item->GetName()) << " " << r.text;
        EXPECT_EQ(block[r.offset], r.stored) << S(r.item->GetName()) << " " << r.text;
    }
    EXPECT_EQ(S(channel.GetNote()), "1 - 13");
    EXPECT_EQ(S(byte.GetNote()), "0 - 255");
    EXPECT_EQ(S(dword.GetNote()), "0 - 4294967295");
    block[0] = 5;
    EXPECT_EQ(S(channel.GetValueText()), "6ch");

    // A field outside the block shows nothing and stores nothing.
    CParamByte outside("O", "", 8);
    outside.SetBlock(block, sizeof(block));
    EXPECT_EQ(S(outside.GetValueText()), "");
    EXPECT_FALSE(outside.SetValueText("1"));
}

TEST(NetworkParametersTest, KeyItemsAreTheSecretOnes)
{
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
        if (item->GetType() == 1 || name.rfind("CHANNEL", 0) == 0)
            ASSERT_TRUE(item->SetValueText(std::to_string(1 + i % 13).c_str())) << name;
        else if (item->GetType() == 0)
        {
            const CParamValBase* field = static_cast<CParamValBase*>(item);
            const std::string text = (name + "-value").substr(0, size_t(field->GetSize()) - 1);
            Put(written, field->GetOffset(), text.c_str());
        }
    }
    written.GetBlock().SetDWord(1044, 0xC0A80001u);
    // The block is the second quarter of the upper network memory.
    std::vector<BYTE> upper(32768);
    std::memcpy(upper.data() + 8192, written.GetBlock().GetData(), 8192);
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
