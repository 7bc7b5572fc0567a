// The scanner object of the served model.
#pragma once

#include "CScanner.h"

class CScannerZelto : public CScanner
{
public:
    CScannerZelto();
    ~CScannerZelto() override;

    int GetLinePixels() override;
};
