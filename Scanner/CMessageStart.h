// Start of a stream or of a scan request.
#pragma once

#include "CMessage.h"

class CMessageStart : public CMessage
{
public:
    CMessageStart() = default;
    ~CMessageStart() override;
    int GetType() const override { return MSGTYPE_START; }
};
