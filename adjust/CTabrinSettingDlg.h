// Bench panel of the sensor adjustment steps: colour or gray, resolution and side go into the
// scanner's scan settings before each single step, raw test scan or scan in the scanning dialog.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"
#include "CQozArchiveString.h"
#include "CString.h"

class CTabrinSettingDlg : public CDialog
{
public:
    CTabrinSettingDlg();
    ~CTabrinSettingDlg() override;

    WORD m_wResolution;
    WORD m_wChannels;
    BYTE m_byScanFormat;
    int m_bDuplex;
    // Set when a value differed from the scanner's before it was written.
    BOOL m_bResolutionChanged;
    BOOL m_bChannelsChanged;
    BOOL m_bScanFormatChanged;
    BOOL m_bDuplexChanged;
    BOOL m_bAllAdjusted;
    int m_nColor; // 0 colour, 1 gray
    CString m_strSection;
    CString m_strPath;
    CQozArchiveString m_TabrinFile;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnAllAdjust();
    afx_msg void OnLightAdjustment();
    afx_msg void OnAnaproAdjustment();
    afx_msg void OnShadingAdjust();
    afx_msg void OnConnectCheck();
    afx_msg void OnTestScan();
    afx_msg void OnTestScan2();
    afx_msg void OnAnapro();
    afx_msg void OnSheetFormat();
    afx_msg void OnFlatFormat();
    afx_msg void OnResolutionSelEndOk();
    afx_msg void OnResolutionSelChange();
    DECLARE_MESSAGE_MAP()

private:
    // The controls into the scanner's scan settings.
    void TakeControls();
    void TakeColorRadio();
    // The runner dialog with a job on its worker.
    static void RunAdjustment(int (*job)(void*), void* argument);
};
