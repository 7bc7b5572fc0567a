/*
 * Reduces and compares CFraction values in 64 bits, so extreme values cannot overflow.
 */
#include "CFraction.h"

#include <cstdint>

namespace
{
// 64 bits so that INT_MIN % -1 and the sign changes of INT_MIN stay defined.
int64_t Gcd64(int64_t a, int64_t b)
{
    while (b != 0)
    {
        int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}
} // namespace

int CFraction::Gcd(int a, int b)
{
    return int(Gcd64(a, b));
}

void CFraction::Normalize()
{
    int64_t num = m_nNumerator, den = m_nDenominator;
    if (den == 0)
        den = 1;
    if (num != 0)
    {
        // Gcd64(4, -6) is -2, giving -2/3; the sign of the gcd varies, so the denominator is
        // flipped afterwards when it is negative.
        int64_t g = Gcd64(num, den);
        num /= g;
        den /= g;
        if (den < 0)
        {
            num = -num;
            den = -den;
        }
    }
    else
        den = 1;
    m_nNumerator = int(num);
    m_nDenominator = int(den);
}

BOOL CFraction::operator<(const CFraction& other) const
{
    // Cross-multiplying keeps the order because both denominators are positive.
    return int64_t(m_nNumerator) * other.m_nDenominator < int64_t(other.m_nNumerator) * m_nDenominator;
}
