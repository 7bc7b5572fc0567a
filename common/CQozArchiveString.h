// A text setting: the CString base is the current value; the value as read is kept beside it.
#pragma once

#include "CQozArchive.h"

class CQozArchiveString : public CQozArchive, public CString
{
public:
    CQozArchiveString() = default;
    // The value as read; the current value stays empty until the setting is read or set.
    explicit CQozArchiveString(LPCSTR pszStored);
    CQozArchiveString(LPCSTR pszValue, LPCSTR pszStored);
    CQozArchiveString(const CQozArchiveString& other) = default;
    CQozArchiveString& operator=(const CQozArchiveString& other);
    // Assigning a text sets the current value.
    CQozArchiveString& operator=(LPCSTR pszValue);
    CQozArchiveString& operator=(const CString& strValue);

    int GetType() const override;
    // Byte-wise: a change of letter case counts.
    BOOL IsModified() const override;
    ~CQozArchiveString() override;

    const CString& GetValue() const { return *this; }
    const CString& GetStoredValue() const { return m_strStored; }
    void SetValue(LPCSTR pszValue) { CString::operator=(pszValue); }
    void SetStoredValue(LPCSTR pszStored) { m_strStored = pszStored; }

private:
    CString m_strStored;
};
