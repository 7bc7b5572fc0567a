// The scanner object's options; the first int chooses the transport.
#pragma once

#include "WinTypes.h"

enum
{
    TRANSPORT_ASPI = 0,
    TRANSPORT_STI = 1
};

struct tagOPTIONS
{
    int nTransport;
};

class COptions : public tagOPTIONS
{
public:
    COptions() { nTransport = TRANSPORT_ASPI; }
    BOOL IsStillImage() const { return nTransport == TRANSPORT_STI; }
};
