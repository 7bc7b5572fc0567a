// A scroll bar bound to a 16-bit value of its owner.
#pragma once

#include "CDataScrollBarEx.h"

class CWordDataScrollBar : public CDataScrollBarEx<WORD>
{
public:
    ~CWordDataScrollBar() override;
};
