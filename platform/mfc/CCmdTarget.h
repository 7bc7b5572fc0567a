// CCmdTarget: the base of everything that a message map can route commands to.
// The message-map tables are the window layer's (struct AFX_MSGMAP); a class with no map of its
// own ends the chain here, so the non-window half needs none of that layer.
#pragma once

#include "CObject.h"

struct AFX_MSGMAP;

class CCmdTarget : public CObject
{
public:
    static const AFX_MSGMAP* GetThisMessageMap() { return nullptr; }
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
};
