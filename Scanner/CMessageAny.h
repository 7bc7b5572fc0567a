// A message that carries a code the consumer dispatches on.
#pragma once

#include "CMessage.h"

class CMessageAny : public CMessage
{
public:
    ~CMessageAny() override;
    virtual int GetCode() const = 0;

protected:
    CMessageAny() = default;
};
