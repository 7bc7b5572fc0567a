// The texts that the kernel hands the SCSI generic provider: a device's H:C:T:L name and the
// messages of its uevent socket. Pure functions, so that malformed input can be fed to them alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct SgHctl
{
    int host = -1;
    int channel = -1;
    int target = -1;
    int lun = -1;
};

// "2:0:1:0" (the name of a SCSI device in sysfs); false for anything else.
bool SgParseHctl(std::string_view text, SgHctl& out);

struct SgUevent
{
    std::string action;    // "add", "remove", "change", ...
    std::string devpath;   // below /sys
    std::string subsystem; // "scsi_generic" for an sg node
    std::string devname;   // "sg3" (below /dev)
};

// One kernel uevent message: "action@devpath", then NUL-separated KEY=VALUE fields. false when the
// message has no such header (the device manager's own messages start otherwise).
bool SgParseUevent(const char* data, size_t size, SgUevent& out);
