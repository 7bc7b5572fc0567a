// The scanners among the SCSI generic devices, read from sysfs without opening any device, and the
// names and places under which the stand-ins list them.
#pragma once

#include <string>
#include <vector>

#include "SgParse.h"

struct SgUnitInfo
{
    std::string node; // "sg3": /dev/sg3
    SgHctl hctl;
    std::string vendor;   // INQUIRY vendor identification, trimmed
    std::string model;    // product identification, trimmed
    std::string revision; // product revision level, trimmed
    // The USB device that the SCSI device hangs below, when there is one (-1 otherwise).
    int usbVendor = -1;
    int usbProduct = -1;
    std::string usbSerial;
};

// Every device of /sys/class/scsi_generic (below sysRoot, normally "/sys") whose SCSI peripheral
// type is 6 (scanner), ordered by H:C:T:L.
std::vector<SgUnitInfo> SgListScanners(const std::string& sysRoot);

// The Still Image local name: vendor, model and "USB #n", so that a configured "STI\" name of
// vendor and model ("STI\MORVA SX-H480 USB") finds the unit; n counts units of the same vendor and
// model from 1.
std::string SgLocalName(const SgUnitInfo& unit, int ordinal);
// Unique on the list while the unit stays: the node and its H:C:T:L.
std::string SgInternalName(const SgUnitInfo& unit);
// The interface path that arrival and removal carry. A unit below USB gets the form of a USB device
// interface with its ids ("\\?\USB#VID_2E7B&PID_4C21#serial#{image class}"), which the waits for a
// known product look for; others name the SCSI address.
std::string SgDevicePath(const SgUnitInfo& unit);
