// The image sensor monitor: one line of both sides live as a graph with its statistics, while the
// front end's gains and offsets and the LED values are moved with scroll bars. A worker captures
// the lines; the dialog's 100 ms timer draws them.
#pragma once

#include <atomic>

#include "AfxUi.h"
#include "CButton.h"
#include "CComboBox.h"
#include "CCritSection.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CDrawGraph.h"
#include "CGainOffsetScarollBar.h"
#include "CLEDScrollBar.h"
#include "CScrollText.h"
#include "CString.h"
#include "CSumBuf.h"

class CCmdError;
class CScrollBar;
class CScanner;

class CCmosMonitorDlg : public CDialog
{
public:
    enum
    {
        WM_START_MONITOR = 0x8008, // WM_APP + 8
        TIMER_DRAW = 100,
        DRAW_PERIOD_MS = 100,
        BARS = 12,
        LED_MAX = 8191,
        LIGHT_SWEEP_LAST = 4094
    };

    CCmosMonitorDlg(CWnd* pParent = NULL);
    ~CCmosMonitorDlg() override;

    BOOL IsMonitoring() const { return m_hThread != NULL; }
    BOOL IsShadingAvailable() const { return m_bShadingAvailable; }
    // The names of the files in the temporary folder.
    static CString GetLedFilePath();
    static CString GetSweepFilePath(LPCSTR name);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnBnClickedMonitor();
    afx_msg void OnBnClickedFeed();
    afx_msg void OnBnClickedPaperOut();
    afx_msg void OnBnClickedSaveToFlash();
    afx_msg void OnBnClickedSaveToFile();
    afx_msg void OnBnClickedSetLed();
    afx_msg void OnBnClickedBlack();
    afx_msg void OnBnClickedGetLedQuality();
    afx_msg void OnBnClickedGetLed();
    afx_msg void OnCbnSelchangeResolution();
    afx_msg void OnCbnSelchangeColor();
    afx_msg void OnBnClickedSaveLed();
    afx_msg void OnBnClickedReadLed();
    afx_msg void OnBnClickedWithShading();
    afx_msg void OnStnClickedGraph();
    afx_msg LRESULT OnStartMonitor(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBnClickedLightAdjust();
    afx_msg void OnBnClickedDebugOffset();
    afx_msg void OnBnClickedDebugGain();
    afx_msg void OnBnClickedDebugLight();

    static UINT MonitorThread(LPVOID pDlg);
    UINT MonitorProc();

    BOOL StartMonitoring();
    void StopMonitoring();
    // Stops monitoring for a sequence of commands on the UI thread and starts it again after.
    class CMonitorPause;

    void UpdateShadingAvailable();
    void ApplyWorkingValues(BOOL setResolution);
    void BindBars();
    void GetLed();
    void ShowError(CCmdError* e);
    // Shading (when on) and the graph and statistics of one captured line.
    void ShowLine(CSumBuf& line, int rgbReduceType);
    enum SweepKind
    {
        SWEEP_OFFSET,
        SWEEP_GAIN,
        SWEEP_LIGHT
    };
    void Sweep(SweepKind kind);

    CScanner& m_Scanner;

    CCritSection m_Lock;
    CSumBuf m_Line;
    // Also recomputed by the worker when it applies new working values.
    std::atomic<BOOL> m_bShadingAvailable;
    BOOL m_bWithShading;
    std::atomic<BOOL> m_bStop;
    volatile LONG m_nFrames;
    HANDLE m_hThread;
    HANDLE m_hGo;
    // Set by the controls, applied by the worker at its next capture.
    std::atomic<WORD> m_wResolution;
    std::atomic<WORD> m_wChannels;
    std::atomic<int> m_nScanMode;

    CButton m_WithShading;
    CButton m_Black;
    CButton m_Monitor;
    CComboBox m_Resolution;
    CComboBox m_Color;
    CGainOffsetScarollBar m_GainOffset[BARS];
    CLEDScrollBar m_Led[BARS];
    CScrollText m_GainOffsetText[BARS];
    CScrollText m_LedText[BARS];
    CDrawGraph m_Graph;

    DECLARE_MESSAGE_MAP()
};
