// Four reduced fractions, as the fit computation of an image into a frame uses them.
#pragma once

#include "CFraction.h"

class CFractionRect
{
public:
    void Set(int n1, int d1, int n2, int d2, int n3, int d3, int n4, int d4)
    {
        m_a[0] = CFraction(n1, d1);
        m_a[1] = CFraction(n2, d2);
        m_a[2] = CFraction(n3, d3);
        m_a[3] = CFraction(n4, d4);
    }
    const CFraction& Get(int i) const { return m_a[i & 3]; }

private:
    CFraction m_a[4];
};
