// The check wizard's last page: the firmware revision, the board and the verdict in large letters.
#pragma once

#include "CCheckTemplatePropertyPage.h"
#include "CTextStatic.h"

class CPspFinalPageDlg : public CCheckTemplatePropertyPage
{
public:
    explicit CPspFinalPageDlg(CResultSet* pResults);

    BOOL OnInitDialog() override;

    const CTextStatic& GetVerdict() const { return m_Verdict; }

protected:
    CTextStatic m_Verdict;
};
