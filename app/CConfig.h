// Opens the scanner at start-up; while none is found it says so and offers a rescan of the bus.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"
#include "CListT.h"

class CConfig : public CDialog
{
public:
    CConfig();
    ~CConfig() override;

    // 1 when the scanner object opened a device, 0 when the user gave up.
    int FindDevice();

    CStringList m_DeviceNames{10};

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnBnClickedRescan();

    DECLARE_MESSAGE_MAP()
};
