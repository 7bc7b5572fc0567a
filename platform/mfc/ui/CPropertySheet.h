// CPropertySheet: the wizard that holds property pages one at a time, with Back, Next, Finish
// and Cancel below them. Pages are made when first shown; SetWizardButtons (or a posted
// PSM_SETWIZBUTTONS) decides which buttons work.
#pragma once

#include <vector>

#include "CPropertyPage.h"

// Of these flags the sheet reads only PSH_WIZARD, which selects the button set, and PSH_PROPTITLE,
// which SetTitle keeps.
#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u
#define PSH_WIZARDHASFINISH 0x00000010u
#define PSH_WIZARD 0x00000020u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_HASHELP 0x00000200u

// Command ids of the wizard buttons, sent as WM_COMMAND to the sheet's message map.
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025

// PressButton indexes its id table with these values; 4 has no button, which is why PSBTN_CANCEL
// is 5.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_CANCEL 5

// The sheet uses only dwSize, dwFlags, hwndParent and nStartPage; the caption is kept in
// m_strCaption instead.
struct PROPSHEETHEADERA
{
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    LPCSTR pszCaption;
    UINT nPages;
    // Index of the first page to show; SetActivePage stores its choice here while the window does
    // not exist yet.
    UINT nStartPage;
};
typedef PROPSHEETHEADERA PROPSHEETHEADER;

class CPropertySheet : public CWnd
{
public:
    CPropertySheet();
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);

    void AddPage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    int GetActiveIndex() const { return m_nActive; }
    BOOL SetActivePage(int nPage);
    // A page that is not in the sheet gives index -1, which SetActivePage rejects.
    BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
    void SetTitle(LPCSTR lpszText, UINT nStyle = 0);
    void SetWizardButtons(DWORD dwFlags);
    BOOL PressButton(int nButton);
    virtual INT_PTR DoModal();
    void EndDialog(int nEndID);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    PROPSHEETHEADER m_psh;

protected:
    afx_msg LRESULT OnSetWizButtons(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetCurSel(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBack();
    afx_msg void OnNext();
    afx_msg void OnFinish();
    afx_msg void OnSheetCancel();
    afx_msg void OnSheetOK();
    DECLARE_MESSAGE_MAP()

private:
    void BuildWindow(HWND owner);
    BOOL CreatePage(CPropertyPage* p);
    int PageOfTemplate(LRESULT id) const;
    void Go(int index);

    // Pages in display order; the sheet points to them but never deletes them.
    std::vector<CPropertyPage*> m_pages;
    // Index into m_pages of the page on screen, or -1 when none is shown.
    int m_nActive;
    CString m_strCaption;
    // Largest page template size, computed in BuildWindow and used to size the frame.
    SIZE m_pageSize;
};
