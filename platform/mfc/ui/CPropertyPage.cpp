/*
 * Fills a page's PROPSHEETPAGE from its template id and supplies the default hooks the sheet calls
 * around switching and closing. Apart from OnKillActive, they return the value that lets the sheet
 * go on, and OnReset, OnOK and OnCancel do nothing.
 */
#include "CPropertyPage.h"

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption, DWORD dwSize)
    : CDialog(nIDTemplate, NULL), m_psp{}, m_pSheet(nullptr)
{
    m_psp.dwSize = dwSize;
    // PSP_USETITLE is set only when a caption id is given; the id itself is not written into
    // m_psp.
    m_psp.dwFlags = PSP_DEFAULT | (nIDCaption ? PSP_USETITLE : 0u);
    m_psp.pszTemplate = MAKEINTRESOURCE(nIDTemplate);
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // Leaving the page saves and validates its controls; a field that fails makes this FALSE, and
    // the sheet stays on the page.
    return UpdateData(TRUE);
}

LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}
LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}
BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}
BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}
void CPropertyPage::OnReset() {}

// A page does not end anything itself: the sheet's buttons do.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
