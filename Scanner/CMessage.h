// The root of every object that travels through a CMessageQueue between threads.
#pragma once

// Type numbers that GetType answers; consumers dispatch on them.
enum
{
    MSGTYPE_START = 0,
    MSGTYPE_END = 1,
    MSGTYPE_LONG = 2,
    MSGTYPE_ERROR = 4,
    MSGTYPE_DATA = 5,
    MSGTYPE_ADDRESS = 6,
    MSGTYPE_IMAGE = 7,
    MSGTYPE_PAGESTART = 8,
    MSGTYPE_PAGEEND = 9,
    MSGTYPE_NEXTPAGE = 10,
    MSGTYPE_STRING = 11,
    MSGTYPE_OPERATOR = 12,
    MSGTYPE_SHADING = 13
};

class CMessage
{
public:
    virtual ~CMessage();
    virtual int GetType() const = 0;

protected:
    CMessage() = default;
    CMessage(const CMessage&) = default;
    CMessage& operator=(const CMessage&) = default;
};
