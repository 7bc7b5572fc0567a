// Puts a simulated scanner behind the Still Image and ASPI stand-ins.
//
// The program and the tests link this library whole (it registers its handlers and the stand-ins'
// modules with static objects). With SXH_SIMULATOR set ("1": state in memory; otherwise the path of
// a state file), the first device list or support query of a stand-in installs one simulated unit.
// Tests may install their own through SimInstallGuard, which puts the previous one back.
#pragma once

#include <memory>
#include <string>

#include "SimDevice.h"

struct SimInstallOptions
{
    // The Still Image local name: the configured name plus the text that the driver adds.
    std::string localName = "MORVA SX-H480 USB #1";
    std::string internalName = "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
    std::string devicePath =
        "\\\\?\\USB#VID_2E7B&PID_4C21#SXH480SIM0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    bool sti = true;
    bool aspi = true;
    int adapter = 0;
    int target = 2;
};

// The unit behind the stand-ins now (NULL when none).
std::shared_ptr<SimDevice> SimInstalledDevice();
// Installs the unit that SXH_SIMULATOR asks for, once per process; nothing when it is unset or "0",
// nor when its state file exists but cannot be read whole.
void SimStartFromEnvironment();
// Why SimStartFromEnvironment offered no unit although SXH_SIMULATOR asks for one: the line the unit
// wrote on the debug output, naming the state file and the line; empty when it offered one.
std::string SimStartProblem();

// The next unit on the line, as the factory line swaps scanners: the installed unit is unplugged (its
// removal announced to the registered windows), `next` takes its place behind the stand-ins with
// `options` (its own device path, so its own serial number and state), and its arrival is
// announced. A guard that installed an earlier unit still puts its own previous one back.
void SimPlugInNextUnit(std::shared_ptr<SimDevice> next, SimInstallOptions options = SimInstallOptions());

class SimInstallGuard
{
public:
    explicit SimInstallGuard(std::shared_ptr<SimDevice> device,
                             SimInstallOptions options = SimInstallOptions());
    SimInstallGuard(const SimInstallGuard&) = delete;
    SimInstallGuard& operator=(const SimInstallGuard&) = delete;
    ~SimInstallGuard();

    SimDevice& Device() const { return *m_device; }

private:
    std::shared_ptr<SimDevice> m_device;
    std::shared_ptr<void> m_previous;
};
