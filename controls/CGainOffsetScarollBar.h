// A scroll bar bound to a front end gain or offset byte.
#pragma once

#include "CByteDataScrollBar.h"

class CGainOffsetScarollBar : public CByteDataScrollBar
{
public:
    ~CGainOffsetScarollBar() override;
};
