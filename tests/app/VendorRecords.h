// The vendor commands a simulated unit received, in a form a test can compare: the sub-code and
// the data sent ("50: 00 C8 01"), with " !" when the unit refused the command.
#pragma once

#include <string>
#include <vector>

#include "SimDevice.h"

std::vector<std::string> VendorCommandsSent(const SimDevice& device);
