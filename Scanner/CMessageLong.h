// A code and an integer value: setting updates, line formats, firmware load progress.
#pragma once

#include "CMessageAny.h"

class CMessageLong : public CMessageAny
{
public:
    CMessageLong(int code, int value) : m_code(code), m_value(value) {}
    ~CMessageLong() override;

    int GetType() const override { return MSGTYPE_LONG; }
    int GetCode() const override { return m_code; }
    int GetValue() const { return m_value; }
    void SetCode(int code) { m_code = code; }
    void SetValue(int value) { m_value = value; }

private:
    int m_code;
    int m_value;
};
