// A block of scanner memory from a typed start address, shown as a hexadecimal listing in a
// fixed-pitch font; "&Save" writes an address range into a file.
#pragma once

#include "AfxUi.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CFont.h"
#include "CQozArchiveLong.h"
#include "CQozArchiveString.h"
#include "CRect.h"

class CMsgBuffer;

class CDumpDialog : public CDialog
{
public:
    CDumpDialog();
    ~CDumpDialog() override;

    // The listing of a block: sixteen bytes a line, a "-" after the eighth.
    static CString FormatListing(const BYTE* bytes, int size);
    // Hex digits with an optional leading "0x" and one trailing "h"; FALSE for anything else.
    static BOOL ParseAddress(CString text, DWORD* value);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void Load();

    afx_msg void OnBnClickedLoad();
    afx_msg void OnBnClickedClose();
    afx_msg void OnBnClickedSave();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

    CFont m_Font;
    CQozArchiveLong m_DumpSize;
    CQozArchiveString m_StartAddress;
    CEdit m_View;
    CRect m_rcClient;

    DECLARE_MESSAGE_MAP()
};
