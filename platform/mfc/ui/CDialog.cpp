/*
 * Builds dialogs from templates and runs them modally or as modeless windows. A template comes
 * either from InitModalIndirect, which keeps a copy in m_ownTemplate and points m_lpDialogTemplate
 * at it, or from a name given to a constructor or Create, which FindTemplate loads when it is
 * needed. DoModal and CreateIndirect both mark this object with SxhSetWindowToAttach around
 * CreateDialogIndirectParamA, so the new window binds to this object, and clear the mark right
 * after. WM_INITDIALOG reaches OnInitDialog, which fills the controls through UpdateData(FALSE).
 * OnOK reads them back through UpdateData(TRUE) and ends the dialog only when that succeeds.
 */
#include "CDialog.h"

#include "AfxUi.h"
#include "CWinApp.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_lpszTemplateName(NULL), m_nIDHelp(0), m_lpDialogTemplate(NULL), m_pParentWnd(NULL), m_nModalResult(-1)
{
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog()
{
    // An integer id is kept as a resource-name pointer and also serves as the help id.
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = lpszTemplateName;
    // Only an integer name gives a help id; a string name leaves m_nIDHelp at the 0 set by the
    // default constructor.
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = UINT(uintptr_t(lpszTemplateName));
    m_pParentWnd = pParentWnd;
}

CDialog::~CDialog()
{
    // The window is destroyed only while its handle still maps to this object, so a handle bound
    // to another object is left alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void*)
{
    if (!lpDialogTemplate)
        return FALSE;
    // The template is copied, so the caller's template need not outlive this call;
    // m_lpDialogTemplate points into the copy.
    m_ownTemplate = std::make_unique<CDialogTemplate>(lpDialogTemplate);
    m_lpDialogTemplate = m_ownTemplate->m_hTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

BOOL CDialog::InitModalIndirect(const CDialogTemplate& t, CWnd* pParentWnd)
{
    return InitModalIndirect(t.m_hTemplate, pParentWnd);
}

LPCDLGTEMPLATE CDialog::FindTemplate()
{
    // An indirect template takes precedence over a named one.
    if (m_lpDialogTemplate)
        return m_lpDialogTemplate;
    if (!m_lpszTemplateName)
        return NULL;
    // The template is loaded into a fresh object first, so a failed load leaves m_ownTemplate as
    // it was.
    auto t = std::make_unique<CDialogTemplate>();
    if (!t->Load(m_lpszTemplateName))
        return NULL;
    m_ownTemplate = std::move(t);
    return m_ownTemplate->m_hTemplate;
}

HWND CDialog::PreModal()
{
    HWND owner = AfxGetSafeOwner(m_pParentWnd);
    // When the safe owner is the dialog's own window, no owner is used.
    return owner == m_hWnd ? NULL : owner;
}

INT_PTR CDialog::DoModal()
{
    LPCDLGTEMPLATE t = FindTemplate();
    if (!t)
        return -1;
    HWND owner = PreModal();
    // This is -1 during the run, EndDialog sets it while the dialog is up, and the value
    // SxhDoModal returns then replaces it.
    m_nModalResult = -1;
    INT_PTR r = SxhDoModal(
        owner,
        [&](HWND top)
        {
            // The mark makes the window created inside this call bind to this object; clearing it
            // at once keeps later windows from binding here too.
            SxhSetWindowToAttach(this);
            HWND h = ::CreateDialogIndirectParamA(SxhResourceInstance(), t, top, NULL, 0);
            SxhSetWindowToAttach(nullptr);
            return h;
        },
        [&](HWND)
        {
            // Tears the window down after the modal loop, if it still exists.
            if (m_hWnd)
                DestroyWindow();
        });
    m_nModalResult = int(r);
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = UINT(uintptr_t(lpszTemplateName));
    // Clearing the indirect template makes FindTemplate load the named one instead of a template
    // left from InitModalIndirect.
    m_lpDialogTemplate = NULL;
    LPCDLGTEMPLATE t = FindTemplate();
    return t ? CreateIndirect(t, pParentWnd) : FALSE;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void*)
{
    // Fails on a null template, or when this object already has a window.
    if (!lpDialogTemplate || m_hWnd)
        return FALSE;
    // The window and its object meet on the UI thread, where the window lives.
    if (!SxhIsUiThread())
    {
        BOOL made = FALSE;
        SxhRunOnUiThread([&] { made = CreateIndirect(lpDialogTemplate, pParentWnd); });
        return made;
    }
    // The template is copied unless it already is this dialog's own copy.
    if (lpDialogTemplate != m_lpDialogTemplate &&
        (!m_ownTemplate || m_ownTemplate->m_hTemplate != lpDialogTemplate))
        m_ownTemplate = std::make_unique<CDialogTemplate>(lpDialogTemplate);
    m_pParentWnd = pParentWnd;
    // Without a parent, the window gets the safe owner that AfxGetSafeOwner finds.
    HWND parent = pParentWnd ? pParentWnd->m_hWnd : AfxGetSafeOwner(nullptr);
    SxhSetWindowToAttach(this);
    HWND h = ::CreateDialogIndirectParamA(SxhResourceInstance(), m_ownTemplate->m_hTemplate, parent, NULL, 0);
    SxhSetWindowToAttach(nullptr);
    // Success needs the new window to be the one that was bound to this object.
    return h != NULL && m_hWnd == h;
}

void CDialog::EndDialog(int nResult)
{
    // The result is stored on the object before the dialog manager ends the dialog.
    m_nModalResult = nResult;
    ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // The BOOL from OnInitDialog becomes the message's result.
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    // The controls' objects are bound and filled here, before the dialog shows.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open, with the focus on the control that failed.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // A child dialog leaves the dialog keys to the window it sits in.
    if (GetStyle() & WS_CHILD)
        return FALSE;
    // The dialog manager handles Tab, Enter and Esc here; a nonzero result means the message was
    // used.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    // A nonzero lParam makes wParam the handle of the control to focus, rather than a direction.
    if (pWndCtrl)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, WPARAM(pWndCtrl->m_hWnd), TRUE);
}

// wParam 0 moves the focus to the next control.
void CDialog::NextDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, FALSE);
}
// wParam 1 moves the focus to the previous control.
void CDialog::PrevDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, FALSE);
}
void CDialog::SetDefID(UINT nID)
{
    ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0);
}
DWORD CDialog::GetDefID() const
{
    return DWORD(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}
void CDialog::MapDialogRect(LPRECT lpRect) const
{
    ::MapDialogRect(m_hWnd, lpRect);
}

// A live window reports its own template id; before that, the id of the indirect template is used,
// else the help id set from an integer name.
UINT CDialog::GetTemplateId() const
{
    if (m_hWnd)
        return SxhGetDialogTemplateId(m_hWnd);
    if (m_lpDialogTemplate)
        return m_lpDialogTemplate->id;
    return m_nIDHelp;
}
