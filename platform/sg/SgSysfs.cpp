#include "SgSysfs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace fs = std::filesystem;

namespace
{
std::string Trimmed(std::string s)
{
    const char* space = " \t\r\n";
    size_t b = s.find_first_not_of(space);
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

// The first line of a small attribute file; empty when missing.
std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (in)
        std::getline(in, line);
    // Attribute values are cut to 256 characters before trimming.
    if (line.size() > 256)
        line.resize(256);
    return Trimmed(line);
}

int ParseHex16(const std::string& text)
{
    // More than four hex digits would not fit 16 bits; empty, overlong, non-hex or trailing text
    // gives -1, while e.g. "1a2b" gives 6699.
    if (text.empty() || text.size() > 4)
        return -1;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 16);
    return end && *end == '\0' && v >= 0 ? int(v) : -1;
}

// Up from the SCSI device to the USB device that carries it (the one with idVendor and idProduct),
// never above the sysfs root.
void FindUsbParent(const fs::path& sysRoot, const fs::path& device, SgUnitInfo& unit)
{
    std::error_code ec;
    // Both paths are resolved first so that the device link is followed into the real device tree,
    // where the USB device is one of the parent directories.
    fs::path root = fs::weakly_canonical(sysRoot, ec);
    fs::path p = fs::weakly_canonical(device, ec);
    if (ec)
        return;
    // The walk stops at the sysfs root, at the filesystem root or after 32 levels, and leaves the
    // USB fields at -1 when no parent has both id files.
    for (int depth = 0; depth < 32 && p.has_parent_path() && p != root; ++depth, p = p.parent_path())
    {
        if (fs::exists(p / "idVendor", ec) && fs::exists(p / "idProduct", ec))
        {
            unit.usbVendor = ParseHex16(ReadAttribute(p / "idVendor"));
            unit.usbProduct = ParseHex16(ReadAttribute(p / "idProduct"));
            unit.usbSerial = ReadAttribute(p / "serial");
            return;
        }
    }
}

// A serial number as a path component: what a device interface path can carry.
std::string PathSafe(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return out;
}
} // namespace

std::vector<SgUnitInfo> SgListScanners(const std::string& sysRoot)
{
    std::vector<SgUnitInfo> units;
    fs::path classDir = fs::path(sysRoot) / "class" / "scsi_generic";
    std::error_code ec;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec))
    {
        std::string name = it->path().filename().string();
        if (name.rfind("sg", 0) != 0)
            continue;
        fs::path device = it->path() / "device";
        if (ReadAttribute(device / "type") != "6")
            continue;
        SgUnitInfo unit;
        unit.node = name;
        std::error_code lec;
        fs::path target = fs::read_symlink(device, lec);
        // An entry whose link cannot be read, or whose target is not named as H:C:T:L, is left
        // out.
        if (lec || !SgParseHctl(target.filename().string(), unit.hctl))
            continue;
        unit.vendor = ReadAttribute(device / "vendor");
        unit.model = ReadAttribute(device / "model");
        unit.revision = ReadAttribute(device / "rev");
        FindUsbParent(sysRoot, device, unit);
        units.push_back(std::move(unit));
    }
    // Sorting by host, channel, target and lun gives the same order on every scan, whatever order
    // the directory yields.
    std::sort(units.begin(), units.end(),
              [](const SgUnitInfo& a, const SgUnitInfo& b)
              {
                  return std::tie(a.hctl.host, a.hctl.channel, a.hctl.target, a.hctl.lun) <
                         std::tie(b.hctl.host, b.hctl.channel, b.hctl.target, b.hctl.lun);
              });
    return units;
}

std::string SgLocalName(const SgUnitInfo& unit, int ordinal)
{
    return unit.vendor + " " + unit.model + " USB #" + std::to_string(ordinal);
}

namespace
{
std::string HctlText(const SgHctl& h)
{
    return std::to_string(h.host) + ":" + std::to_string(h.channel) + ":" + std::to_string(h.target) + ":" +
           std::to_string(h.lun);
}
} // namespace

std::string SgInternalName(const SgUnitInfo& unit)
{
    // E.g. node "sg3" at 2:0:1:0 gives "SG\sg3\2:0:1:0".
    return "SG\\" + unit.node + "\\" + HctlText(unit.hctl);
}

std::string SgDevicePath(const SgUnitInfo& unit)
{
    const char* imageClass = "{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    // The USB serial is the instance part when there is one, with other characters replaced by '_'
    // ("A/B" becomes "A_B"); otherwise the H:C:T:L is used.
    std::string instance = unit.usbSerial.empty() ? HctlText(unit.hctl) : PathSafe(unit.usbSerial);
    if (unit.usbVendor >= 0 && unit.usbProduct >= 0)
    {
        char ids[32];
        std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", unsigned(unit.usbVendor),
                      unsigned(unit.usbProduct));
        return std::string("\\\\?\\USB#") + ids + "#" + instance + "#" + imageClass;
    }
    return "\\\\?\\SCSI#" + PathSafe(unit.vendor + "_" + unit.model) + "#" + HctlText(unit.hctl) + "#" +
           imageClass;
}
