/*
 * Builds the final page's verdict text from the scanner's revision and board part number, ending
 * in " OK!" only when every recorded result passed.
 */
#include "CPspFinalPageDlg.h"

#include "CCheckProcStatusManager.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"
#include "resource.h"

CPspFinalPageDlg::CPspFinalPageDlg(CResultSet* pResults) : CCheckTemplatePropertyPage(IDD_PSP_FINAL_PAGE, pResults)
{
}

BOOL CPspFinalPageDlg::OnInitDialog()
{
    CCheckTemplatePropertyPage::OnInitDialog();
    m_Verdict.SubclassDlgItem(IDC_FINAL_VERDICT, this);
    CScanner* scanner = GetScanner();
    CString text = "Ver. " + scanner->GetRevision() + "\n" + scanner->GetBoardPartNumber(NULL);
    // The scanner's inquiry text is posted to the status area only on a pass.
    if (AllResultsPassed())
    {
        CCheckProcStatusManager(this).PostStatus(scanner->GetInquiryText());
        text += " OK!";
    }
    else
        text += " NG!";
    m_Verdict.SetText(text);
    return TRUE;
}
