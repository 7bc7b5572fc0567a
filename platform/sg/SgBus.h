// Puts the real units, the scanners that Linux presents as SCSI generic devices, behind the Still
// Image and ASPI stand-ins.
//
// The program links this library whole (it registers its start-up with static objects). When
// SXH_SIMULATOR is unset, empty or "0" (exactly when the simulator stays away), the first device
// list or support query of a stand-in lists every scanner-type sg node and starts listening to the
// kernel's uevents, so that units that come and go reach both lists and the device-change paths.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SgParse.h"
#include "SgSysfs.h"

class SgUnit;
class SgStiPort;
class SgAspiTarget;

struct SgBusOptions
{
    std::string sysRoot = "/sys";
    std::string devRoot = "/dev";
    // Commands without a time-out of their caller, in ms of the platform clock (SXH_TIME_SCALE).
    unsigned long defaultTimeoutMs = 60000;
};

class SgBus
{
public:
    explicit SgBus(SgBusOptions options = SgBusOptions());
    SgBus(const SgBus&) = delete;
    SgBus& operator=(const SgBus&) = delete;
    // Stops listening and takes every unit off the stand-ins' lists (nothing is announced).
    ~SgBus();

    // Reads sysfs again: units that went leave the lists (their removal announced), new ones join
    // them (their arrival announced, unless announce is false).
    void Rescan(bool announce = true);
    // One kernel uevent: a change of a SCSI generic node rescans.
    void OnUevent(const SgUevent& event);
    // Listens on the kernel's uevent socket on a thread of its own until destruction; false when
    // the socket cannot be had (the lists then change only with Rescan).
    bool StartListening();

    // Tests: the units listed now, with their names and ASPI places (adapter -1: none).
    struct Listed
    {
        SgUnitInfo info;
        std::string localName;
        std::string devicePath;
        int adapter = -1;
        int target = -1;
    };
    std::vector<Listed> Units() const;

private:
    struct Entry;
    void Listen(int socket, int wake);

    SgBusOptions m_options;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Entry>> m_entries;
    int m_socket = -1;
    int m_wake = -1;
    std::thread m_listener;
};

// The start-up hook of both stand-ins (also callable at any time; it acts once per process).
void SgStartFromEnvironment();
