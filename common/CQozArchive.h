// A setting of the application profile: where it lives (section and entry).
#pragma once

#include "CString.h"

class CQozArchive
{
public:
    CQozArchive() = default;
    CQozArchive(const CQozArchive& other);
    CQozArchive& operator=(const CQozArchive& other);

    // 0 for the base, 1 for a number, 2 for a text.
    virtual int GetType() const;
    // Only a changed value is written back; the base holds no value and is never written.
    virtual BOOL IsModified() const;
    virtual ~CQozArchive();

    CString GetSection() const { return m_strSection; }
    CString GetEntry() const { return m_strEntry; }
    void SetLocation(LPCSTR pszSection, LPCSTR pszEntry);

protected:
    CString m_strSection;
    CString m_strEntry;
};
