// Counts an adjustment chain as running for as long as its handler does, a stop by exception
// included; the counter is read by the steps to number their texts.
#pragma once

#include "Windows.h"

class CNestedAdjustment
{
public:
    explicit CNestedAdjustment(volatile LONG& nCounter) : m_nCounter(nCounter) { ::InterlockedIncrement(&m_nCounter); }
    ~CNestedAdjustment() { ::InterlockedDecrement(&m_nCounter); }
    CNestedAdjustment(const CNestedAdjustment&) = delete;
    CNestedAdjustment& operator=(const CNestedAdjustment&) = delete;

private:
    volatile LONG& m_nCounter;
};
