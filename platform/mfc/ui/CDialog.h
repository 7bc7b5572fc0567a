// CDialog: dialogs built from templates of res/, run modally (DoModal) or as modeless child
// windows (Create). Enter gives IDOK (or the default button), Esc and the close box IDCANCEL,
// all through the message map, so OnOK/OnCancel decide whether the dialog ends.
#pragma once

#include <memory>

#include "CDialogTemplate.h"
#include "CWnd.h"

class CDialog : public CWnd
{
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    ~CDialog() override;

    // The template for the next DoModal; the dialog keeps its own copy.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = NULL,
                           void* lpDialogInit = NULL);
    BOOL InitModalIndirect(const CDialogTemplate& dialogTemplate, CWnd* pParentWnd = NULL);
    virtual INT_PTR DoModal();
    // A modeless dialog; a child template becomes a child window of the parent.
    using CWnd::Create;
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = NULL,
                                void* lpDialogInit = NULL);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    // The template id that the dialog was built from (0 without one).
    UINT GetTemplateId() const;

    LPCSTR m_lpszTemplateName;
    UINT m_nIDHelp;
    LPCDLGTEMPLATE m_lpDialogTemplate;
    CWnd* m_pParentWnd;
    int m_nModalResult;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    // The template to build from: the indirect one, else the one named by id.
    LPCDLGTEMPLATE FindTemplate();
    HWND PreModal();

    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CDialogTemplate> m_ownTemplate;
};
