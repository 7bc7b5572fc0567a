// Peeks and pokes single bytes, words and double words of the scanner's memory at typed
// hexadecimal addresses, and opens the memory dump for larger areas. The typed addresses are
// kept in the profile section named by the dialog's caption.
#pragma once

#include "AfxUi.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CQozArchiveString.h"

class CCmdError;

class CHardwareDlg : public CDialog
{
public:
    CHardwareDlg();
    ~CHardwareDlg() override;

    enum
    {
        ROW_COUNT = 9,
        ENTRY_COUNT = 11
    };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void ReadRow(int row);
    void WriteRow(int row);
    void ShowError(CCmdError* e);

    afx_msg void OnBnClickedMemory();
    afx_msg void OnBnClickedRead0();
    afx_msg void OnBnClickedRead1();
    afx_msg void OnBnClickedRead2();
    afx_msg void OnBnClickedRead3();
    afx_msg void OnBnClickedRead4();
    afx_msg void OnBnClickedRead5();
    afx_msg void OnBnClickedRead6();
    afx_msg void OnBnClickedRead7();
    afx_msg void OnBnClickedRead8();
    afx_msg void OnBnClickedWrite0();
    afx_msg void OnBnClickedWrite1();
    afx_msg void OnBnClickedWrite2();
    afx_msg void OnBnClickedWrite3();
    afx_msg void OnBnClickedWrite4();
    afx_msg void OnBnClickedWrite5();
    afx_msg void OnBnClickedWrite6();
    afx_msg void OnBnClickedWrite7();
    afx_msg void OnBnClickedWrite8();

    CString m_strTitle;
    // Byte, word 0 to 4, double word 0 to 4; words 0 and double word 0 belong to no row.
    CQozArchiveString m_Address[ENTRY_COUNT];

    DECLARE_MESSAGE_MAP()
};
