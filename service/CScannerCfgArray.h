// The configuration editor's child for a parameter of single bytes: up to eight edits, each byte in
// hex or decimal. WM_APP+1 (count, bytes) loads and shows the bytes; WM_APP+2 (count, bytes) stores
// the edited bytes into the caller's and answers FALSE, after saying so, when an edit holds no number.
#pragma once

#include "AfxUi.h"
#include "CArrayT.h"
#include "CDialog.h"

class CScannerCfgArray : public CDialog
{
public:
    enum
    {
        WM_LOAD_VALUE = WM_APP + 1,
        WM_STORE_VALUE = WM_APP + 2,
        EDITS = 8
    };

    CScannerCfgArray();

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ShowBytes();
    // FALSE when an edit holds no number of the chosen base; the byte then keeps its value.
    BOOL ReadBytes();
    afx_msg void OnBnClickedBase();

    CByteArray m_Bytes;
    BOOL m_bUpdating;

    DECLARE_MESSAGE_MAP()
};
