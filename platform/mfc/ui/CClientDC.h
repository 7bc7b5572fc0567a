// CClientDC: a DC of a window outside WM_PAINT (what it draws is not shown).
#pragma once

#include "CDC.h"

class CWnd;

class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};
