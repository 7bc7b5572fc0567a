// End of a stream.
#pragma once

#include "CMessage.h"

class CMessageEnd : public CMessage
{
public:
    CMessageEnd() = default;
    ~CMessageEnd() override;
    int GetType() const override { return MSGTYPE_END; }
};
