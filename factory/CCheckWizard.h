// The run of the check wizard that the checker level and the main dialog's "Board Check" share:
// whether the ultrasonic page belongs in it, the sheet's title, and the modal run of the pages.
#pragma once

#include "AfxUi.h"
#include "CCheckTemplatePropertyPage.h"

class CCheckWizard
{
public:
    enum Mode
    {
        MODE_CHECKER,    // the checker level's own run
        MODE_BOARD_CHECK // the main dialog's "Board Check"
    };

    // Reads the vital data page; the board check decides by its ultrasonic bit, the checker level by
    // the scanner's model text. A read error is shown and gives FALSE for the board check, whose box
    // belongs to pOwner.
    static BOOL IsUssPagePresent(Mode mode, CWnd* pOwner = NULL);
    // The board part number and the word that names the check.
    static CString SheetTitle();
    // Runs the pages, already in their order, as one wizard; then drains the scanner's pending
    // events. The sheet's result.
    static INT_PTR Run(Mode mode, CCheckTemplatePropertyPage* const* ppPages, int nPages, CWnd* pParent = NULL);
    // The whole series: Sensor, USS (when present), Motor, CMOS, Firmware Version and Final, over one
    // result set that goes with the run.
    static INT_PTR RunChecks(Mode mode, CWnd* pParent = NULL);
};
