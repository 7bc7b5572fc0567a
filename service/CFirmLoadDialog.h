// Writes a firmware file of S-records into the scanner's flash: boot mode, one image per flash
// block the file touches, erase and write, read-back compare, and optionally the wait for the
// scanner to come back. A loader, a writer and a delay thread do the work; the dialog polls.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "AfxWin.h"
#include "CAddressDataList.h"
#include "CCmdErrorPtr.h"
#include "CMessageQueue.h"
#include "CQozArchiveLong.h"
#include "CQozArchiveString.h"

class CFlashMap;

class CFirmLoadDialog : public CDialog
{
public:
    CFirmLoadDialog();
    ~CFirmLoadDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Neither ends the dialog while the loader runs.
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnBnClickedAutoReset();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    // FALSE when the command failed; the dialog has then been ended.
    BOOL EnterBootMode();

private:
    static UINT LoaderThread(LPVOID pParam);
    static UINT WriterThread(LPVOID pParam);
    static UINT DelayThread(LPVOID pParam);
    int Load();
    int Write();
    // The whole file, before anything reaches the scanner: it holds data, every non-blank line is
    // an S-record, every record decodes and every byte lies inside a block of the map. FALSE
    // after telling the user.
    BOOL ReadAndCheckFile();
    void FailLoading();
    static CWinThread* StartThread(AFX_THREADPROC pfn, LPVOID pParam);
    static void JoinThread(CWinThread*& pThread);

    std::atomic<BOOL> m_bReady;
    CString m_strSection;
    int m_nWritten;
    int m_nCompared;
    int m_nRange;
    std::atomic<int> m_nWriterResult;
    BOOL m_bDrain;
    CWinThread* m_pLoader;
    CWinThread* m_pWriter;
    CWinThread* m_pDelay;
    HANDLE m_hWriterDone;
    CMessageQueue m_WriterQueue;
    CMessageQueue m_UiQueue;
    CString m_strPath;
    CQozArchiveLong m_AutoReset;
    CQozArchiveString m_LastFile;
    CCmdErrorPtr m_Error;
    std::atomic<int> m_nLoaderResult;
    CAddressDataList m_Records;
    int m_nFileBytes;
    CProgressCtrl m_WriteBar;
    CProgressCtrl m_CompareBar;
    CButton m_AutoResetBox;
};
