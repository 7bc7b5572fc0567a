// The wireless module's test and provisioning: its firmware version, its two LEDs and its radio
// power for every user; for the admin the parameter blocks and the command files that write the
// device and station parameters. The factory sequence also uses an unshown object to write them.
#pragma once

#include <vector>

#include "AfxUi.h"
#include "CBitmap.h"
#include "CDialog.h"
#include "CListCtrl.h"
#include "CStatic.h"

class CCmdError;
class CNetworkParameters;

class CNetworkParamDlg : public CDialog
{
public:
    CNetworkParamDlg();
    ~CNetworkParamDlg() override;

    // Every "send_net*.usb" beside the program, in name order, with SubstituteTemplate as the
    // line filter. Throws a CCmdError when there is none or a file is refused.
    void RunCommandFiles();
    // Replaces a data line that names a template of the flags that are set; always TRUE.
    BOOL SubstituteTemplate(CString& line);
    static int SubstituteTemplateFilter(CString& line, void* context);

    // Hex forms of the command files: "%02X " per byte, "00 " for each byte not filled.
    static CString FormatTextAsHex(const CString& text, int count);
    static CString FormatBytesAsHex(const BYTE* bytes, int count);
    static CString FormatHexTextSpaced(const CString& hexText, int count);
    // Two hexadecimal digits a byte; -1 when the text holds anything else.
    static int ParseHexBytes(const CString& text, BYTE* out, int maxCount);

    CString m_strRegion;
    CString m_strApSsid;
    CString m_strApSecurityKey;
    CString m_strStSsid;
    CString m_strStSecurityKey;
    CString m_strSerialNumber;
    CString m_strMacAddress;
    BYTE m_byStNetworkAuth;
    BYTE m_byStWpaEncrypt;
    BYTE m_bDeviceParams;
    BYTE m_bStParams;

    // The LED blink mode and tick, shared by every opening of the dialog.
    static int s_nLedMode;
    static int s_nLedTick;

protected:
    BOOL OnInitDialog() override;
    void CheckVersion();
    void ReadParameters();
    void AddRows(CNetworkParameters& block);
    void OnLedTimer();
    void OnPowerTimer();
    void ShowPicture(int id, BOOL show);
    void ShowError(CCmdError* e);
    void ShowMessage(LPCSTR english);
    // The device "Save" without its own message for a failed run of the files.
    void SaveDevice();
    void RemoveNotepadFiles();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnBnClickedSaveDevice();
    afx_msg void OnBnClickedSaveSt();
    afx_msg void OnBnClickedInit();
    afx_msg void OnBnClickedNotepad();
    afx_msg void OnBnClickedLed();
    afx_msg void OnBnClickedCancel();
    afx_msg void OnNMDblclkParamList(NMHDR* pNMHDR, LRESULT* pResult);

    BYTE m_bySeenOn;
    BYTE m_bySeenOff;
    int m_nPowerState;
    CListCtrl m_ParamList;
    CStatic m_Led1Picture;
    CStatic m_Led2Picture;
    CBitmap m_LedBitmaps[4];
    CBitmap m_DoneBitmap;
    // The text files of "Notepad"; removed when the dialog closes.
    std::vector<CString> m_NotepadFiles;

    DECLARE_MESSAGE_MAP()
};
