// The scanner object: opening and start-up, device names, the hardware-error diagnosis, model
// tests, geometry and the decimal string sum.
#include <memory>

#include "CCmdError.h"
#include "ScannerFixture.h"
#include "SimStatusState.h"

namespace
{
std::vector<std::string> Cdbs(const std::vector<SimRecord>& records)
{
    std::vector<std::string> out;
    for (const SimRecord& r : records)
        out.push_back(Hex(r.cdb));
    return out;
}

CString MessageOf(CCmdError* e)
{
    std::unique_ptr<CCmdError> own(e);
    CString text;
    return own->GetErrorMessage(text);
}

TEST_F(ScannerTest, InitializeOnANormalUnit)
{
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    EXPECT_EQ(TRANSPORT_STI, scanner->nTransport);
    EXPECT_STREQ(kStiName, scanner->GetScannerDeviceName());
    EXPECT_STREQ("SX-H480", scanner->GetModel());
    EXPECT_STREQ("1.20", scanner->GetRevision());
    EXPECT_EQ(28, scanner->GetInquiryText().GetLength());
    EXPECT_FALSE(scanner->IsBootMode());
    EXPECT_TRUE(scanner->IsNormalFirmware());

    const std::vector<std::string> sent = Cdbs(Records());
    const std::vector<std::string> expected = {"00 00 00 00 00 00", "12 00 00 00 24 00", "12 01 F0 00 1E 00",
                                               "12 01 F0 00 40 00", "15 10 00 00 0C 00"};
    ASSERT_EQ(expected, sent);
    EXPECT_EQ("00 00 00 00 03 06 00 00 04 B0 00 00", Hex(Records().back().dataOut));

    // The vital data, and the constants of the reset from the registry values.
    EXPECT_EQ(SETTING_RECORD_SIZE, scanner->wRecordSize);
    EXPECT_EQ(600, scanner->wBasicXResolution);
    EXPECT_EQ(5104, scanner->nMaxWidth);
    EXPECT_EQ(8400, scanner->nMaxLength);
    EXPECT_EQ(1, scanner->byCapability1);
    EXPECT_EQ(12, scanner->wBitsPerSample);
    EXPECT_EQ(1, scanner->wChannels);
    EXPECT_EQ(16, scanner->byScanFormat);
    EXPECT_EQ(3, scanner->m_nSensorSubType);
    ASSERT_NE(nullptr, scanner->GetFlashMap());
    EXPECT_EQ(0x10060000u, scanner->GetFlashMap()->GetSpecialBlockAddress());
}

TEST_F(ScannerTest, InitializeAppliesTheRegistryValues)
{
    scanner->LoadSettings();
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    EXPECT_EQ(600, scanner->wXResolution);
    EXPECT_EQ(600, scanner->wYResolution);
    EXPECT_EQ(5104, scanner->nPixelsPerLine);
    EXPECT_EQ(5104, scanner->nBytesPerLine);
    EXPECT_EQ(1000, scanner->nLines);
    EXPECT_EQ(1, scanner->bDuplex);
    EXPECT_EQ(2, scanner->nComposition);
    // Default adjust values: gain 15 on bytes 0-2, offset 3 on bytes 0-1, LED 1023 in use.
    EXPECT_EQ(15, scanner->byGain[0][2]);
    EXPECT_EQ(3, scanner->byOffset[0][1]);
    EXPECT_EQ(0, scanner->byOffset[0][2]);
    EXPECT_EQ(1023, scanner->wLedGray[1][LED_BLUE]);
    EXPECT_EQ(1023, scanner->wLedInUse[0][LED_RED]);
    EXPECT_EQ(0, scanner->wLedInUse[0][LED_OPP_RED]);
}

TEST_F(ScannerTest, InitializeOnAUnitInBootMode)
{
    device->SetBootMode(true);
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    EXPECT_STREQ("B1.0", scanner->GetRevision());
    EXPECT_TRUE(scanner->IsBootMode());
    EXPECT_FALSE(scanner->IsNormalFirmware());
    const std::vector<std::string> sent = Cdbs(Records());
    // The boot program refuses vital data; neither the 64-byte read nor MODE SELECT follows.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ("12 01 F0 00 1E 00", sent[2]);
    for (const std::string& cdb : sent)
    {
        EXPECT_NE("12 01 F0 00 40 00", cdb);
        EXPECT_NE("15 10 00 00 0C 00", cdb);
    }
    EXPECT_EQ(0, scanner->wBasicXResolution);
    EXPECT_NE(nullptr, scanner->GetFlashMap());
}

TEST_F(ScannerTest, InitializeModes)
{
    // Mode 3: the factory reopen after boot entry assumes boot mode and sends only TEST UNIT READY
    // before the reset of the block.
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    device->ClearRecords();
    scanner->Initialize(3);
    EXPECT_EQ(std::vector<std::string>{"00 00 00 00 00 00"}, Cdbs(Records()));
    EXPECT_TRUE(scanner->IsBootMode());

    // Mode 1: no INQUIRY either, but the normal start-up of the block.
    device->ClearRecords();
    scanner->Initialize(1);
    const std::vector<std::string> expected = {"00 00 00 00 00 00", "12 01 F0 00 40 00", "15 10 00 00 0C 00"};
    EXPECT_EQ(expected, Cdbs(Records()));
    EXPECT_FALSE(scanner->IsBootMode());
}

TEST_F(ScannerTest, InitializeSwallowsEveryError)
{
    device->FailNext(0x12, 3, SimSense::Of(4, 0x4400));
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    EXPECT_TRUE(scanner->GetInquiryText().IsEmpty());
    EXPECT_TRUE(scanner->GetModel().IsEmpty());
    EXPECT_TRUE(scanner->IsNormalFirmware()) << "an empty revision is not a boot revision";
    EXPECT_TRUE(scanner->IsBootMode()); // the failed vital-data probe

    // A failed INQUIRY after a boot-mode open leaves nothing of that open's flags.
    scanner->CloseDevice();
    device->SetBootMode(true);
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    ASSERT_TRUE(scanner->IsBootMode());
    scanner->CloseDevice();
    device->SetBootMode(false);
    device->FailNext(0x12, 1, SimSense::Of(4, 0x4400), 0x00);
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    EXPECT_TRUE(scanner->GetRevision().IsEmpty());
    EXPECT_FALSE(scanner->IsBootMode());
    EXPECT_TRUE(scanner->IsNormalFirmware());
}

TEST_F(ScannerTest, OpenFailsWhenNoTransportFindsTheUnit)
{
    EXPECT_FALSE(scanner->OpenByName("STI\\OTHER SCANNER"));
    EXPECT_EQ(TRANSPORT_ASPI, scanner->nTransport);
    EXPECT_FALSE(scanner->HasDeviceName());
}

TEST_F(ScannerTest, DeviceNamesAccumulateAndEndWithAnEmptyText)
{
    EXPECT_FALSE(scanner->OpenByName("STI\\NOT THERE"));
    EXPECT_TRUE(scanner->OpenByName(kStiName));
    EXPECT_STREQ("STI\\NOT THERE", scanner->GetDeviceName(0));
    EXPECT_STREQ(kStiName, scanner->GetDeviceName(1));
    EXPECT_STREQ("", scanner->GetDeviceName(2));
    EXPECT_STREQ("", scanner->GetDeviceName(-1));
}

TEST_F(ScannerTest, SelectDeviceKeepsOnlyAPresentName)
{
    EXPECT_FALSE(scanner->SelectDevice("STI\\NOT THERE"));
    EXPECT_STREQ("", scanner->GetDeviceName(0));
    EXPECT_TRUE(scanner->SelectDevice(kStiName));
    EXPECT_STREQ(kStiName, scanner->GetDeviceName(0));
    EXPECT_STREQ("", scanner->GetDeviceName(1));
}

TEST_F(ScannerTest, HardwareErrorGetsItsDiagnosticDetail)
{
    OpenScanner();
    const struct
    {
        DWORD code;
        const char* text;
    } cases[] = {
        {0xE20, "Scanner hardware problem. - Main Motor Error"},
        {0xE30, "Scanner hardware problem. - Pickup Motor Error"},
        {0xE35, "Scanner hardware problem. - FlatBet Motor Error"},
        {0xE44, "Scanner hardware problem. - USS Non Response Error"},
        {0, "Scanner hardware problem."},
        {0xE99, "Scanner hardware problem. - E99"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        SimInjectHardwareError(*device, 0xFF, c.code, 0x50);
        device->ClearRecords();
        try
        {
            scanner->StartMainMotor(800, FALSE, FALSE);
            ADD_FAILURE() << "no error";
        }
        catch (CCmdError* e)
        {
            EXPECT_STREQ(c.text, MessageOf(e));
        }
        const std::vector<std::string> sent = Cdbs(Records());
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ("1C 00 00 00 08 00", sent.back());
    }
}

TEST_F(ScannerTest, FailingDiagnosticReadKeepsTheFirstError)
{
    OpenScanner();
    SimInjectHardwareError(*device, 0x00, 0xE20);
    // The diagnostic read fails with the same hardware sense: it must not diagnose itself.
    device->FailNext(0x1C, 5, SimSense::Of(4, 0x8004));
    try
    {
        scanner->TestUnitReady();
        FAIL() << "no error";
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        CString text;
        EXPECT_STREQ("Scanner hardware problem.", own->GetErrorMessage(text));
        EXPECT_EQ(4, own->GetSenseKey());
    }
    int diagnostics = 0;
    for (const std::string& cdb : Cdbs(Records()))
        diagnostics += cdb == "1C 00 00 00 08 00";
    EXPECT_EQ(1, diagnostics);

    // The guard is released: the next hardware error is diagnosed again.
    device->ClearFaults();
    SimInjectHardwareError(*device, 0x00, 0xE30);
    try
    {
        scanner->TestUnitReady();
        FAIL() << "no error";
    }
    catch (CCmdError* e)
    {
        EXPECT_STREQ("Scanner hardware problem. - Pickup Motor Error", MessageOf(e));
    }
}

TEST_F(ScannerTest, OtherErrorsAreNotDiagnosed)
{
    OpenScanner();
    device->FailNext(0x00, 1, SimSense::Of(4, 0x4400));
    try
    {
        scanner->TestUnitReady();
        FAIL() << "no error";
    }
    catch (CCmdError* e)
    {
        EXPECT_STREQ("Scanner hardware problem.", MessageOf(e));
    }
    for (const std::string& cdb : Cdbs(Records()))
        EXPECT_NE("1C 00 00 00 08 00", cdb);
}

TEST(AddDecimalStringsTest, DigitRules)
{
    const struct
    {
        const char* sum;
        const char* addend;
        const char* result;
    } cases[] = {
        {"195", "15", "110"},            // the carry into the 9 wraps it without carrying on
        {"5", "7", "2"},                 // a carry out of the first digit is dropped
        {"1", "99", "00"},               // padded to the addend's length
        {"123", "", "123"},              // an empty addend changes nothing
        {"999", "1", "000"},             // a plain carry runs on through the nines
        {"12345678", "654321", "12999999"},
        {"00000000", "000000", "00000000"},
        {"19", "91", "10"},             // the wrapped 9 still carries its own sum
    };
    for (const auto& c : cases)
    {
        CString sum(c.sum);
        EXPECT_TRUE(CScanner::AddDecimalStrings(sum, c.addend));
        EXPECT_STREQ(c.result, sum) << c.sum << " + " << c.addend;
    }
}

TEST_F(ScannerTest, ModelTestsAndLinePixels)
{
    const struct
    {
        const char* product;
        int subType;
        WORD xres;
        int pixels;
        BOOL h480, h390, h365, g7840;
    } cases[] = {
        {"SX-H480", 3, 600, 5104, TRUE, FALSE, FALSE, FALSE},
        {"SX-H480", 3, 300, 2552, TRUE, FALSE, FALSE, FALSE},
        // The other models' raw lines hold dummy cells: 5616 a side at 600 dpi, 5184 on the
        // SX-H390 group's sensor of type 2; the line pixels leave them out.
        {"SX-H390", 2, 600, 5184 - 80, FALSE, TRUE, FALSE, TRUE},
        {"SX-H380", 2, 300, 2592 - 40, FALSE, TRUE, FALSE, TRUE},
        {"SX-H390", 0, 600, 5616 - 512, FALSE, TRUE, FALSE, TRUE},
        {"SX-H365", 2, 300, 2808 - 256, FALSE, FALSE, TRUE, FALSE},
        {"SX-780", 0, 400, 3744, FALSE, FALSE, TRUE, FALSE},
        {"SX-7840M", 0, 600, 5616 - 512, FALSE, FALSE, FALSE, TRUE},
        {"sx-h480", 0, 600, 5616 - 512, FALSE, FALSE, FALSE, FALSE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.product) + " " + std::to_string(c.xres));
        scanner->CloseDevice();
        device->Identity().product = c.product;
        ASSERT_TRUE(scanner->OpenByName(kStiName));
        scanner->SetFrontImageSensorType(BYTE(c.subType));
        scanner->CloseDevice();
        ASSERT_TRUE(scanner->OpenByName(kStiName));
        scanner->m_nSensorSubType = c.subType;
        scanner->SetResolution(c.xres);
        EXPECT_EQ(c.h480, CScanner::IsModelH480());
        EXPECT_EQ(c.h480, CScanner::CheckModelH480());
        EXPECT_EQ(c.h390, CScanner::IsModelH390Group());
        EXPECT_EQ(c.h365, CScanner::IsModelH365Group());
        EXPECT_EQ(c.g7840, CScanner::IsModel7840Group());
        EXPECT_EQ(c.pixels, scanner->GetLinePixels());
    }
}

TEST_F(ScannerTest, GeometryFromTheVitalData)
{
    OpenScanner();
    scanner->bDuplex = 1;
    scanner->wBitsPerSample = 12;
    scanner->wChannels = 1;
    scanner->SetResolution(300, 200);
    EXPECT_EQ(2552, scanner->GetPixelsPerLine());
    EXPECT_EQ(2800, scanner->GetLineCount());
    // 2 sides x 12 bits x 2552 pixels, rounded up to 16 bits.
    EXPECT_EQ(7656, scanner->nBytesPerLine);
    scanner->wChannels = 3;
    // 3 channels x (2 sides x 12 bits x 5 pixels = 120 bits, rounded up to 128) / 8.
    EXPECT_EQ(48, scanner->GetBytesPerLine(5));
    POINT pt = {7, 9};
    scanner->SetOffset(pt);
    EXPECT_EQ(0, scanner->nXOffset);
    EXPECT_EQ(9, scanner->nYOffset);
}

TEST_F(ScannerTest, DfdValueByRevision)
{
    OpenScanner();
    SimStatusOf(*device).dfdValueBlock = {0, 0, 0, 0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0x5678, scanner->ReadDfdValue());
    scanner->CloseDevice();
    device->Identity().revision = "0.12";
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    EXPECT_EQ(0x1234, scanner->ReadDfdValue());
}
} // namespace
