/*
 * Turns each recorded command whose first CDB byte is 0xFF into a line: byte 2 in hex, a colon,
 * then every data byte sent, with " !" when the status was not Good.
 */
#include "VendorRecords.h"

#include <cstdio>

std::vector<std::string> VendorCommandsSent(const SimDevice& device)
{
    std::vector<std::string> out;
    for (const SimRecord& r : device.Records())
    {
        // Commands shorter than three bytes are skipped, since byte 2 is read.
        if (r.cdb.size() < 3 || r.cdb[0] != 0xFF)
            continue;
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", r.cdb[2]);
        std::string line = std::string(hex) + ":";
        for (BYTE b : r.dataOut)
        {
            std::snprintf(hex, sizeof hex, " %02X", b);
            line += hex;
        }
        if (r.status != SimStatus::Good)
            line += " !";
        out.push_back(line);
    }
    return out;
}
