// CBrush: solid brushes (the hollow one is a stock object).
#pragma once

#include "CGdiObject.h"

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(HGDIOBJ(::CreateSolidBrush(crColor))); }
    BOOL CreateSysColorBrush(int nIndex);
    static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(HGDIOBJ(h))); }
    operator HBRUSH() const { return HBRUSH(m_hObject); }
};
