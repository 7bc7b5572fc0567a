// CPropertyPage: one page of a property sheet, a child dialog of the sheet built from its own
// template (it keeps the template's font).
#pragma once

#include "CDialog.h"

#define PSP_DEFAULT 0x00000000u
#define PSP_DLGINDIRECT 0x00000001u
#define PSP_USETITLE 0x00000008u
#define PSP_HASHELP 0x00000020u

struct PROPSHEETPAGEA
{
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;
    LPCSTR pszTitle;
    LPARAM lParam;
};
typedef PROPSHEETPAGEA PROPSHEETPAGE;

class CPropertySheet;

class CPropertyPage : public CDialog
{
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0, DWORD dwSize = sizeof(PROPSHEETPAGE));

    virtual BOOL OnSetActive();
    // FALSE keeps the page (the sheet does not move on).
    virtual BOOL OnKillActive();
    // 0: the next (previous) page; -1: stay; another value: the page with that template id.
    virtual LRESULT OnWizardNext();
    virtual LRESULT OnWizardBack();
    virtual BOOL OnWizardFinish();
    virtual BOOL OnQueryCancel();
    virtual void OnReset();
    void OnOK() override;
    void OnCancel() override;

    CPropertySheet* GetSheet() const { return m_pSheet; }

    PROPSHEETPAGE m_psp;

protected:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet;
};
