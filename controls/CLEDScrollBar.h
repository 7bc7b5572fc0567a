// A scroll bar bound to a 16-bit LED value.
#pragma once

#include "CWordDataScrollBar.h"

class CLEDScrollBar : public CWordDataScrollBar
{
public:
    ~CLEDScrollBar() override;
};
