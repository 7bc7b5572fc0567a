// A 32-bit setting: its current value and the value as it was read.
#pragma once

#include "CQozArchive.h"

class CQozArchiveLong : public CQozArchive
{
public:
    CQozArchiveLong() = default;
    // The value as read; the current value stays 0 until the setting is read or set.
    explicit CQozArchiveLong(LONG nStored);
    CQozArchiveLong(LONG nValue, LONG nStored);
    CQozArchiveLong(const CQozArchiveLong& other) = default;
    CQozArchiveLong& operator=(const CQozArchiveLong& other);

    int GetType() const override;
    BOOL IsModified() const override;
    ~CQozArchiveLong() override;

    LONG GetValue() const { return m_nValue; }
    LONG GetStoredValue() const { return m_nStored; }
    void SetValue(LONG nValue) { m_nValue = nValue; }
    void SetStoredValue(LONG nStored) { m_nStored = nStored; }

private:
    LONG m_nValue = 0;
    LONG m_nStored = 0;
};
