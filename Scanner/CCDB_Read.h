// READ(10): data type at byte 2, qualifier at 4-5, transfer length at 6-8.
#pragma once

#include "CCDB.h"

class CCDB_Read : public CCDB
{
public:
    CCDB_Read();
    ~CCDB_Read() override;

    void SetDataType(BYTE type) { SetByte(2, type); }
    void SetTransferLength(DWORD length) { SetTriByte(6, length); }
};
