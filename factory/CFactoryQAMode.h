// The factory line's QA dialog: serial number, scale and all adjustments, then the scanning application.
// These are the texts and files it builds; each is kept apart from the dialog so that it can be proven alone.
#pragma once

#include <memory>
#include <string>

#include "AfxUi.h"
#include "CBitmap.h"
#include "CComboBoxEx.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CQozArchiveString.h"
#include "CStatic.h"
#include "WinTypes.h"

class CCmdError;

class CFactoryQAMode : public CDialog
{
public:
    enum
    {
        WM_SENSOR_STATUS_CHANGED = WM_APP + 7,
        WM_SERIAL_STEP_DONE = WM_APP + 9,
        WM_SCALE_STEP_DONE = WM_APP + 10,
        WM_ADJUST_STEP_DONE = WM_APP + 11
    };
    // DoModal: 4 when the scanner went to the scanning application and is released, 2 from "Close" or
    // a refused reconnection.
    enum
    {
        RESULT_HANDED_OVER = 4
    };
    static const int kSlotCount = 3;
    static const int kBitmapCount = 34;

    explicit CFactoryQAMode(CWnd* pParent = NULL);
    ~CFactoryQAMode() override;

    // Sets the control to the two-digit upper-case hex text of the byte when its text differs.
    void SetDlgItemHexIfChanged(int nID, BYTE value);

    // The scanning application of a slot, started and waited for on a wait dialog's worker; 0.
    int LaunchApplication(int nIndex);
    // The slots' paths as chosen ("Select App") or read from the profile.
    CString m_strApplications[kSlotCount];

    CString m_strSerialNumber;
    CString m_strMacAddress;
    CString m_strSsid;
    BYTE m_bWifi;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // A barcode reader's Enter outside the serial edit must not end the QA.
    void OnOK() override;
    // Escape and the close box end the QA as "Close" does.
    void OnCancel() override;

    afx_msg void OnBnClickedSetSerial();
    afx_msg void OnBnClickedSerialInput();
    afx_msg LRESULT OnSerialStepDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBnClickedScaleAdjustment();
    afx_msg LRESULT OnScaleStepDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBnClickedAllAdjustment();
    afx_msg LRESULT OnAdjustStepDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBnClickedGoToApplication();
    afx_msg void OnBnClickedWifiTest();
    afx_msg void OnBnClickedSelectApp();
    afx_msg void OnBnClickedRepair();
    afx_msg void OnBnClickedClose();
    afx_msg void OnCbnSelchangeModeCombo();
    afx_msg LRESULT OnSensorStatusChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();

    void WriteSerialNumber();
    // Edit 10: the INQUIRY identification text, a tab, the serial text.
    void ShowIdentity(const CString& serial);
    void ShowDone(int nID);
    // 1 when the paper was taken in within the wait and the next step may run.
    BOOL WaitForSheet(LPCSTR message);
    static int IsPaperPresentCallback();
    BOOL RunScaleAdjustmentDialog();
    void AppendScaleLog();
    BOOL RunAllAdjustmentDialog();
    BOOL RunLightAdjustment();
    // FALSE when the adjustment failed; it has told the user.
    BOOL RunFeedSensorAdjustmentDialog();
    void CheckSensorStatus();
    void UpdateModeCombo();
    // Reopens the scanner, asking to retry while it cannot be found; FALSE when the worker gave up.
    BOOL ReopenScanner();
    int SaveWifiParameters();
    void ShowError(CCmdError* e);

    BOOL StartStatusThread();
    void StopStatusThread();
    static UINT StatusPollThread(LPVOID pParam);

    // The step lock and what the status thread touches, shared with it so that a thread still inside
    // a command after its dialog has gone only touches this.
    struct Status;
    std::shared_ptr<Status> m_pStatus;
    HANDLE m_hStatusThread;

    CQozArchiveString m_Slots[kSlotCount];
    volatile LONG m_nAdjustNesting;
    int m_nAdjustCount;
    CBitmap m_Bitmaps[kBitmapCount];
    CBitmap m_DoneBitmap;
    CStatic m_Pictures[11];
    CComboBoxEx m_ModeCombo;
    CEdit m_SerialEdit;
    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()

public:
    // Driver name from the INQUIRY identification text: the 16-character product field at index 8 without
    // blanks and '-', then ".pxn". FALSE when the text is shorter than 24 characters or the name would hold
    // anything outside [A-Za-z0-9_.] (device text must not shape the command line).
    static BOOL GetISISDriverName(const std::string& inquiry, std::string& name);
    // The file name's stem ends in "Pexil3", ignoring case.
    static BOOL IsPexil(const std::string& path);
    // The command line of the scanning application: the quoted path, and for the Pexil application with a
    // driver name "/ISISDriverName:<name>"; the choice is logged. The path is also given as the program
    // itself, so that the line's splitting never decides what runs.
    static std::string BuildCommandLine(const std::string& path, const std::string& inquiry);
    // Starts the application and waits until it ends; FALSE when it cannot be started.
    static BOOL LaunchProgram(const std::string& path, const std::string& inquiry);
    // The daily QA log: window text + "%04d%02d%02d" + ".log", with path separators and control
    // characters of the translated text replaced by '_'.
    static std::string DailyLogName(const std::string& windowText, int year, int month, int day);
    // Appends one QA record; FALSE when the file cannot be opened.
    static BOOL AppendDailyLog(const std::string& file, const std::string& serial, const std::string& mac,
                               const std::string& ssid, const std::string& region, int hour, int minute,
                               int second);
    // Exactly 12 hex digits.
    static BOOL IsMacAddressText(const std::string& text);
    // Makes the network utility connect to this scanner on its own: the utility's first unit subkey (a MAC
    // address) is dropped and one for this MAC address is made with "AutoConnect" = 1. A code that is not a
    // MAC address names no key. Registry failures are not reported.
    static void RegisterWithNetworkUtility(const std::string& mac);
    // One line of "UlvarAdjustLog.log": the service page's 16-byte serial field up to its first NUL, a tab,
    // and the factory scale (Q15, 0x8000 = 100 %) as a deviation in per cent.
    static std::string ScaleLogLine(const BYTE serialField[16], DWORD scale);
};
