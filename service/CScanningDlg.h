// One raw test scan on a worker thread, written as a bitmap, optionally corrected with white and
// black reference lines measured with and without a shading sheet. The worker sends the scan
// commands itself and reads the raw data into the dialog's own queue.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"
#include "CMessageQueue.h"
#include "CString.h"
#include "CSumBuf.h"

class CScannerZelto;

class CScanningDlg : public CDialog
{
public:
    enum
    {
        WM_SCAN_ENDED = WM_USER + 1,
        WM_SCAN_FAILED = WM_USER + 2
    };
    // Jobs by mode; any other value scans without references.
    enum
    {
        MODE_PLAIN = 0,
        MODE_WITH_SHADING = 11,
        MODE_SHADING_ONLY = 22,
        MODE_SHEET_CORRECTION = 33,
        MODE_FIXED_ADJUST = 44
    };

    CScanningDlg();
    ~CScanningDlg() override;

    INT_PTR DoModal() override;

    CString m_strColor;
    CString m_strSides;
    int m_nResolution;
    int m_nSideMode;
    int m_nColorMode;
    int m_nMode;
    CString m_strPath;

    // A line from the sensor's chip read-out order into image order: m pixels per side, samples
    // of 1 or 3 channels (planes of a third of inBytes each); unfilled pixels stay 0.
    static void RearrangeLine(const BYTE* in, int inBytes, BYTE* out, int m, BOOL duplex, int channels);
    // Corrects each byte of a line with the references of its position; a position whose white
    // is not above its black keeps its sample.
    static void CorrectLine(BYTE* line, int bytes, const UINT* white, const UINT* black);
    // The sheet-less white scaled, cell by cell up to the sheet-less black's count, by sheet white / sheet-less white.
    static void CorrectSheetlessWhite(CSumBuf& sheetlessWhite, const CSumBuf& sheetWhite,
                                      const CSumBuf& sheetlessBlack);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnBnClickedClose();
    afx_msg LRESULT OnScanEnded(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnScanFailed(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    static UINT WorkerProc(LPVOID pParam);
    int RunJob();
    void Average40(CScannerZelto* s, CSumBuf& target, int mode);
    void CaptureReferencesToFiles(CScannerZelto* s);
    void CaptureSheetReferences(CScannerZelto* s, BOOL save);
    void SetFixedAdjustValues(CScannerZelto* s);
    void ScanAndReceive(CScannerZelto* s);
    void Receive(CScannerZelto* s);
    void ShowError(LPCSTR text);

    CMessageQueue m_RawData;
    CSumBuf m_White;
    CSumBuf m_Black;
    CSumBuf m_Unused;
    CSumBuf m_SheetWhite;
    CSumBuf m_SheetBlack;
    CSumBuf m_SheetlessWhite;
    CSumBuf m_SheetlessBlack;
    HANDLE m_hWorker;
};
