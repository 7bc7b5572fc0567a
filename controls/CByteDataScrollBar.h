// A scroll bar bound to a byte of its owner.
#pragma once

#include "CDataScrollBarEx.h"

class CByteDataScrollBar : public CDataScrollBarEx<BYTE>
{
public:
    ~CByteDataScrollBar() override;
};
