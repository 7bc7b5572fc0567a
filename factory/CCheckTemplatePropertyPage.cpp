/*
 * Runs a page's check on one worker thread per activation and leaves every control change to the
 * page's window. The worker posts WM_CHECK_STATUS, WM_CHECK_RESULTS and WM_CHECK_FINISHED, and the
 * handlers read the status list and the shared result set on the UI thread. OnSetActive clears
 * this check's results and starts the worker. OnKillActive, Skip, OnDestroy and the destructor
 * join it through WaitWorker, which raises m_bStopping so that a check polling IsStopping returns.
 * The worker serial tags each finish message, so one from an earlier activation is ignored.
 */
#include "CCheckTemplatePropertyPage.h"

#include <algorithm>

#include "CCritSectionLock.h"
#include "CWinThread.h"
#include "ProgramUtil.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// A check that waits still sees a stop this often.
const DWORD kWaitSliceMs = 50;
// Room for one INI value, terminator included; a longer value comes back cut to fit.
const DWORD kIniStringSize = 1024;

} // namespace

BEGIN_MESSAGE_MAP(CCheckTemplatePropertyPage, CPropertyPage)
ON_WM_DESTROY()
ON_MESSAGE(CCheckTemplatePropertyPage::WM_CHECK_FINISHED, &CCheckTemplatePropertyPage::OnWorkerFinished)
ON_MESSAGE(CCheckTemplatePropertyPage::WM_CHECK_STATUS, &CCheckTemplatePropertyPage::OnStatusQueued)
ON_MESSAGE(CCheckTemplatePropertyPage::WM_CHECK_RESULTS, &CCheckTemplatePropertyPage::OnResultsChanged)
ON_BN_CLICKED(IDC_CHECK_SKIP, &CCheckTemplatePropertyPage::OnBnClickedSkip)
ON_BN_CLICKED(IDC_CHECK_RETRY_ALL, &CCheckTemplatePropertyPage::OnBnClickedRetryAll)
ON_BN_CLICKED(IDC_CHECK_RETRY, &CCheckTemplatePropertyPage::OnBnClickedRetry)
END_MESSAGE_MAP()

CCheckTemplatePropertyPage::CCheckTemplatePropertyPage(UINT nIDTemplate, CResultSet* pResults)
    : CPropertyPage(nIDTemplate, 0, kPageSize), m_pResults(pResults), m_StatusQueue(10), m_hWorker(NULL),
      m_bStopping(false), m_bSkip(false), m_nWorkerSerial(0),
      m_ResultPictures{{IDC_RESULT_FIRMWARE, "Firmware Version Check"},
                       {IDC_RESULT_USS, "USS Check"},
                       {IDC_RESULT_SENSOR, "Sensor Check"},
                       {IDC_RESULT_CMOS, "CMOS Check"},
                       {IDC_RESULT_MOTOR, "Motor Check"}}
{
    // The wizard's pages show no Help button.
    m_psp.dwFlags &= ~PSP_HASHELP;
}

CCheckTemplatePropertyPage::~CCheckTemplatePropertyPage()
{
    // A page whose window never got WM_DESTROY must not leave its worker behind either.
    WaitWorker();
}

BOOL CCheckTemplatePropertyPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Both bitmaps are loaded once here and reused by every refresh in OnResultsChanged.
    m_PassBitmap.LoadBitmap(IDB_CHECK_PASS);
    m_FailBitmap.LoadBitmap(IDB_CHECK_FAIL);
    return TRUE;
}

BOOL CCheckTemplatePropertyPage::OnSetActive()
{
    CPropertySheet* sheet = GetSheet();
    if (sheet)
    {
        // Only the last page enables Finish. The other pages enable no wizard button, so moving on
        // goes through AutoAdvance or Skip.
        const BOOL last = sheet->GetPageIndex(this) == sheet->GetPageCount() - 1;
        ::PostMessageA(sheet->m_hWnd, PSM_SETWIZBUTTONS, 0, last ? PSWIZB_FINISH : 0);
    }
    // The earlier run's entries for this check go first, so the list shows only the run about to
    // start.
    ClearCheckResults();
    StartWorker();
    return TRUE;
}

BOOL CCheckTemplatePropertyPage::OnKillActive()
{
    // Leaving returns only once the worker has ended, so the next page's worker never runs beside
    // this one.
    WaitWorker();
    // What the left check still had in the queue belongs to that activation only.
    ++m_nWorkerSerial;
    return TRUE;
}

void CCheckTemplatePropertyPage::OnDestroy()
{
    // The worker posts to m_hWnd, so it is joined before the window goes away.
    WaitWorker();
    CPropertyPage::OnDestroy();
}

UINT CCheckTemplatePropertyPage::WorkerEntry(LPVOID pPage)
{
    // The check's result becomes the thread's exit code.
    return UINT(static_cast<CCheckTemplatePropertyPage*>(pPage)->RunWorker());
}

void CCheckTemplatePropertyPage::StartWorker()
{
    // At most one worker per page: an activation while one runs starts nothing.
    if (m_hWorker)
        return;
    // Raised before the thread exists, so the worker's finish message carries this activation's
    // number.
    ++m_nWorkerSerial;
    // Created suspended, so the handle can be copied and auto-delete set before the thread can run
    // and end.
    CWinThread* thread =
        AfxBeginThread(&CCheckTemplatePropertyPage::WorkerEntry, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    // The page waits on its own copy of the handle, which stays valid after the auto-deleting
    // thread object is gone.
    HANDLE copy = NULL;
    if (thread && !DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &copy, 0, FALSE,
                                   DUPLICATE_SAME_ACCESS))
        copy = NULL;
    if (!thread || !copy)
    {
        // A suspended thread that never resumes never runs; its object goes with it.
        delete thread;
        // Without a worker the check cannot run, so the whole wizard is cancelled.
        if (GetSheet())
            GetSheet()->EndDialog(IDCANCEL);
        return;
    }
    m_hWorker = copy;
    thread->m_bAutoDelete = TRUE;
    thread->ResumeThread();
}

void CCheckTemplatePropertyPage::WaitWorker()
{
    // m_bStopping is both the worker's stop signal and a guard: a call made while a join is under
    // way returns at once.
    if (m_bStopping)
        return;
    m_bStopping = true;
    if (m_hWorker)
    {
        // Every check polls IsStopping, so the wait ends with the command in flight.
        WaitForSingleObject(m_hWorker, INFINITE);
        CloseHandle(m_hWorker);
        m_hWorker = NULL;
    }
    // Cleared after the join, so the next worker does not start already stopped.
    m_bStopping = false;
}

int CCheckTemplatePropertyPage::RunWorker()
{
    int r = DoCheck();
    // Example: Skip is pressed and DoCheck returns -1, so the result becomes -2 and NG is
    // recorded. A -1 without Skip, as when the page is left, is also recorded NG but stays -1.
    if (m_bSkip && r == -1)
    {
        r = -2;
        SetResultNG();
    }
    else if (r == 0)
    {
        // A pass records OK only when the page opts in; otherwise a pass leaves no verdict of its
        // own.
        if (RecordPassResult())
            SetResultOK();
    }
    else
        SetResultNG();
    // Posted, not sent, because the UI thread may at this moment be blocked in WaitWorker joining
    // this very thread.
    PostToPage(WM_CHECK_FINISHED, WPARAM(m_nWorkerSerial), LPARAM(r));
    return r;
}

void CCheckTemplatePropertyPage::PostToPage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Before the window exists or after it is gone, notifications are dropped; the result set
    // still holds the data.
    if (m_hWnd)
        ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// By default the INI section is the check name, the base check passes at once, and it neither
// records a verdict nor advances.
CString CCheckTemplatePropertyPage::GetIniSection() { return GetCheckName(); }
int CCheckTemplatePropertyPage::AutoAdvance() { return 0; }
int CCheckTemplatePropertyPage::RecordPassResult() { return 0; }
int CCheckTemplatePropertyPage::DoCheck() { return 0; }
BOOL CCheckTemplatePropertyPage::IsStopping() { return m_bStopping; }
CString CCheckTemplatePropertyPage::GetCheckName() { return CString(); }

void CCheckTemplatePropertyPage::WaitConfiguredTime()
{
    // Example: a WaitTime of 120 sleeps 50, 50 and then 20 ms, testing for a stop before each
    // slice; a negative value waits nothing.
    const int configured = GetCheckIniInt("WaitTime", 1000);
    DWORD left = DWORD(std::max(configured, 0));
    while (left && !IsStopping())
    {
        const DWORD slice = std::min(left, kWaitSliceMs);
        Sleep(slice);
        left -= slice;
    }
}

void CCheckTemplatePropertyPage::ClearAllResults()
{
    // Every check's results go, not only this page's.
    m_pResults->RemoveAllLocked();
    PostToPage(WM_CHECK_RESULTS, 0, 0);
}

void CCheckTemplatePropertyPage::ClearCheckResults()
{
    // Removes every entry whose name starts with the check name, and so also the items that
    // SetResultItem added.
    m_pResults->RemoveByPrefix(GetCheckName());
    PostToPage(WM_CHECK_RESULTS, 0, 0);
}

void CCheckTemplatePropertyPage::SetResultOK()
{
    m_pResults->AddCheckResult(GetCheckName(), "OK");
    PostToPage(WM_CHECK_RESULTS, 0, 0);
}

void CCheckTemplatePropertyPage::SetResultNG()
{
    m_pResults->AddCheckResult(GetCheckName(), "NG");
    PostToPage(WM_CHECK_RESULTS, 0, 0);
}

void CCheckTemplatePropertyPage::SetResultItem(LPCSTR pszItem, LPCSTR pszValue)
{
    // Items are named check name, dot, item, so that ClearCheckResults removes them together with
    // the check.
    m_pResults->AddCheckResult(GetCheckName() + "." + pszItem, pszValue);
    PostToPage(WM_CHECK_RESULTS, 0, 0);
}

BOOL CCheckTemplatePropertyPage::IsResultNG() { return m_pResults->GetCheckResult(GetCheckName()) == "NG"; }
BOOL CCheckTemplatePropertyPage::AllResultsPassed() { return m_pResults->HasNoNG(); }

void CCheckTemplatePropertyPage::QueueStatusText(LPCSTR pszText)
{
    {
        // The lock covers only the list change. The post is made outside it, so the UI thread can
        // drain the list without waiting.
        CCriticalSectionLock lock(m_StatusLock);
        m_StatusQueue.AddTail(CString(pszText));
    }
    PostToPage(WM_CHECK_STATUS, 0, 0);
}

LRESULT CCheckTemplatePropertyPage::OnWorkerFinished(WPARAM wParam, LPARAM)
{
    CPropertySheet* sheet = GetSheet();
    // A finish from an earlier activation (an older serial), or one that arrives while another
    // page is active, is ignored.
    if (unsigned(wParam) != m_nWorkerSerial || !sheet || sheet->GetActivePage() != this)
        return 0;
    // Joins the already ended worker and frees its handle, so StartWorker can run again on the
    // next activation.
    WaitWorker();
    if (AutoAdvance())
        GoToNextPage();
    return 0;
}

LRESULT CCheckTemplatePropertyPage::OnStatusQueued(WPARAM, LPARAM)
{
    // Drains every queued text in one call, so several posts can share one handler call and only
    // the last text stays visible.
    for (;;)
    {
        CString text;
        {
            CCriticalSectionLock lock(m_StatusLock);
            if (m_StatusQueue.IsEmpty())
                break;
            text = m_StatusQueue.RemoveHead();
        }
        // The text is copied out under the lock and shown after the lock is released, so the
        // control never holds up the worker.
        SetDlgItemText(IDC_CHECK_STATUS, text);
    }
    return 0;
}

LRESULT CCheckTemplatePropertyPage::OnResultsChanged(WPARAM, LPARAM)
{
    SetDlgItemText(IDC_CHECK_RESULTS, m_pResults->JoinLines());
    for (const ResultPicture& picture : m_ResultPictures)
    {
        // A check with no OK, including one not yet run, shows the fail picture.
        const BOOL pass = m_pResults->GetCheckResult(picture.check) == "OK";
        SendDlgItemMessage(picture.id, STM_SETIMAGE, IMAGE_BITMAP,
                           LPARAM(HBITMAP(pass ? m_PassBitmap : m_FailBitmap)));
    }
    return 0;
}

void CCheckTemplatePropertyPage::OnBnClickedSkip()
{
    m_bSkip = true;
    // A check that has ended but whose finish is still queued counts as ended.
    const BOOL running = m_hWorker && WaitForSingleObject(m_hWorker, 0) == WAIT_TIMEOUT;
    // Stops and joins a running check. Because m_bSkip is still set, its RunWorker turns a -1 into
    // -2.
    WaitWorker();
    // A check stopped here leaves moving on to its queued finish message and AutoAdvance; one that
    // had already ended moves on now.
    if (!running)
        GoToNextPage();
    // Reset only after the join, so the worker saw the flag when it sorted its result.
    m_bSkip = false;
}

void CCheckTemplatePropertyPage::OnBnClickedRetryAll()
{
    // Clears every check's results and starts the series again from the first page.
    ClearAllResults();
    if (GetSheet())
        GetSheet()->SetActivePage(0);
}

void CCheckTemplatePropertyPage::OnBnClickedRetry()
{
    if (GetSheet())
        GetSheet()->SetActivePage(GetSheet()->GetActiveIndex());
}

void CCheckTemplatePropertyPage::GoToNextPage()
{
    CPropertySheet* sheet = GetSheet();
    if (!sheet)
        return;
    const int active = sheet->GetActiveIndex();
    // On the last page, or with no active page, nothing happens.
    if (active < 0 || active >= sheet->GetPageCount() - 1)
        return;
    sheet->SetActivePage(active + 1);
}

CString CCheckTemplatePropertyPage::GetCheckIniPath() { return GetProgramIniPath(); }

int CCheckTemplatePropertyPage::GetCheckIniInt(LPCSTR pszKey, int nDefault)
{
    // Both INI readers look in the program INI under GetIniSection(), which by default is the
    // check name.
    return int(GetPrivateProfileIntA(GetIniSection(), pszKey, nDefault, GetCheckIniPath()));
}

CString CCheckTemplatePropertyPage::GetCheckIniString(LPCSTR pszKey, LPCSTR pszDefault)
{
    char buffer[kIniStringSize] = {};
    GetPrivateProfileStringA(GetIniSection(), pszKey, pszDefault, buffer, kIniStringSize, GetCheckIniPath());
    return CString(buffer);
}
