/*
 * Looks up the device's SimPhysicalFaults component, which tests change and the models read.
 */
#include "SimPhysicalFaults.h"

#include "SimDevice.h"

SimPhysicalFaults& SimFaultsOf(SimDevice& device) { return device.Component<SimPhysicalFaults>(); }
