#include "CWaitDialog.h"

#include <memory>

#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "LocDialog.h"
#include "resource.h"

namespace
{
const UINT_PTR kPollTimer = 100;
const UINT_PTR kBlinkTimer = 101;
// Shared by every wait dialog; only UI threads touch it.
int g_nBlinkTick = 0;
} // namespace

BEGIN_MESSAGE_MAP(CWaitDialog, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CWaitDialog::CWaitDialog()
    : CDialog(IDD_WAIT_DIALOG), m_nResult(-1), m_hWorker(NULL), m_bBlink(FALSE),
      m_hShown(::CreateEventA(NULL, TRUE, FALSE, NULL))
{
}

CWaitDialog::~CWaitDialog()
{
    if (m_hWorker)
        ::CloseHandle(m_hWorker);
    if (m_hShown)
        ::CloseHandle(m_hShown);
}

void CWaitDialog::SetText(LPCSTR lpszText, BOOL bBlink)
{
    m_strText = lpszText;
    m_bBlink = bBlink;
}

int CWaitDialog::Run(WAIT_JOB_PROC pfnJob, LPVOID pArg)
{
    m_nResult = -1;
    ::ResetEvent(m_hShown);
    // The job record lives here: Run does not return before the worker has ended.
    Job job{this, pfnJob, pArg};
    CWinThread* pThread = AfxBeginThread(&CWaitDialog::RunJob, &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!pThread)
        return -1;
    HANDLE hWorker = NULL;
    if (!::DuplicateHandle(::GetCurrentProcess(), pThread->m_hThread, ::GetCurrentProcess(), &hWorker, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
    {
        // Never resumed: the thread object is ours to delete.
        delete pThread;
        return -1;
    }
    m_hWorker = hWorker;
    pThread->m_bAutoDelete = TRUE;
    pThread->ResumeThread();

    CDialogTemplate dlgTemplate;
    if (LocPrepareTemplate(dlgTemplate, IDD_WAIT_DIALOG))
        InitModalIndirect(dlgTemplate);
    DoModal();
    ::SetEvent(m_hShown);
    // The dialog can end before its worker (a failed build, a forced end); the job record must
    // outlive the worker all the same.
    if (m_hWorker)
    {
        ::WaitForSingleObject(m_hWorker, INFINITE);
        ::CloseHandle(m_hWorker);
        m_hWorker = NULL;
    }
    return m_nResult;
}

UINT CWaitDialog::RunJob(LPVOID pParam)
{
    const Job& job = *static_cast<const Job*>(pParam);
    CWaitDialog* pDlg = job.pDialog;
    pDlg->m_nResult = -1;
    try
    {
        pDlg->m_nResult = job.pfnJob(job.pArg);
    }
    catch (CCmdError* e)
    {
        ::WaitForSingleObject(pDlg->m_hShown, INFINITE);
        ShowCmdError(pDlg, e);
        pDlg->m_nResult = -1;
    }
    return 0;
}

void CWaitDialog::DoDataExchange(CDataExchange* pDX) { (void)pDX; }

BOOL CWaitDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTimer(kPollTimer, 100, NULL);
    if (m_bBlink)
        SetTimer(kBlinkTimer, 250, NULL);
    LocalizeDialog(this);
    // The caller's text is already translated.
    SetDlgItemText(IDC_WAIT_TEXT, m_strText);
    ::SetEvent(m_hShown);
    return TRUE;
}

void CWaitDialog::OnOK() {}

void CWaitDialog::OnCancel() {}

void CWaitDialog::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kPollTimer)
    {
        if (m_hWorker && ::WaitForSingleObject(m_hWorker, 0) == WAIT_OBJECT_0)
        {
            ::CloseHandle(m_hWorker);
            m_hWorker = NULL;
            EndDialog(0);
        }
    }
    else if (nIDEvent == kBlinkTimer)
    {
        ++g_nBlinkTick;
        SetDlgItemText(IDC_WAIT_TEXT, g_nBlinkTick % 4 == 0 ? CString() : m_strText);
    }
    CDialog::OnTimer(nIDEvent);
}
