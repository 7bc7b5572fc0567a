// End of a page.
#pragma once

#include "CMessage.h"

// Carries nothing; its type number alone marks where a page closes.
class CMessagePageEnd : public CMessage
{
public:
    CMessagePageEnd() = default;
    ~CMessagePageEnd() override;
    int GetType() const override { return MSGTYPE_PAGEEND; }
};
