// Shading coefficients: a WRITE(10) block; data type 0x90 or 0x91 at byte 2, length at 6-8.
#pragma once

#include "CCDB.h"

class CCDB_SendShading : public CCDB
{
public:
    CCDB_SendShading();
    ~CCDB_SendShading() override;

    void SetParam(BYTE param) { SetByte(4, param); }
    // The device takes the value in tens.
    void SetScaledParam(int value) { SetByte(5, BYTE(value / 10)); }
};
