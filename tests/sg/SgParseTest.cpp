/*
 * Tests two parsers. SgParseHctl accepts exactly four colon-separated non-negative decimals in
 * range and nothing more. SgParseUevent splits a kernel uevent into its ACTION@DEVPATH header and
 * NUL-separated KEY=VALUE fields. It refuses messages without that header.
 */
#include <gtest/gtest.h>

#include <string>

#include "SgParse.h"

TEST(SgParseHctl, TakesFourNumbersAndNothingElse)
{
    SgHctl h;
    ASSERT_TRUE(SgParseHctl("12:0:3:1", h));
    EXPECT_EQ(h.host, 12);
    EXPECT_EQ(h.channel, 0);
    EXPECT_EQ(h.target, 3);
    EXPECT_EQ(h.lun, 1);
    for (const char* bad : {"", "1:2:3", "1:2:3:4:5", "a:0:0:0", "1::0:0", "1:0:0:0 ", "-1:0:0:0",
                            "target3:0:0", "99999999999:0:0:0"})
        EXPECT_FALSE(SgParseHctl(bad, h)) << bad;
}

TEST(SgParseUevent, ReadsTheKernelsFieldsAndRefusesOtherMessages)
{
    const char raw[] = "remove@/devices/platform/host3/target3:0:1/3:0:1:0/scsi_generic/sg2\0"
                       "ACTION=remove\0DEVPATH=/devices/platform/host3/target3:0:1/3:0:1:0/scsi_generic/sg2\0"
                       "SUBSYSTEM=scsi_generic\0MAJOR=21\0MINOR=2\0DEVNAME=sg2\0SEQNUM=1234";
    // sizeof raw counts the embedded NULs and the final one, so the string carries every field.
    const std::string msg(raw, sizeof raw);
    SgUevent e;
    ASSERT_TRUE(SgParseUevent(msg.data(), msg.size(), e));
    EXPECT_EQ(e.action, "remove");
    EXPECT_EQ(e.subsystem, "scsi_generic");
    EXPECT_EQ(e.devname, "sg2");
    EXPECT_EQ(e.devpath, "/devices/platform/host3/target3:0:1/3:0:1:0/scsi_generic/sg2");

    // The header alone still names the action; a field cut short is no field.
    const std::string cut("add@/devices/x\0SUBSYSTEM", 24);
    ASSERT_TRUE(SgParseUevent(cut.data(), cut.size(), e));
    EXPECT_EQ(e.action, "add");
    EXPECT_EQ(e.subsystem, "");

    // Refused: a message beginning with libudev, a header with no action, a header with no path,
    // and an empty buffer.
    for (const std::string& bad : {std::string("libudev\0\xfe\xed\xca\xfe", 12), std::string("@/devices"),
                                   std::string("add@"), std::string()})
        EXPECT_FALSE(SgParseUevent(bad.data(), bad.size(), e)) << bad;
}
