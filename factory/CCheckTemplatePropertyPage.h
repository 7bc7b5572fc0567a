// The base of every page of the check wizard: runs the page's check on a worker thread while the
// page is shown, writes its verdict into the shared result set, and shows the status texts and
// results that the worker posts. Only the active page has a worker; leaving, skipping, retrying and
// destroying the page all join it, so no worker outlives its page.
#pragma once

#include <atomic>

#include "AfxUi.h"
#include "CBitmap.h"
#include "CCriticalSection.h"
#include "CListT.h"
#include "CPropertyPage.h"
#include "CPropertySheet.h"
#include "CResultSet.h"

class CCheckTemplatePropertyPage : public CPropertyPage
{
public:
    enum
    {
        WM_CHECK_FINISHED = WM_APP + 3, // lParam: the check's result
        WM_CHECK_STATUS = WM_APP + 4,
        WM_CHECK_RESULTS = WM_APP + 5,
        RESULT_PICTURES = 5
    };
    // The size of a version 3 property sheet page.
    static const DWORD kPageSize = 52;

    CCheckTemplatePropertyPage(UINT nIDTemplate, CResultSet* pResults);
    ~CCheckTemplatePropertyPage() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    virtual void StartWorker();
    virtual void WaitWorker();
    virtual CString GetIniSection();
    // 1: the wizard moves on to the next page when the check ends.
    virtual int AutoAdvance();
    // 1: a check that returns 0 records "OK".
    virtual int RecordPassResult();
    virtual int RunWorker();
    // The check itself, on the worker: 0 passed, -1 stopped, another value failed.
    virtual int DoCheck();
    virtual BOOL IsStopping();
    virtual void WaitConfiguredTime();
    virtual void ClearAllResults();
    virtual void ClearCheckResults();
    virtual void SetResultOK();
    virtual void SetResultNG();
    virtual void SetResultItem(LPCSTR pszItem, LPCSTR pszValue);
    virtual BOOL IsResultNG();
    virtual BOOL AllResultsPassed();
    virtual CString GetCheckName();

    // From any thread: the text becomes the page's status line.
    void QueueStatusText(LPCSTR pszText);
    void GoToNextPage();

    // The program INI, section GetIniSection().
    static CString GetCheckIniPath();
    int GetCheckIniInt(LPCSTR pszKey, int nDefault);
    CString GetCheckIniString(LPCSTR pszKey, LPCSTR pszDefault);

protected:
    struct ResultPicture
    {
        int id;
        LPCSTR check;
    };

    afx_msg void OnDestroy();
    afx_msg LRESULT OnWorkerFinished(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStatusQueued(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnResultsChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBnClickedSkip();
    afx_msg void OnBnClickedRetryAll();
    afx_msg void OnBnClickedRetry();

    CResultSet* m_pResults;
    CStringList m_StatusQueue;
    CCriticalSection m_StatusLock;
    CBitmap m_PassBitmap;
    CBitmap m_FailBitmap;
    HANDLE m_hWorker;
    std::atomic<bool> m_bStopping;
    std::atomic<bool> m_bSkip;
    // Each started worker has its own number, so that a finish message of one that an earlier
    // activation left behind cannot end or move on from a later one.
    unsigned m_nWorkerSerial;
    // The picture of each check; a page with its own picture ids sets them in its constructor.
    ResultPicture m_ResultPictures[RESULT_PICTURES];

private:
    static UINT WorkerEntry(LPVOID pPage);
    void PostToPage(UINT message, WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
