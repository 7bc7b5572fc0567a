// A code and a text: status and loading texts (56), compare status texts (57).
#pragma once

#include "CMessageAny.h"
#include "CString.h"

enum
{
    MSGCODE_STATUS_TEXT = 56,
    MSGCODE_COMPARE_TEXT = 57
};

class CMessageString : public CMessageAny
{
public:
    CMessageString(int code, const CString& text) : m_code(code), m_text(text) {}
    ~CMessageString() override;

    int GetType() const override { return MSGTYPE_STRING; }
    int GetCode() const override { return m_code; }
    const CString& GetText() const { return m_text; }

private:
    int m_code;
    CString m_text;
};
