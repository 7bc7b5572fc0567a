// CWindowDC: the same as CClientDC, since windows here have no frame of their own.
#pragma once

#include "CClientDC.h"

class CWindowDC : public CClientDC
{
public:
    explicit CWindowDC(CWnd* pWnd) : CClientDC(pWnd) {}
};
