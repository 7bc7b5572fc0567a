// Start of a page.
#pragma once

#include "CMessage.h"

// Carries nothing; its type number alone marks where a page opens.
class CMessagePageStart : public CMessage
{
public:
    CMessagePageStart() = default;
    ~CMessagePageStart() override;
    int GetType() const override { return MSGTYPE_PAGESTART; }
};
