// The scanner's two length scales and two registration values: shown, set, reset, adjusted, and
// checked on a duplex preview scan.
#pragma once

#include "AfxUi.h"
#include "CBitmap.h"
#include "CComboBox.h"
#include "CDC.h"
#include "CDialog.h"
#include "CScrollBar.h"
#include "CSliderCtrl.h"

class CCmdError;

class CScallingControlDialog : public CDialog
{
    DECLARE_DYNAMIC(CScallingControlDialog)

public:
    explicit CScallingControlDialog(CWnd* pParent = NULL);
    ~CScallingControlDialog() override;

    // "%.2f percent" of a Q15 scale (0x8000 = 0.00).
    static CString ScaleText(WORD wScale);
    // "%.1f" millimetres of 600 dpi dots.
    static CString RegistText(int nDots);
    // Millimetres to 600 dpi dots, truncated toward zero and kept within the signed 16-bit word.
    static short RegistDots(double dMillimetres);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // "&Set": the dialog stays open.
    void OnOK() override;

    afx_msg void OnBnClickedReset();
    afx_msg void OnBnClickedScaleAdjustment();
    afx_msg void OnBnClickedRegistAdjustment();
    afx_msg void OnBnClickedScan();
    afx_msg void OnDeltaposRegistOn(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDeltaposRegistOff(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnPaint();

    void ReadValues();
    void ShowValues();
    void StepRegist(int nEdit, int nDelta);
    // The regist word for "&Set": as read while the edit shows the read value, else the edit's.
    short RegistToWrite(int nEdit, float fRead);
    void RunAdjustment(BOOL bScaleRate);
    void ShowError(CCmdError* e);
    void LoadPreviews();
    void ReleasePreviews();
    void PaintPreview(CDC& dc, int nView, CScrollBar& hScroll, CScrollBar& vScroll, CBitmap& bitmap, CDC& memDC);

    WORD m_wFactoryScale;
    WORD m_wUserScale;
    // 600 dpi dots.
    float m_fRegistOn;
    float m_fRegistOff;
    CSliderCtrl m_FactorySlider;
    CSliderCtrl m_UserSlider;
    CSliderCtrl m_ZoomSlider;
    CScrollBar m_FrontHScroll, m_FrontVScroll, m_BackHScroll, m_BackVScroll;
    CComboBox m_ResolutionCombo;
    CComboBox m_SizeCombo;
    CBitmap m_FrontBitmap, m_BackBitmap;
    CDC m_FrontDC, m_BackDC;
    CString m_strFrontPath, m_strBackPath;

    DECLARE_MESSAGE_MAP()
};
