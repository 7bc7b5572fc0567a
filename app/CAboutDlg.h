// The program's version and copyright, from the program file's version block.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
