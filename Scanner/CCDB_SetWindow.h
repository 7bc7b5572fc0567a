// SET WINDOW with the 52-byte window data length.
#pragma once

#include "CCDB.h"

class CCDB_SetWindow : public CCDB
{
public:
    CCDB_SetWindow();
    ~CCDB_SetWindow() override;
};
