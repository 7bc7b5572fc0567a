/*
 * Checks the base interface's helpers by subclassing it with a probe whose Read and Write only
 * record the pointer and size they receive. ReadArray and WriteArray must hand over the array's
 * own buffer and length, and the device-name setter must keep its own copy, replace it on each
 * call and clear it on NULL.
 */
#include <gtest/gtest.h>

#include "CCommandObject.h"

namespace
{
// Records what the interface's array forms hand to the pointer forms.
class Probe : public CCommandObject
{
public:
    const char* GetDeviceName(int) override { return ""; }
    BOOL OpenDevice() override { return FALSE; }
    void CloseDevice() override {}
    int Read(CCDB&, void* data, int size) override
    {
        lastData = data;
        lastSize = size;
        return 0;
    }
    int Write(CCDB&, const void* data, int size) override
    {
        lastData = data;
        lastSize = size;
        return 0;
    }
    int ExecuteNoData(CCDB&) override { return 0; }
    void Reconnect() override {}
    // Starts at this rather than null, so the empty-array check proves ReadArray passed a null
    // pointer instead of never calling Read.
    const void* lastData = this;
    int lastSize = -1;
};
} // namespace

TEST(CCommandObject, ArrayFormsPassTheArrayAndNamesAreReplaced)
{
    Probe p;
    CCDB cdb;
    CByteArray empty;
    p.ReadArray(cdb, empty);
    EXPECT_EQ(p.lastSize, 0);
    EXPECT_EQ(p.lastData, nullptr);
    CByteArray four;
    four.SetSize(4);
    p.WriteArray(cdb, four);
    EXPECT_EQ(p.lastSize, 4);
    EXPECT_EQ(p.lastData, four.GetData());

    EXPECT_FALSE(p.IsDevicePresent());
    EXPECT_EQ(p.GetOpenedDeviceName(), nullptr);
    char name[] = "first";
    EXPECT_TRUE(p.SetDeviceName(name));
    name[0] = 'X';
    EXPECT_STREQ(p.GetOpenedDeviceName(), "first") << "the name is a copy";
    EXPECT_TRUE(p.SetDeviceName("second"));
    EXPECT_STREQ(p.GetOpenedDeviceName(), "second");
    EXPECT_TRUE(p.SetDeviceName(NULL));
    EXPECT_EQ(p.GetOpenedDeviceName(), nullptr);
}
