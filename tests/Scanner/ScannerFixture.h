// A fresh simulated scanner behind the Still Image stand-in, opened by the application's one
// scanner object as the device loop opens it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CScannerZelto.h"
#include "SimBus.h"

// The configured name of the device loop.
extern const char kStiName[];

class ScannerTest : public ::testing::Test
{
protected:
    ScannerTest();
    ~ScannerTest() override;

    // Opens through the scanner object and forgets the commands of the open.
    void OpenScanner();
    // The last command the unit received.
    SimRecord Last() const;
    std::vector<SimRecord> Records() const { return device->Records(); }

    std::shared_ptr<SimDevice> device;
    SimInstallGuard guard;
    std::unique_ptr<CScannerZelto> scanner;
};

std::vector<BYTE> Bytes(const CByteArray& a);
std::string Hex(const std::vector<BYTE>& bytes);
