// The check wizard's CMOS page: lights each LED of the two image sensors alone and checks every
// pixel's black and white response against the program INI's limits.
#pragma once

#include "CCheckTemplatePropertyPage.h"

class CPspCmosCheckDlg : public CCheckTemplatePropertyPage
{
public:
    enum
    {
        PLANE_COUNT = 6,
        MEASURE_RUNS = 6
    };

    explicit CPspCmosCheckDlg(CResultSet* pResults);

    CString GetCheckName() override { return "CMOS Check"; }
    int AutoAdvance() override { return 1; }
    int RecordPassResult() override { return 1; }
    int DoCheck() override;

    // Plane index = side + 2 x colour.
    static LPCSTR PlaneName(int plane);

protected:
    int RunCheck();
};
