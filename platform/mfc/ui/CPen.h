// CPen: solid and styled pens.
#pragma once

#include "CGdiObject.h"

class CPen : public CGdiObject
{
public:
    CPen() = default;
    // The result of CreatePen is dropped here, so a caller that must know whether the pen was made
    // should call CreatePen itself.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
    {
        return Attach(HGDIOBJ(::CreatePen(nPenStyle, nWidth, crColor)));
    }
    static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(HGDIOBJ(h))); }
    operator HPEN() const { return HPEN(m_hObject); }
};
