// The strip under the enlarged graph: a static with its own off-screen picture.
#pragma once

#include "AfxUi.h"
#include "CBitmap.h"
#include "CDC.h"
#include "CRect.h"
#include "CStatic.h"

class CGraphMemory : public CStatic
{
public:
    CGraphMemory();
    ~CGraphMemory() override;

    // The picture of the client size, filled with the button face colour.
    void CreateMemoryDC();

    // Handed over by the enlarged graph; not drawn.
    int m_nValue;
    int m_nDivision;

protected:
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CRect m_rcClient;
    CBitmap m_Bitmap;
    CBitmap* m_pOldBitmap;
    CDC m_MemDC;
};
