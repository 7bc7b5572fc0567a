// Saves an address range of the scanner's memory, start included and end excluded, as a raw
// file; the addresses and the folder are kept in the profile section named by the caption.
#pragma once

#include "AfxUi.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CQozArchiveString.h"

class CDumpSaveDlg : public CDialog
{
public:
    CDumpSaveDlg();
    ~CDumpSaveDlg() override;

    // Reads in blocks of 256 bytes (the last one rounded up to 32) and writes the range's bytes.
    // A length of 0 creates no file. FALSE with the reason in problem when the file could not
    // be created or holds less than the whole range.
    static BOOL SaveRange(LPCSTR path, DWORD address, DWORD length, CString& problem);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBnClickedSave();

    CString m_strTitle;
    CQozArchiveString m_StartAddress;
    CQozArchiveString m_EndAddress;

    DECLARE_MESSAGE_MAP()
};
