/*
 * Each test gets a fresh simulated device, installed through the guard, and one scanner object
 * that the free GetScanner hands to any code asking the application for it. The destructor closes
 * the device and clears that pointer before the scanner is destroyed. Hex prints bytes as
 * space-separated, two-digit uppercase hex.
 */
#include "ScannerFixture.h"

#include <cstdio>

#include "ProgramUtil.h"
#include "Windows.h"

const char kStiName[] = "STI\\MORVA SX-H480 USB";

namespace
{
CScannerZelto* g_scanner = nullptr;
} // namespace

// The application object holds the one scanner object; here the running test does.
CScannerZelto* GetScanner() { return g_scanner; }
int GetUserLevel() { return 0; }

ScannerTest::ScannerTest() : device(std::make_shared<SimDevice>()), guard(device)
{
    scanner = std::make_unique<CScannerZelto>();
    g_scanner = scanner.get();
}

ScannerTest::~ScannerTest()
{
    scanner->CloseDevice();
    g_scanner = nullptr;
    scanner.reset();
}

void ScannerTest::OpenScanner()
{
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    device->ClearRecords();
}

SimRecord ScannerTest::Last() const
{
    std::vector<SimRecord> records = device->Records();
    return records.empty() ? SimRecord() : records.back();
}

std::vector<BYTE> Bytes(const CByteArray& a) { return a.Vector(); }

std::string Hex(const std::vector<BYTE>& bytes)
{
    std::string text;
    char part[4];
    for (size_t i = 0; i < bytes.size(); i++)
    {
        // Four chars hold a space, two digits and the terminator; the first byte gets no leading
        // space, so {0x0A, 0xFF} prints "0A FF".
        std::snprintf(part, sizeof part, i ? " %02X" : "%02X", bytes[i]);
        text += part;
    }
    return text;
}
