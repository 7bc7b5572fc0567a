// A reduced integer fraction: the denominator is positive and 0 is 0/1.
#pragma once

#include "WinTypes.h"

class CFraction
{
public:
    CFraction(int nNumerator = 0, int nDenominator = 1)
        : m_nDenominator(nDenominator), m_nNumerator(nNumerator)
    {
        Normalize();
    }

    void Normalize();
    // Euclid's remainder loop; the sign is whatever the remainders leave.
    static int Gcd(int a, int b);
    BOOL operator<(const CFraction& other) const;

    int GetNumerator() const { return m_nNumerator; }
    int GetDenominator() const { return m_nDenominator; }

private:
    int m_nDenominator;
    int m_nNumerator;
};
