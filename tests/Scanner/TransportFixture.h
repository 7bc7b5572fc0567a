// A fresh simulated scanner behind the stand-ins for each test, and transports with their own
// configured names.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CCDB.h"
#include "CSTIIF.h"
#include "CScsi.h"
#include "SimBus.h"

// Opcode 0xF5 of the simulator in these tests: keeps what is written, reads it back.
extern const BYTE kEchoOpcode;

template <class Transport> class Named : public Transport
{
public:
    explicit Named(std::vector<std::string> names = {}) : m_names(std::move(names)) {}
    const char* GetDeviceName(int index) override
    {
        return index >= 0 && size_t(index) < m_names.size() ? m_names[size_t(index)].c_str() : "";
    }
    std::vector<std::string> m_names;
};
using TestSti = Named<CSTIIF>;
using TestScsi = Named<CScsi>;

class TransportTest : public ::testing::Test
{
protected:
    explicit TransportTest(SimInstallOptions options = SimInstallOptions())
        : device(std::make_shared<SimDevice>()), guard(device, options)
    {
    }
    void TearDown() override;

    static CCDB Cdb(std::vector<BYTE> bytes) { return CCDB(bytes.data(), int(bytes.size())); }
    static CCDB Inquiry(BYTE length = 36) { return Cdb({0x12, 0, 0, 0, length, 0}); }
    static CCDB Echo(BYTE length) { return Cdb({kEchoOpcode, 0, 0, 0, length, 0}); }

    std::shared_ptr<SimDevice> device;
    SimInstallGuard guard;
};
