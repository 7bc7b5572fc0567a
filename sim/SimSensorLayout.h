// The raw line of the unit's image sensor, which depends on the model its product text names: an
// SX-H480 line holds its optical cells only; the other models' sensors carry light-shielded dummy
// cells between and around their chips, and their duplex 12-bit lines come chip by chip.
#pragma once

#include <vector>

class SimDevice;

// Cells of one side of a full-width raw line at 600 dpi.
int SimRawCellsPerSide(SimDevice& device);

// The raw line of one side at xres as (optical, dummy) runs in order: empty when the line holds
// optical cells only (the SX-H480, or a resolution the sensor has no raw layout for).
std::vector<int> SimDummyRuns(SimDevice& device, int xres);

// Whether duplex 12-bit lines come chip by chip, front and back interleaved.
bool SimChipOrderedLines(SimDevice& device);
