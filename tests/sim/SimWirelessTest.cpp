// The wireless module's LEDs, power test and link switch, and the two service reads (front-end
// registers, double-feed waveform), through the scanner object's vendor commands.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "ScannerFixture.h"
#include "SimBytes.h"
#include "SimWireless.h"

namespace
{
// Helpers for the wireless module that read through vendor code 0xA0 and write through 0xA1, each
// using an 8-byte block.
class SimWirelessTest : public ScannerTest
{
protected:
    // LED 1 and LED 2 as the wireless dialog decodes them.
    std::pair<bool, bool> Leds()
    {
        BYTE d[8] = {};
        scanner->ReadVendorData(0xA0, 3, d, 8);
        // LED 1 comes from bit 0 of byte 1 and LED 2 from bit 0 of byte 0, so the pattern (0xFF,
        // 0x00) reads back as (false, true).
        return {(d[1] & 1) != 0, (d[0] & 1) != 0};
    }
    void Pattern(BYTE b0, BYTE b1)
    {
        // Only the first two bytes carry the pattern; the other six stay zero.
        BYTE p[8] = {b0, b1};
        scanner->WriteVendorData(0xA1, 1, p, 8);
    }
    std::pair<DWORD, DWORD> Power()
    {
        BYTE d[8] = {};
        scanner->ReadVendorData(0xA0, 4, d, 8);
        // The answer holds two 4-byte big-endian values, taken from bytes 0-3 and bytes 4-7.
        return {SimGetBe(d, 4), SimGetBe(d + 4, 4)};
    }
};
} // namespace

TEST_F(SimWirelessTest, LedsEchoThePatternAndPowerAnswersAfterATrigger)
{
    OpenScanner();
    Pattern(0xFF, 0x00);
    EXPECT_EQ(Leds(), std::make_pair(false, true));
    Pattern(0x00, 0xFF);
    EXPECT_EQ(Leds(), std::make_pair(true, false));

    EXPECT_EQ(Power(), std::make_pair(DWORD(0), DWORD(0))) << "nothing measured yet";
    // A first byte of 1 triggers a measurement. After it the pair reads 90 and 100, until
    // SimSetWirelessPower replaces the values.
    BYTE trigger[8] = {1};
    scanner->WriteVendorData(0xA1, 2, trigger, 8);
    EXPECT_EQ(Power(), std::make_pair(DWORD(90), DWORD(100)));
    SimSetWirelessPower(*device, 50, 100);
    EXPECT_EQ(Power(), std::make_pair(DWORD(50), DWORD(100)));

    // An all-zero trigger is refused. The failure arrives as a thrown CCmdError pointer, which is
    // handed to CCmdErrorPtr.
    BYTE bad[8] = {};
    CCmdErrorPtr error;
    try
    {
        scanner->WriteVendorData(0xA1, 2, bad, 8);
    }
    catch (CCmdError* e)
    {
        error.Set(e);
    }
    EXPECT_TRUE(error.IsSet()) << "a trigger that names no measurement";
}

TEST_F(SimWirelessTest, SwitchingToTheWirelessLinkSetsTheVitalDataFlagWithAnArrival)
{
    OpenScanner();
    std::mutex lock;
    std::condition_variable cv;
    std::vector<bool> events;
    // events is written under the mutex, and the wait below checks it under the same lock with a
    // 5-second limit.
    int id = device->AddBusListener(
        [&](bool present)
        {
            std::lock_guard<std::mutex> l(lock);
            events.push_back(present);
            cv.notify_all();
        });
    BYTE vpd[64] = {};
    // This is an INQUIRY with the EVPD bit set, asking for page 0xF0 with 64 bytes. Bit 0x10 of
    // byte 32 is the flag checked before and after the switch.
    const BYTE cdb[6] = {0x12, 1, 0xF0, 0, 64, 0};
    ASSERT_EQ(device->Execute(cdb, 6, SimDir::In, vpd, 64).status, SimStatus::Good);
    EXPECT_EQ(vpd[32] & 0x10, 0);
    SimSwitchToWirelessLink(*device);
    {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(5), [&] { return events.size() >= 2; }));
    }
    // The switch is seen as a removal followed by an arrival.
    EXPECT_EQ(events, (std::vector<bool>{false, true}));
    ASSERT_EQ(device->Execute(cdb, 6, SimDir::In, vpd, 64).status, SimStatus::Good);
    EXPECT_EQ(vpd[32] & 0x10, 0x10);
    device->RemoveBusListener(id);
}

TEST_F(SimWirelessTest, FrontEndDumpFollowsTheLastAdjustDataAndTheWaveformIsServed)
{
    OpenScanner();
    BYTE adjust[40] = {};
    for (int i = 0; i < 40; ++i)
        adjust[i] = BYTE(i + 1);
    // Vendor command 0xE1 with 3 in byte 5 and 40 data bytes valued 1 to 40, so each value shows
    // its offset plus one.
    const BYTE e1[10] = {0xE1, 0, 0, 0, 0, 3, 0, 0, 40, 0};
    ASSERT_EQ(device->Execute(e1, 10, SimDir::Out, adjust, 40).status, SimStatus::Good);
    BYTE dump[32];
    scanner->ReadVendorData(0x10, 0, dump, 32);
    // The dump's first 16 bytes are data offsets 0-7 and 20-27, that is, the values 1-8 and 21-28.
    EXPECT_EQ(std::vector<BYTE>(dump, dump + 16),
              (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 21, 22, 23, 24, 25, 26, 27, 28}));

    std::vector<BYTE> wave(1024);
    // The 1024-byte waveform starts at 0x80, rises above 0xC0 within its first 32 bytes and stays
    // below 0x88 over its last 32.
    scanner->ReadVendorData(0x80, 0xFF, wave.data(), 1024);
    EXPECT_EQ(wave[0], 0x80);
    EXPECT_GT(*std::max_element(wave.begin(), wave.begin() + 32), 0xC0);
    EXPECT_LT(*std::max_element(wave.end() - 32, wave.end()), 0x88) << "the burst decays";
}
