// Edits the scanner's named configuration parameters one at a time: the combo picks one, a child
// editor placed over the hidden placeholder shows its bytes, "&Get" reads it from the scanner and
// "&Set" writes the edited value back.
#pragma once

#include "AfxUi.h"
#include "CComboBox.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CListT.h"
#include "CScannerCfgList.h"
#include "CStatic.h"

class CCmdError;

class CScannerCfgDlg : public CDialog
{
public:
    CScannerCfgDlg();
    ~CScannerCfgDlg() override;

    // Filled by the scanner object when the dialog opens; the dialog owns what is in it.
    CScannerCfgList m_List;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg void OnBnClickedGet();
    afx_msg void OnBnClickedSet();
    afx_msg void OnBnClickedClose();
    afx_msg void OnClose();

    // The given parameter, else the combo's selected one; read from the scanner first when asked.
    void ShowParameter(CScannerCfg* pCfg, BOOL bRead);
    CScannerCfg* SelectedParameter();
    void ShowError(CCmdError* e);

    CPtrList m_Editors;
    CDialog* m_pCurrent;
    CStatic m_Place;
    CComboBox m_Combo;

    DECLARE_MESSAGE_MAP()
};
