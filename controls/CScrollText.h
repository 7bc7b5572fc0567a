// A static that shows, as a number, the position of the scroll bar just before it.
#pragma once

#include "AfxUi.h"
#include "CWnd.h"

class CScrollText : public CWnd
{
public:
    CScrollText();
    ~CScrollText() override;

    void UpdateText();

    // Starts out of any position's reach, so the first tick always writes.
    int m_nShown;

protected:
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
