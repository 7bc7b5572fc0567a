// The engineers' bench for the link to the scanner and a few stored values: restarts and reopens,
// single commands, timed memory reads, the power lamp, the double-feed detector block, the serial
// number, the factory scale rate and the board's serial EEPROM.
#pragma once

#include "AfxUi.h"
#include "CArrayT.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CSpinButtonCtrl.h"

class CCmdError;

class CTestDlg : public CDialog
{
public:
    CTestDlg();
    ~CTestDlg() override;

    // The serial EEPROM: 128 words behind the line bits of one scanner register.
    static const DWORD kEepromRegister = 0xFFF0B004;
    static const int kEepromSize = 256;
    // count bytes from byte offset start; nothing when the range leaves the EEPROM.
    static void ReadEeprom(BYTE* buffer, int start, int count);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBnClickedClose();
    afx_msg void OnBnClickedReselectTest();
    afx_msg void OnBnClickedReselect4Sec();
    afx_msg void OnBnClickedBoot4Sec();
    afx_msg void OnBnClickedReselectWait();
    afx_msg void OnBnClickedBootWait();
    afx_msg void OnBnClickedUnload();
    afx_msg void OnBnClickedResetProbe();
    afx_msg void OnBnClickedTestUnitReady();
    afx_msg void OnBnClickedInquiry();
    afx_msg void OnBnClickedReadBuffer();
    afx_msg void OnBnClickedTempDescriptorId();
    afx_msg void OnBnClickedBlinkPowerLed();
    afx_msg void OnBnClickedRegistData();
    afx_msg void OnBnClickedDfdWave();
    afx_msg void OnBnClickedSerialGet();
    afx_msg void OnBnClickedSerialSet();
    afx_msg void OnBnClickedScaleSet();
    afx_msg void OnBnClickedScaleAdjust();
    afx_msg void OnBnClickedReadEeprom();
    afx_msg void OnBnClickedSaveEeprom();
    afx_msg void OnBnClickedEraseEeprom();
    DECLARE_MESSAGE_MAP()

    CSpinButtonCtrl m_CountSpin;
    CSpinButtonCtrl m_SizeSpin;
    CEdit m_CountEdit;
    CEdit m_SizeEdit;
    CEdit m_SerialEdit;
    CByteArray m_Eeprom;

private:
    // Any thread: the message box is owned by this dialog.
    void ShowError(CCmdError* e);
    void ReadSerialNumber();
    void ShowFactoryScale(BOOL withHex);
    // Restart or boot entry, close, then the pause (a fixed time or the user's answer) and a reopen.
    void RestartAndReopen(BOOL boot, LPCSTR prompt);
    static int ReselectTestJob(LPVOID pArg);
    void ReselectTest();
    // Fills the image from the EEPROM on a wait dialog; FALSE when a command failed (already told).
    BOOL ReadEepromImage();
    static int ReadEepromJob(LPVOID pArg);
};
