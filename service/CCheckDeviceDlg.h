// What the connected scanner reports about its parts, and the writing of its serial number and
// wireless identity; the imprinter buttons are carried though no caller shows them.
#pragma once

#include "AfxWin.h"
#include "CComboBox.h"
#include "CEdit.h"
#include "CListCtrl.h"
#include "CListT.h"

class CCmdError;

class CCheckDeviceDlg : public CDialog
{
public:
    CCheckDeviceDlg();
    ~CCheckDeviceDlg() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnBnClickedImprinterCheck();
    afx_msg void OnBnClickedImprinterFlush();
    afx_msg void OnBnClickedClose();
    afx_msg void OnBnClickedCartridge();
    afx_msg void OnBnClickedSetSerial();
    afx_msg void OnBnClickedSetWireless();

    void FillDeviceList();
    void ShowSerialNumber();
    void ShowWirelessIdentity();
    void WriteSerialNumber();
    // One half of the network memory with the device parameter block; throws on refusal.
    void WriteWirelessIdentity(BOOL upper);
    void ShowError(CCmdError* e);

    CStringList m_Names{10};
    CStringList m_Versions{10};
    CListCtrl m_List;
    CEdit m_SerialEdit;
    CComboBox m_CountryCombo;

    DECLARE_MESSAGE_MAP()
};
