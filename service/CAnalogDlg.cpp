/*
 * Holds sensor pages in a frame and feeds them from a worker thread. OnInitDialog creates the
 * ultrasonic page at the placeholder, shows it and starts the worker. The worker owns a heap copy
 * of the shared_ptr to Shared, so the events, lock and buffer outlive the frame while it is still
 * inside a command. Every READ_PERIOD_MS, or when hReadNow is set, it reads a page, stores it
 * under the lock and posts WM_SENSOR_PAGE; WindowProc then passes the stored bytes to the current
 * page under that same lock. OnDestroy clears hFrame, sets hStop and waits up to STOP_WAIT_MS.
 */
#include "CAnalogDlg.h"

#include <memory>

#include "CAnalogUSSExDlg.h"
#include "CCmdError.h"
#include "CCritSection.h"
#include "CCritSectionLock.h"
#include "CMsgBuffer.h"
#include "CScannerZelto.h"
#include "CWinThread.h"
#include "SharedStateWorker.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "Windows.h"
#include "resource.h"

struct CAnalogDlg::Shared
{
    // Both events are auto-reset and start unsignalled; if creation fails the handle is NULL, and
    // StartWorker then refuses to start.
    Shared() : hStop(CreateEventA(NULL, FALSE, FALSE, NULL)), hReadNow(CreateEventA(NULL, FALSE, FALSE, NULL))
    {
    }
    ~Shared()
    {
        if (hStop)
            CloseHandle(hStop);
        if (hReadNow)
            CloseHandle(hReadNow);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    CCritSection lock;
    CMsgBuffer data;    // the last page read, under lock
    HWND hFrame = NULL; // under lock; NULL once the frame goes
    HANDLE hStop;
    HANDLE hReadNow; // nothing sets it here: a read on demand
};

BEGIN_MESSAGE_MAP(CAnalogDlg, CDialog)
ON_CBN_SELENDOK(IDC_ANALOG_PAGES, &CAnalogDlg::OnCbnSelendokPages)
ON_BN_CLICKED(IDC_ANALOG_CLOSE, &CAnalogDlg::OnBnClickedClose)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CAnalogDlg::CAnalogDlg() : m_pCurrentPage(NULL), m_pShared(std::make_shared<Shared>()), m_hThread(NULL) {}

CAnalogDlg::~CAnalogDlg()
{
    // The pages are destroyed explicitly at this point, before the frame's other members.
    m_Pages.clear();
    if (m_hThread)
        CloseHandle(m_hThread);
}

CDialog* CAnalogDlg::GetPage(int index) const
{
    // Any index outside the list gives NULL, including -1 from a combo box with no selection.
    return index >= 0 && index < GetPageCount() ? m_Pages[size_t(index)].get() : NULL;
}

void CAnalogDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ANALOG_PAGES, m_PageCombo);
    DDX_Control(pDX, IDC_ANALOG_PLACE, m_Place);
}

BOOL CAnalogDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    AddPage(std::make_unique<CAnalogUSSExDlg>(), LocGetString("USS"), IDD_ANALOG_USS_EX);
    m_PageCombo.SetCurSel(0);
    ShowPage(0);
    if (!StartWorker())
        return -1;
    return TRUE;
}

BOOL CAnalogDlg::AddPage(std::unique_ptr<CDialog> page, LPCSTR name, UINT nIDTemplate)
{
    CDialogTemplate dlgTemplate;
    // If the template cannot be prepared or the page cannot be created, the page is discarded and
    // the combo box gains no entry.
    if (!LocPrepareTemplate(dlgTemplate, nIDTemplate) || !page->CreateIndirect(dlgTemplate.m_hTemplate, this))
        return FALSE;
    m_PageCombo.AddString(name);
    CRect place;
    m_Place.GetWindowRect(&place);
    ScreenToClient(&place);
    // Moves the page to the placeholder's top-left corner in client coordinates and keeps the
    // page's own template size.
    page->SetWindowPos(NULL, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_Pages.push_back(std::move(page));
    return TRUE;
}

void CAnalogDlg::ShowPage(int index)
{
    CDialog* page = GetPage(index);
    // Selecting the page already shown does nothing.
    if (!page || page == m_pCurrentPage)
        return;
    if (m_pCurrentPage)
    {
        // The hidden page is also disabled, so it takes no input.
        m_pCurrentPage->EnableWindow(FALSE);
        m_pCurrentPage->ShowWindow(SW_HIDE);
    }
    m_pCurrentPage = page;
    page->EnableWindow(TRUE);
    page->ShowWindow(SW_SHOW);
}

void CAnalogDlg::OnCbnSelendokPages()
{
    ShowPage(m_PageCombo.GetCurSel());
}

void CAnalogDlg::OnBnClickedClose()
{
    OnOK();
}

BOOL CAnalogDlg::StartWorker()
{
    if (!m_pShared->hStop || !m_pShared->hReadNow)
        return FALSE;
    {
        CCritSectionLock lock(m_pShared->lock);
        // hFrame is set under the lock before the worker exists, so the worker's first check
        // always sees it.
        m_pShared->hFrame = m_hWnd;
    }
    return StartSharedStateWorker(&CAnalogDlg::SensorThread, m_pShared, &m_hThread);
}

UINT CAnalogDlg::SensorThread(LPVOID shared)
{
    // Takes ownership of the heap-allocated shared_ptr; deleting it at return drops the worker's
    // reference to Shared.
    const std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared>*>(shared));
    Shared& s = **held;
    const HANDLE events[2] = {s.hStop, s.hReadNow};
    // Only hStop (index 0) ends the loop; a timeout or hReadNow both lead to one read.
    while (WaitForMultipleObjects(2, events, FALSE, READ_PERIOD_MS) != WAIT_OBJECT_0)
    {
        CByteArray page;
        try
        {
            GetScanner()->ReadUssData(page);
        }
        catch (CCmdError* e)
        {
            // The view keeps its last values.
            delete e;
            // Goes back to the wait, so the next attempt comes one period later.
            continue;
        }
        CCritSectionLock lock(s.lock);
        // hFrame is checked under the lock after the read, so a frame destroyed during a long read
        // is never posted to.
        if (!s.hFrame)
            break;
        // Copy replaces the buffer, so only the newest page is kept, and posts that arrive
        // together all deliver that same page.
        s.data.Copy(page);
        ::PostMessage(s.hFrame, WM_SENSOR_PAGE, 0, 0);
    }
    return 0;
}

LRESULT CAnalogDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SENSOR_PAGE)
    {
        if (m_pCurrentPage)
        {
            // The lock is held through SendMessage, so the worker cannot replace the buffer while
            // the page reads the pointer; the pointer is valid only during the call.
            CCritSectionLock lock(m_pShared->lock);
            m_pCurrentPage->SendMessage(WM_SENSOR_PAGE, WPARAM(m_pShared->data.GetSize()),
                                        LPARAM(m_pShared->data.GetData()));
        }
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CAnalogDlg::OnDestroy()
{
    CDialog::OnDestroy();
    {
        CCritSectionLock lock(m_pShared->lock);
        // hFrame is cleared before hStop is set, so the worker stops at its next check even if it
        // is inside a command.
        m_pShared->hFrame = NULL;
    }
    SetEvent(m_pShared->hStop);
    // A timeout only logs a line; the thread handle is closed in the destructor.
    if (m_hThread && WaitForSingleObject(m_hThread, STOP_WAIT_MS) == WAIT_TIMEOUT)
        LogPrintf("CAnalogDlg : the sensor thread is still in a command; it ends when the command does\n");
}
