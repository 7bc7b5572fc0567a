// Chooses between the two maximum document lengths the scanner allows.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

class CSetMaximumDocumentSizeDlg : public CDialog
{
public:
    CSetMaximumDocumentSizeDlg();
    ~CSetMaximumDocumentSizeDlg() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    // Micrometres.
    DWORD m_dwCurrentLength;
    DWORD m_dwLongLimit;
    DWORD m_dwShortLimit;
};
