// The motor, switch and lamp classes on an open simulated scanner: one command per switch, the
// part switched off at destruction, errors swallowed, and the shared actuator byte under load.
#include <thread>

#include "AppFixture.h"
#include "CCmdErrorPtr.h"
#include "CClutch.h"
#include "CFan.h"
#include "CFlapper.h"
#include "CFlatBetMotor.h"
#include "CLED.h"
#include "CMainMotor.h"
#include "CPickMotor.h"
#include "CShutter.h"
#include "ProgramUtil.h"
#include "SimVendorState.h"
#include "VendorRecords.h"

namespace
{
using Sent = std::vector<std::string>;

// Fixture that opens the simulated scanner for each test and reads back what reached it. The last
// test shows that with no application object the parts send nothing, so they reach the scanner
// through the application, not through this fixture.
class ActuatorsTest : public AppTest
{
protected:
    void SetUp() override
    {
        // The simulator must be installed before the open by name, or the open finds no device and
        // the assertion stops the test.
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        // The actuator byte outlives a test in the same process.
        app->m_Scanner.SetActuatorBits(0x07, FALSE);
        // Records are cleared after the open and the bit reset, so the setup's own commands never
        // show up in Commands().
        device->ClearRecords();
    }
    // Lines read "opcode: data bytes", and a trailing "!" marks a command the simulator refused,
    // as the expected lists below show.
    Sent Commands() const { return VendorCommandsSent(*device); }
    BYTE UnitActuators()
    {
        // The unit's own copy of the byte is read under the device's recursive mutex. It is
        // compared apart from the scanner's shadow (GetActuatorShadow), so each side is checked on
        // its own.
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        return SimVendorOf(*device).actuators;
    }
};

// Sense data handed to FailNext so that the chosen command ends in an error.
const SimSense kHardwareError{4, 0x44, 0x00};
} // namespace

TEST_F(ActuatorsTest, EachSwitchSendsOneCommandAndDestructionSwitchesOff)
{
    // Each case's parts live inside its lambda, so their destructors run at its closing brace and
    // their stop commands belong in the expected list.
    struct Case
    {
        const char* what;
        std::function<void()> run;
        Sent sent;
    };
    // Worked numbers from the lists: the default main speed 200 is C8, and 300 is 01 2C. The pick
    // speed 0x10102 shows as 01 02, so only its low 16 bits go out. The flag bytes read as bit 0
    // for colour and bit 1 for reverse: forward colour 01, reverse gray 02, reverse colour 03.
    const Case cases[] = {
        {"a new main motor runs at 200, forward, colour",
         [] {
             CMainMotor m;
             m.On();
         },
         {"50: 00 C8 01", "50: 00 00 00"}},
        {"flags and speed take effect at the next start; a stopped main motor goes quietly",
         [] {
             CMainMotor m;
             m.m_nSpeed = 300;
             m.SetReverse();
             m.SetGray();
             EXPECT_FALSE(m.m_bRunning);
             m.On();
             m.Off();
             m.SetForward();
             m.SetColor();
         },
         {"50: 01 2C 02", "50: 00 00 00"}},
        {"a start while running is sent again",
         [] {
             CMainMotor m;
             m.On();
             m.On();
         },
         {"50: 00 C8 01", "50: 00 C8 01", "50: 00 00 00"}},
        {"a pick motor that never ran still gets its stop", [] { CPickMotor p; }, {"5E: 00 00 00"}},
        {"the pick motor sends its speed and flags",
         [] {
             CPickMotor p;
             p.m_nSpeed = 0x10102;
             p.SetReverse();
             p.On();
         },
         {"5E: 01 02 03", "5E: 00 00 00"}},
        {"the third motor sends 1 whatever its speed",
         [] {
             CFlatBetMotor f;
             f.m_nSpeed = 999;
             f.SetReverse();
             f.On();
             f.SetGray();
             f.On();
         },
         {"5F: 00 01 03", "5F: 00 01 02", "5F: 00 00 00"}},
        {"switches keep each other's bits; only a running one is switched off at the end",
         [] {
             CClutch c;
             CShutter s;
             c.On();
             s.On();
             c.Off();
         },
         {"5F: 01", "5F: 03", "5F: 02", "5F: 00"}},
        {"an off on a stopped switch is sent again",
         [] {
             CFlapper f;
             f.On();
             f.Off();
             f.Off();
         },
         {"5F: 04", "5F: 00", "5F: 00"}},
        {"the fan",
         [] {
             CFan f;
             f.On();
         },
         {"CE: 01", "CE: 00"}},
        {"lamps light on the sides that are on; the mode goes in byte 2; all off at the end",
         [] {
             // Lamp 1 gives 44 and lamp 3 adds 11, making 55. FrontOff leaves 05, and ModeOn puts
             // 01 in byte 2.
             CLED l;
             l.Lamp1On();
             l.Lamp3On();
             l.FrontOff();
             l.ModeOn();
         },
         {"53: 44 00 00 00 00", "53: 55 00 00 00 00", "53: 05 00 00 00 00", "53: 05 00 01 00 00",
          "53: 00 00 00 00 00"}},
        {"lamps 4 to 6 are not sent",
         [] {
             CLED l;
             l.Lamp4On();
             l.Lamp5On();
             l.Lamp6On();
             l.Lamp2On();
             l.BackOff();
         },
         {"53: 00 00 00 00 00", "53: 00 00 00 00 00", "53: 00 00 00 00 00", "53: 22 00 00 00 00",
          "53: 20 00 00 00 00", "53: 00 00 00 00 00"}},
        {"a lamp set that never lit is still switched off", [] { CLED l; }, {"53: 00 00 00 00 00"}},
    };
    // Each case starts from empty records and must leave the unit's byte at zero, which proves
    // destruction switched its part off.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device->ClearRecords();
        c.run();
        EXPECT_EQ(Commands(), c.sent);
        EXPECT_EQ(UnitActuators(), 0);
    }
}

TEST_F(ActuatorsTest, AFailedCommandIsSwallowedAndTheRunningFlagStays)
{
    {
        // The parts are destroyed in reverse order: flapper, clutch, then the motor. The clutch
        // still sends its stop because its running flag stayed set after the refusal.
        CMainMotor m;
        CClutch c;
        CFlapper f;
        device->FailNext(0xFF, 1, kHardwareError, 0x50);
        // Only the next main-motor command is refused. The On must neither throw nor open a
        // message box, which the last check confirms.
        m.On();
        EXPECT_TRUE(m.m_bRunning) << "the flag is set before the command";
        device->FailNext(0xFF, 1, kHardwareError, 0x5F);
        c.On();
        EXPECT_TRUE(c.m_bRunning);
        // The refused clutch byte is not stored, so the flapper's command after it carries 04
        // alone instead of 05.
        EXPECT_EQ(CScanner::GetActuatorShadow(), 0) << "a refused byte is not kept";
        f.On();
        EXPECT_EQ(CScanner::GetActuatorShadow(), 4) << "the lock was released";
    }
    EXPECT_EQ(Commands(), (Sent{"50: 00 C8 01 !", "5F: 01 !", "5F: 04", "5F: 00", "5F: 00", "50: 00 00 00"}));
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(ActuatorsTest, WithoutAScannerObjectNothingIsSent)
{
    // With the application gone GetScanner returns null. On, Off and the destructors must then
    // skip the send but still update the running flag.
    app.reset();
    ASSERT_EQ(GetScanner(), nullptr);
    {
        CMainMotor m;
        CPickMotor p;
        CClutch c;
        CLED l;
        m.On();
        c.On();
        l.Lamp1On();
        EXPECT_TRUE(m.m_bRunning);
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ActuatorsTest, TwoThreadsSwitchingPartsKeepTheActuatorByteWhole)
{
    // Each thread switches its own part; a lost update shows as a byte that changes two bits.
    constexpr int kSwitches = 120;
    // Each thread switches its part 120 times and ends with On, so both parts run at the end and
    // the byte is 01 | 02 = 03.
    auto run = [](CMotor& part) {
        for (int i = 0; i < kSwitches; ++i)
            (i % 2 == 0) ? part.On() : part.Off();
        part.On();
    };
    {
        CClutch c;
        CShutter s;
        std::thread a([&] { run(c); });
        std::thread b([&] { run(s); });
        a.join();
        b.join();
        EXPECT_EQ(CScanner::GetActuatorShadow(), 0x03);
        EXPECT_EQ(UnitActuators(), 0x03);
        const Sent sent = Commands();
        // Each thread sends 120 commands in the loop plus one final On, giving 2 × 121 = 242
        // lines.
        ASSERT_EQ(sent.size(), size_t(2 * (kSwitches + 1)));
        int last = 0;
        for (const std::string& line : sent)
        {
            // substr(4) skips the "5F: " prefix and parses the data byte as hex. Each thread flips
            // only its own bit, so two neighbouring values that differ in more than one bit mean a
            // write was built from a stale byte.
            const int value = std::stoi(line.substr(4), nullptr, 16);
            EXPECT_LE(__builtin_popcount(unsigned(value ^ last)), 1) << line << " after " << last;
            last = value;
        }
    }
    EXPECT_EQ(UnitActuators(), 0);
}

TEST_F(ActuatorsTest, AnErrorThatEndsTheOwnerStillSwitchesThePartsOff)
{
    // Keeps the caught error so the checks can run after the try block.
    CCmdErrorPtr caught;
    try
    {
        CClutch c;
        CMainMotor m;
        c.On();
        m.On();
        // The motor's stop fails too, while the first error is on its way out.
        device->FailNext(0xFF, 1, kHardwareError, 0x50);
        device->FailNext(0xFF, 1, kHardwareError, 0x52);
        CByteArray status;
        // The status read sends 52, which fails and throws. While the stack unwinds, the motor's
        // destructor sends 50, which also fails and must be swallowed: a second exception during
        // unwinding would call std::terminate. The clutch's stop still follows.
        app->m_Scanner.ReadSensorStatus(status);
    }
    catch (CCmdError* e)
    {
        caught.Set(e);
    }
    EXPECT_TRUE(caught.IsSet()) << "the owner's error reaches its catcher";
    EXPECT_EQ(Commands(), (Sent{"5F: 01", "50: 00 C8 01", "52: !", "50: 00 00 00 !", "5F: 00"}));
    EXPECT_EQ(UnitActuators(), 0);
}
