// The configuration editor's child for a parameter that is one big-endian integer, in hex or
// decimal. WM_APP+1 (count, bytes) loads and shows the value; WM_APP+2 (count, bytes) stores it
// big-endian into the caller's bytes and answers FALSE, after saying so, when the edit holds no number.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

class CScannerCfgValueDlg : public CDialog
{
public:
    enum
    {
        WM_LOAD_VALUE = WM_APP + 1,
        WM_STORE_VALUE = WM_APP + 2
    };

    CScannerCfgValueDlg();

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ShowValue();
    // FALSE when the edit holds no number of the chosen base; the value then stays.
    BOOL ReadValue();
    afx_msg void OnBnClickedBase();
    afx_msg void OnEnUpdateValue();

    DWORD m_nValue;

    DECLARE_MESSAGE_MAP()
};
