// The main panel: the connected scanner and its total count, and one button per job; which
// buttons appear depends on the user level and the scanner model.
#pragma once

#include "AfxUi.h"
#include "CBrush.h"
#include "CComboBoxEx.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CImageList.h"

class CCmdError;

class CZeltoToolDlg : public CDialog
{
public:
    CZeltoToolDlg();
    ~CZeltoToolDlg() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    void RefreshDeviceInfo();
    void UpdateImageSensorCombo();

    // The template's caption before translation.
    CString m_strTitle;
    CString m_strLastTiffPath;
    CCmdError* m_pKeptError;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The image sensor box exists for the SX-H390 group with firmware "0.08" or later.
    BOOL HasImageSensorBox() const;
    void ShowError(CCmdError* e);
    void ShowControl(int nID, BOOL bEnable = TRUE);

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    afx_msg LRESULT OnStartMonitorMode(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCbnSelendokImageSensor();
    afx_msg void OnBnClickedClose();
    afx_msg void OnBnClickedCounter();
    afx_msg void OnBnClickedAbout();
    afx_msg void OnBnClickedMecha();
    afx_msg void OnBnClickedHardware();
    afx_msg void OnBnClickedInitialize();
    afx_msg void OnBnClickedFirmLoad();
    afx_msg void OnBnClickedADCon();
    afx_msg void OnBnClickedNW();
    afx_msg void OnBnClickedInfraredLight();
    afx_msg void OnBnClickedSerialNo();
    afx_msg void OnBnClickedClear();
    afx_msg void OnBnClickedDocumentSensorAdjustment();
    afx_msg void OnBnClickedRegistrationAdjustment();
    afx_msg void OnBnClickedScaleRateAdjustment();
    afx_msg void OnBnClickedAnaproAdjustment();
    afx_msg void OnBnClickedDFDAdjustment();
    void RunScaleRateAdjustment();
    afx_msg void OnBnClickedCMOSMonitor();
    afx_msg void OnBnClickedDconCheck();
    afx_msg void OnBnClickedCheckDevice();

    // The adjustment chain and the light adjustments; a failed step ends the chain silently.
    afx_msg void OnBnClickedAllAdjustment();
    afx_msg void OnBnClickedLightAdjustment();
    afx_msg void OnBnClickedLightAdjustmentByPlate();
    // No control or key reaches these four.
    void OnSensorAdjustmentCurrentModeJob();
    void OnBitAdjustmentJob();
    void OnAnaproAdjustmentJob();
    void OnLEDAdjustmentJob();
    void RunAdjustmentJob(int (*pfnJob)(void*));

public:
    // Runner jobs that no control reaches; the argument is the main dialog.
    static int RegistAdjustmentProc(void* pMainDialog);
    static int DFDAdjustmentProc(void* pMainDialog);
    static int AdjustmentSequenceProc(void* pMainDialog);
    static int SensorAdjustmentProc(void* pMainDialog);

protected:
    // The step number for an adjustment: counted always, shown only inside "All Adjustment".
    int NextStepNumber();

    HACCEL m_hAccel;
    CBrush m_Brush;
    volatile LONG m_nAdjustmentNesting;
    LONG m_nStepNumber;
    CComboBoxEx m_ImageSensor;
    HICON m_hIcon;
    CImageList m_ImageList;

    DECLARE_MESSAGE_MAP()

protected:
    // Dialog jobs: the bench dialogs, the TIFF test scan and the board check.
    afx_msg void OnBnClickedTest();
    afx_msg void OnBnClickedTiffAdjustment();
    afx_msg void OnBnClickedImprintRegistration();
    afx_msg void OnBnClickedTestScan();
    afx_msg void OnBnClickedMaximumDocumentSize();
    afx_msg void OnBnClickedManualAdjust();
    afx_msg void OnBnClickedSleep();
    afx_msg void OnBnClickedBoardCheck();
};

// Posted at level 4 to start the monitor mode.
#define WM_START_MONITOR_MODE (WM_APP + 8)
