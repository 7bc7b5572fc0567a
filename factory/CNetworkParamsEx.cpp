#include "CNetworkParamsEx.h"

#include "CParamAscii.h"
#include "CParamHexArray.h"

CNetworkParamsEx::~CNetworkParamsEx() = default;

void CNetworkParamsEx::Build()
{
    AddItem(new CParamAscii("Regular Domain", "", 0, 2));
    AddItem(new CParamHexArray("MAC Address", "", 16, 6));
    AddItem(new CParamAscii("Version", "", 32, 16));
    AddItem(new CParamAscii("Vendor ID", "", 256, 64));
    // These two overlap the fields after them; each text ends at its first NUL.
    AddItem(new CParamAscii("Product ID", "", 320, 64));
    AddItem(new CParamAscii("Device ID", "", 352, 64));
    AddItem(new CParamAscii("Model Number", "", 384, 32));
    AddItem(new CParamAscii("Serial Number", "", 416, 32));
    AddItem(new CParamAscii("Product Descriptor", "", 448, 32));
}
