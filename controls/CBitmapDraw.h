// A static that paints a bitmap resource at its own size, white left out.
#pragma once

#include "AfxUi.h"
#include "CBitmap.h"
#include "CWnd.h"

class CBitmapDraw : public CWnd
{
public:
    CBitmapDraw();
    ~CBitmapDraw() override;

    // The resource painted; the picture is loaded at the first paint.
    WORD m_nBitmapId;
    CBitmap m_Bitmap;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
