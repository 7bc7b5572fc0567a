// A static control that paints its text in large bold letters, for the wizard's verdict.
#pragma once

#include "AfxUi.h"
#include "CFont.h"
#include "CStatic.h"

class CTextStatic : public CStatic
{
public:
    CTextStatic() = default;

    void SetText(LPCSTR pszText);
    const CString& GetText() const { return m_strText; }
    // The face the text is drawn in (made at the first paint).
    const CFont& GetFont() const { return m_Font; }

protected:
    afx_msg void OnPaint();

    CString m_strText;
    CFont m_Font;
    CFont* m_pOldFont = NULL;

    DECLARE_MESSAGE_MAP()
};
