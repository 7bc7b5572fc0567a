// A SCSI command descriptor block: a byte array sized to its template and filled from it.
#pragma once

#include "CMsgBuffer.h"

class CCDB : public CMsgBuffer
{
public:
    CCDB() = default;
    CCDB(const BYTE* tmpl, int length);
    ~CCDB() override;
};
