#include "SimSensorLayout.h"

#include <string>

#include "SimDevice.h"
#include "SimFrontEnd.h"

namespace
{
// The model text the tool reads: the product field's first eight characters, trimmed.
std::string Model(SimDevice& device)
{
    std::string model = device.Identity().product.substr(0, 8);
    model.erase(model.find_last_not_of(' ') + 1);
    return model;
}

bool PlainSensor(SimDevice& device) { return Model(device) == "SX-H480"; }

// The SX-H390 group's narrow sensor is the one its service data names as type 2.
bool NarrowSensor(SimDevice& device)
{
    const std::string model = Model(device);
    if (model != "SX-H390" && model != "SX-H380")
        return false;
    const std::vector<BYTE>* data = device.Store().FindBlob("service.data");
    return data && data->size() > 60 && (*data)[60] == 2;
}

// (optical, dummy) runs of one side at 600 dpi; each sums to the optical width of the H480 line.
const std::vector<int> kWideRuns = {0, 22, 1850, 468, 3254, 22};
const std::vector<int> kNarrowRuns = {0, 26, 1702, 0, 1728, 0, 1674, 54};
} // namespace

int SimRawCellsPerSide(SimDevice& device)
{
    if (PlainSensor(device))
        return SimFrontEnd::kNativePixels;
    int cells = 0;
    for (int n : NarrowSensor(device) ? kNarrowRuns : kWideRuns)
        cells += n;
    return cells;
}

std::vector<int> SimDummyRuns(SimDevice& device, int xres)
{
    if (PlainSensor(device) || (xres != 600 && xres != 300))
        return {};
    std::vector<int> runs = NarrowSensor(device) ? kNarrowRuns : kWideRuns;
    for (int& n : runs)
        n = n * xres / 600;
    return runs;
}

bool SimChipOrderedLines(SimDevice& device) { return !PlainSensor(device); }
