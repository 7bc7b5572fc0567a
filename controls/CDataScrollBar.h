// A scroll bar bound to a variable of its owner, and the step rule its owners apply to every
// WM_HSCROLL before handing the position on.
#pragma once

#include "CScrollBar.h"

class CDataScrollBar : public CScrollBar
{
public:
    ~CDataScrollBar() override;

    // Stores the position into the bound variable, cut to its width; nothing when none is bound.
    virtual void SetData(int nPos) = 0;
    // Binds the variable and moves the bar to its value; NULL keeps the binding.
    virtual void AttachData(void* pData) = 0;
};

// The position a scroll code leads to, within the bar's range; FALSE for a code that moves
// nothing (end of scroll).
BOOL StepScrollPosition(CScrollBar* pBar, UINT nSBCode, UINT nPos, int* pNewPos);

// Applies the step rule, sets the new position with redraw and hands what the bar then holds to
// the bound variable.
void ScrollDataBar(CDataScrollBar* pBar, UINT nSBCode, UINT nPos);
