/*
 * Maps native window handles to CWnd objects and routes window messages into MFC-style message
 * maps. Each handle has at most one permanent object, registered by Attach. FromHandle can also
 * make a temporary object, chosen by window class and freed when the window is destroyed. Creation
 * goes through a thread-local pointer that the create hook attaches to the new window, and
 * SubclassWindow points the window at AfxWndProc, which calls WindowProc, then OnWndMsg, then the
 * map entries, falling back to the previous procedure. AfxWndProc also keeps a per-thread stack of
 * current messages for Default, and turns exceptions into message boxes or an abort.
 */
#include "CWnd.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "CButton.h"
#include "CComboBoxEx.h"
#include "CDC.h"
#include "CDataExchange.h"
#include "CEdit.h"
#include "CException.h"
#include "CFont.h"
#include "CListBox.h"
#include "CListCtrl.h"
#include "CMenu.h"
#include "CProgressCtrl.h"
#include "CScrollBar.h"
#include "CSliderCtrl.h"
#include "CSpinButtonCtrl.h"
#include "CStatic.h"
#include "CUserException.h"
#include "CWinApp.h"

namespace
{
// Guards both maps; it is recursive, so code running under the lock on this thread may take it
// again.
std::recursive_mutex g_mapMutex;
// Objects registered by Attach, by handle; this map does not own them.
std::unordered_map<HWND, CWnd*> g_permanent;
// Clears the handle before delete so that ~CWnd sees no window and neither destroys nor detaches
// anything.
struct TempDeleter
{
    void operator()(CWnd* w) const
    {
        w->m_hWnd = NULL; // never destroys the window it stood for
        delete w;
    }
};
// Objects made by FromHandle for handles with no permanent object; the map owns them until their
// window is destroyed.
std::unordered_map<HWND, std::unique_ptr<CWnd, TempDeleter>> g_temporary;

// The object the next window created on this thread is attached to; it is set just around a create
// call and cleared by the hook on first use.
thread_local CWnd* t_toAttach = nullptr;
// Stack of the messages being handled on this thread, innermost last, so nested SendMessage calls
// each keep their own current message.
thread_local std::vector<MSG> t_messages;

// Picks the wrapper class from the window class name, so a temporary for a button can be used as a
// CButton; any other class gets a plain CWnd.
CWnd* NewTemporary(HWND h)
{
    char cls[64] = "";
    ::GetClassNameA(h, cls, sizeof cls);
    std::string c = cls;
    if (c == SXH_CLASS_BUTTON)
        return new CButton;
    if (c == SXH_CLASS_EDIT)
        return new CEdit;
    if (c == SXH_CLASS_STATIC)
        return new CStatic;
    if (c == SXH_CLASS_COMBOBOX)
        return new CComboBox;
    if (c == SXH_CLASS_COMBOBOXEX)
        return new CComboBoxEx;
    if (c == SXH_CLASS_LISTBOX)
        return new CListBox;
    if (c == SXH_CLASS_SCROLLBAR)
        return new CScrollBar;
    if (c == SXH_CLASS_PROGRESS)
        return new CProgressCtrl;
    if (c == SXH_CLASS_TRACKBAR)
        return new CSliderCtrl;
    if (c == SXH_CLASS_UPDOWN)
        return new CSpinButtonCtrl;
    if (c == SXH_CLASS_LISTVIEW)
        return new CListCtrl;
    return new CWnd;
}

// Run by the destroy hook: it takes the handle out of both maps under the lock, but calls
// PostNcDestroy and deletes the temporary only after unlocking, so both may call back into the
// maps.
void OnDestroyed(HWND h)
{
    CWnd* perm = nullptr;
    std::unique_ptr<CWnd, TempDeleter> temp;
    {
        std::lock_guard<std::recursive_mutex> l(g_mapMutex);
        auto p = g_permanent.find(h);
        if (p != g_permanent.end())
        {
            perm = p->second;
            g_permanent.erase(p);
        }
        auto t = g_temporary.find(h);
        if (t != g_temporary.end())
        {
            temp = std::move(t->second);
            g_temporary.erase(t);
        }
    }
    if (perm)
    {
        // The handle is cleared first so an object deleted in PostNcDestroy does not destroy or
        // detach the window again.
        perm->m_hWnd = NULL;
        perm->PostNcDestroy();
    }
}

// Walks from the target window up through WS_CHILD parents, offering the message to each permanent
// object's PreTranslateMessage, innermost first, and stops at the first TRUE. top ends as the
// first window without WS_CHILD.
BOOL PreTranslateChain(MSG* pMsg)
{
    HWND top = NULL;
    for (HWND h = pMsg->hwnd; h; h = (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : NULL)
    {
        top = h;
        CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(pMsg))
            return TRUE;
    }
    // A dialog without an object of its own (a message box) still takes its keys.
    if (top && !CWnd::FromHandlePermanent(top))
    {
        char cls[16] = "";
        ::GetClassNameA(top, cls, sizeof cls);
        if (std::string(cls) == SXH_CLASS_DIALOG)
            return ::IsDialogMessageA(top, pMsg);
    }
    return FALSE;
}
} // namespace

// call_once installs the three hooks once per process, whichever thread or constructor gets here
// first.
void SxhInstallMfcHooks()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       SxhSetCreateWindowHook(
                           [](HWND h)
                           {
                               // Only the first window created after SxhSetWindowToAttach gets the
                               // object. Clearing the pointer before SubclassWindow keeps windows
                               // created during SubclassWindow from being attached to it.
                               CWnd* w = t_toAttach;
                               if (!w)
                                   return;
                               t_toAttach = nullptr;
                               w->SubclassWindow(h);
                           });
                       SxhSetDestroyWindowHook(&OnDestroyed);
                       SxhSetPreTranslateHook(&PreTranslateChain);
                   });
}

void SxhSetWindowToAttach(CWnd* pWnd)
{
    // Makes sure the hooks exist before the pointer is relied on.
    SxhInstallMfcHooks();
    t_toAttach = pWnd;
}

HINSTANCE SxhResourceInstance()
{
    HINSTANCE h = AfxGetResourceHandle();
    return h ? h : reinterpret_cast<HINSTANCE>(1);
}

CScrollBar* SxhScrollBarOf(LPARAM lParam)
{
    // Not a cast of the object: trackbars and up-down controls come here too.
    return reinterpret_cast<CScrollBar*>(CWnd::FromHandle(HWND(lParam)));
}

CWnd* SxhWndOf(WPARAM wParam)
{
    return CWnd::FromHandle(HWND(wParam));
}

CDC* SxhDCOf(WPARAM wParam)
{
    return CDC::FromHandle(HDC(wParam));
}

// ---- The object and its handle ----
CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(nullptr)
{
    // Each construction makes sure the hooks are installed, so attach, destroy and pre-translate
    // handling work from the first object on.
    SxhInstallMfcHooks();
}

CWnd::~CWnd()
{
    // Only the object registered as permanent destroys the window; an object whose handle is
    // registered to another object just lets go of it.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    if (m_hWnd)
        Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return NULL;
    std::lock_guard<std::recursive_mutex> l(g_mapMutex);
    auto it = g_permanent.find(hWnd);
    return it == g_permanent.end() ? NULL : it->second;
}

// Returns NULL for a handle that is not a live window. A permanent object wins; otherwise one
// temporary per handle is made on the first request and returned on each later one until the
// window is destroyed.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd || !::IsWindow(hWnd))
        return NULL;
    std::lock_guard<std::recursive_mutex> l(g_mapMutex);
    auto p = g_permanent.find(hWnd);
    if (p != g_permanent.end())
        return p->second;
    // operator[] adds an empty slot that is filled right below, so every caller gets the same
    // temporary.
    auto& t = g_temporary[hWnd];
    if (!t)
    {
        t.reset(NewTemporary(hWnd));
        t->m_hWnd = hWnd;
    }
    return t.get();
}

// Fails when the handle is NULL, when this object already has a window, or when another object
// holds the handle permanently. A temporary for the same handle stays in its map, but FromHandle
// now finds the permanent object first.
BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd)
        return FALSE;
    std::lock_guard<std::recursive_mutex> l(g_mapMutex);
    if (g_permanent.count(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    g_permanent[hWnd] = this;
    return TRUE;
}

// Removes the map entry only when it points at this object, so detaching a stale object cannot
// unregister another one.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h)
    {
        std::lock_guard<std::recursive_mutex> l(g_mapMutex);
        auto it = g_permanent.find(h);
        if (it != g_permanent.end() && it->second == this)
            g_permanent.erase(it);
    }
    m_hWnd = NULL;
    return h;
}

// Attach comes first so AfxWndProc can find the object for the next message. If the window already
// used AfxWndProc, m_pfnSuper is kept as it was, so DefWindowProc never calls AfxWndProc back.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND h = pParent ? ::GetDlgItem(pParent->m_hWnd, int(nID)) : NULL;
    return h ? SubclassWindow(h) : FALSE;
}

// Puts back the saved procedure, then detaches; the window itself stays alive.
HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return NULL;
    if (m_pfnSuper)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* param)
{
    // Windows are created on the UI thread only; from any other thread the same call goes to
    // SxhRunOnUiThread, and its result is read back through made.
    if (!SxhIsUiThread())
    {
        BOOL made = FALSE;
        SxhRunOnUiThread([&] { made = Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, param); });
        return made;
    }
    // Arms the create hook so this object is attached to the new window, and disarms it afterwards
    // so a failed create does not leave it armed.
    SxhSetWindowToAttach(this);
    // WS_CHILD is always added, so Create makes child windows only; nID goes in the menu slot as
    // the control id.
    HWND h = ::CreateWindowExA(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top,
                               pParentWnd ? pParentWnd->m_hWnd : NULL,
                               reinterpret_cast<HMENU>(uintptr_t(nID)), SxhResourceInstance(), NULL);
    SxhSetWindowToAttach(nullptr);
    // Children take the parent's font, so new controls match the dialog they are placed on.
    if (h && pParentWnd)
        if (HFONT f = HFONT(::SendMessageA(pParentWnd->m_hWnd, WM_GETFONT, 0, 0)))
            ::SendMessageA(h, WM_SETFONT, WPARAM(f), FALSE);
    // Success also needs the hook to have attached this object; if the handle went to another
    // object, the result is FALSE even though the window exists.
    return h != NULL && m_hWnd == h;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    HWND h = m_hWnd;
    // Destruction may already have run OnDestroyed, which clears m_hWnd, so Detach runs only if it
    // did not and the window is really gone.
    BOOL r = ::DestroyWindow(h);
    if (m_hWnd == h && !::IsWindow(h))
        Detach();
    return r;
}

// ---- Message routing ----
LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window with no permanent object gets the system's default handling.
    CWnd* w = FromHandlePermanent(hWnd);
    if (!w)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    // Pushed before dispatch and popped by Pop's destructor on every exit, so GetCurrentMessage
    // and Default see the message being handled even when a handler throws.
    t_messages.push_back(MSG{hWnd, message, wParam, lParam, 0, {0, 0}});
    struct Pop
    {
        ~Pop() { t_messages.pop_back(); }
    } pop;
    try
    {
        return w->WindowProc(message, wParam, lParam);
    }
    catch (CUserException* e)
    {
        // The silent end of a command: whoever threw it has told the user already.
        e->Delete();
    }
    catch (CException* e)
    {
        char text[512] = "";
        // Falls back to a generic line when GetErrorMessage gives no text.
        if (!e->GetErrorMessage(text, sizeof text))
            snprintf(text, sizeof text, "An unexpected error occurred.");
        e->Delete();
        ::MessageBoxA(hWnd, text, AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
    }
    catch (...)
    {
        // Nothing may leave a message handler: Qt's loop cannot carry it on.
        fprintf(stderr, "window layer: an exception left the handler of message 0x%04X of a %s\n", message,
                typeid(*w).name());
        fflush(stderr);
        std::abort();
    }
    // Reached only after a caught CUserException or CException; the message then counts as
    // handled, with result 0.
    return 0;
}

const MSG* CWnd::GetCurrentMessage()
{
    return t_messages.empty() ? nullptr : &t_messages.back();
}

LRESULT CWnd::Default()
{
    const MSG* m = GetCurrentMessage();
    // Forwards only the message this window is handling; outside a handler, or for another
    // window's message, it returns 0.
    if (!m || m->hwnd != m_hWnd)
        return 0;
    // A copy, because the call below may push more messages and move the vector's storage.
    MSG copy = *m;
    return DefWindowProc(copy.message, copy.wParam, copy.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window goes on to its previous procedure, any other window to the system
    // default.
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (!OnWndMsg(message, wParam, lParam, &r))
        r = DefWindowProc(message, wParam, lParam);
    return r;
}

const AFX_MSGMAP_ENTRY* CWnd::FindEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    // Searches this class's map first, then each base map in turn, so a derived handler hides the
    // base one and the first match wins. Each entry list ends at an entry with a null pfn.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
        {
            if (e->nMessage != nMessage)
                continue;
            // Commands and notifications also match on the code and on an id range from nID to
            // nLastID; for other messages the message number alone decides.
            if (nMessage == WM_COMMAND || nMessage == WM_NOTIFY)
            {
                if (e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                    return e;
            }
            else
                return e;
        }
    return nullptr;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT r = 0;
    // A WM_COMMAND that a map handles yields 1, WM_NOTIFY keeps its handler's result, and other
    // handlers write their result through r.
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        r = 1;
    }
    else if (message == WM_NOTIFY)
    {
        if (!OnNotify(wParam, lParam, &r))
            return FALSE;
    }
    else
    {
        const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, 0);
        if (!e)
            return FALSE;
        e->pfn(this, wParam, lParam, &r);
    }
    if (pResult)
        *pResult = r;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the command id and the high word the notification code.
    UINT nID = LOWORD(wParam);
    int nCode = int(HIWORD(wParam));
    // Menus and accelerators carry no control: they are plain commands.
    if (lParam == 0)
        nCode = 0;
    return OnCmdMsg(nID, nCode);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode)
{
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, UINT(nCode), nID);
    if (!e)
        return FALSE;
    // Command handlers get the id and code packed back into wParam and no result pointer.
    e->pfn(this, MAKEWPARAM(nID, nCode), 0, nullptr);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr)
        return FALSE;
    // Looked up by the header's code and the sender's id, so one entry can cover a range of
    // controls.
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_NOTIFY, hdr->code, UINT(hdr->idFrom));
    if (!e)
        return FALSE;
    LRESULT r = 0;
    e->pfn(this, 0, lParam, &r);
    if (pResult)
        *pResult = r;
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
void CWnd::DoDataExchange(CDataExchange*) {}

// Runs DoDataExchange in the direction bSaveAndValidate gives. A CUserException from a field makes
// the result FALSE; any other exception goes on to the caller.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (CUserException* e)
    {
        // A field did not validate: its message was shown and the focus moved to it.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// The message map of CWnd itself is empty: every handler below is reached through a derived map.
const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}
// The base pointer leads to CCmdTarget's map, where FindEntry's walk continues.
const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
    return &map;
}

// These default handlers pass the current message on unchanged through Default, so a derived
// handler that calls them keeps the window's usual behavior.
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnNcDestroy()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}
HCURSOR CWnd::OnQueryDragIcon()
{
    // Default's result is cast back to the handle type.
    return HCURSOR(Default());
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR)
{
    return BOOL(Default());
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return BOOL(Default());
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}

// ---- Relations ----
CWnd* CWnd::GetDlgItem(int nID) const
{
    // NULL when there is no such child, otherwise its permanent object or a temporary one.
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}
void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    if (phWnd)
        *phWnd = ::GetDlgItem(m_hWnd, nID);
}
int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}
int CWnd::SetDlgCtrlID(int nID)
{
    return int(::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID));
}
CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::GetOwner() const
{
    HWND o = ::GetWindow(m_hWnd, GW_OWNER);
    // With no owner, the parent is returned instead.
    return FromHandle(o ? o : ::GetParent(m_hWnd));
}
CWnd* CWnd::GetTopLevelParent() const
{
    // Climbs while WS_CHILD is set, so it stops at the first window without it.
    HWND h = m_hWnd;
    while (h && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
        h = ::GetParent(h);
    return FromHandle(h);
}
CWnd* CWnd::GetWindow(UINT nCmd) const
{
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}
CWnd* CWnd::GetNextWindow(UINT nFlag) const
{
    return FromHandle(::GetWindow(m_hWnd, nFlag));
}
CWnd* CWnd::GetLastActivePopup() const
{
    return FromHandle(::GetLastActivePopup(m_hWnd));
}
BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd);
}
CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}
CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}
// Returns the window that had the focus before, possibly as a temporary object.
CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}
CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

// ---- Texts and values ----
void CWnd::SetWindowText(LPCSTR s)
{
    ::SetWindowTextA(m_hWnd, s);
}
int CWnd::GetWindowText(LPSTR s, int n) const
{
    return ::GetWindowTextA(m_hWnd, s, n);
}
void CWnd::GetWindowText(CString& r) const
{
    // Asks for the length first and makes the buffer one larger for the terminator; ReleaseBuffer
    // then sets the length from the copied text.
    int n = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, r.GetBuffer(n), n + 1);
    r.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthA(m_hWnd);
}
void CWnd::SetDlgItemText(int nID, LPCSTR s)
{
    ::SetDlgItemTextA(m_hWnd, nID, s);
}
int CWnd::GetDlgItemText(int nID, LPSTR s, int n) const
{
    return int(::GetDlgItemTextA(m_hWnd, nID, s, n));
}
int CWnd::GetDlgItemText(int nID, CString& r) const
{
    // Emptied first, so a missing control leaves an empty string and returns 0.
    r.Empty();
    HWND h = ::GetDlgItem(m_hWnd, nID);
    if (!h)
        return 0;
    int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, r.GetBuffer(n), n + 1);
    r.ReleaseBuffer();
    return r.GetLength();
}
void CWnd::SetDlgItemInt(int nID, UINT v, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, v, bSigned);
}
UINT CWnd::GetDlgItemInt(int nID, BOOL* t, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, t, bSigned);
}
void CWnd::CheckDlgButton(int nID, UINT c)
{
    ::CheckDlgButton(m_hWnd, nID, c);
}
UINT CWnd::IsDlgButtonChecked(int nID) const
{
    return ::IsDlgButtonChecked(m_hWnd, nID);
}
void CWnd::CheckRadioButton(int a, int b, int c)
{
    ::CheckRadioButton(m_hWnd, a, b, c);
}
int CWnd::GetCheckedRadioButton(int a, int b) const
{
    // The first checked id from a to b wins; 0 when none is checked or a > b.
    for (int id = a; id <= b; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id))
            return id;
    return 0;
}
LRESULT CWnd::SendDlgItemMessage(int nID, UINT m, WPARAM w, LPARAM l) const
{
    return ::SendDlgItemMessageA(m_hWnd, nID, m, w, l);
}

// ---- State and place ----
BOOL CWnd::ShowWindow(int n)
{
    return ::ShowWindow(m_hWnd, n);
}
BOOL CWnd::EnableWindow(BOOL b)
{
    return ::EnableWindow(m_hWnd, b);
}
BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}
BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}
DWORD CWnd::GetStyle() const
{
    return DWORD(::GetWindowLongPtrA(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const
{
    return DWORD(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
}
BOOL CWnd::ModifyStyle(DWORD rem, DWORD add, UINT)
{
    // Returns FALSE without writing when the style would not change; the third parameter is not
    // used.
    DWORD s = GetStyle(), n = (s & ~rem) | add;
    if (s == n)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, LONG_PTR(n));
    return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD rem, DWORD add, UINT)
{
    DWORD s = GetExStyle(), n = (s & ~rem) | add;
    if (s == n)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, LONG_PTR(n));
    return TRUE;
}
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL r)
{
    ::MoveWindow(m_hWnd, x, y, w, h, r);
}
void CWnd::MoveWindow(LPCRECT r, BOOL b)
{
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, b);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT f)
{
    // The special insert-after values are handles, not objects, as in MFC.
    HWND a = reinterpret_cast<HWND>(const_cast<CWnd*>(after));
    // The listed special values pass through as handles, and any other non-null pointer is read as
    // an object.
    if (after && after != reinterpret_cast<const CWnd*>(HWND_BOTTOM) &&
        after != reinterpret_cast<const CWnd*>(HWND_TOPMOST) &&
        after != reinterpret_cast<const CWnd*>(HWND_NOTOPMOST))
        a = after->m_hWnd;
    return ::SetWindowPos(m_hWnd, a, x, y, cx, cy, f);
}
void CWnd::GetClientRect(LPRECT r) const
{
    ::GetClientRect(m_hWnd, r);
}
void CWnd::GetWindowRect(LPRECT r) const
{
    ::GetWindowRect(m_hWnd, r);
}
void CWnd::ScreenToClient(LPPOINT p) const
{
    ::ScreenToClient(m_hWnd, p);
}
// A RECT is two POINTs in a row, so converting left/top and right/bottom converts the whole
// rectangle.
void CWnd::ScreenToClient(LPRECT r) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::ClientToScreen(LPPOINT p) const
{
    ::ClientToScreen(m_hWnd, p);
}
void CWnd::ClientToScreen(LPRECT r) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::MapWindowPoints(CWnd* to, LPPOINT p, UINT n) const
{
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : NULL, p, n);
}
void CWnd::MapWindowPoints(CWnd* to, LPRECT r) const
{
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : NULL, reinterpret_cast<LPPOINT>(r), 2);
}
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    CRect me, area;
    GetWindowRect(&me);
    // Centers on the alternate owner when one is given, else on the parent for a child or the
    // owner for a popup, else on the screen. A 100x50 window on an 800x600 area goes to (350,
    // 275).
    HWND o = pAlternateOwner           ? pAlternateOwner->m_hWnd
             : (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd)
                                       : ::GetWindow(m_hWnd, GW_OWNER);
    if (o)
        ::GetWindowRect(o, &area);
    else
        area = CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    CPoint tl(area.left + (area.Width() - me.Width()) / 2, area.top + (area.Height() - me.Height()) / 2);
    // A child's position is in its parent's client coordinates, so the screen point is converted
    // first.
    if (GetStyle() & WS_CHILD)
        ::ScreenToClient(::GetParent(m_hWnd), &tl);
    SetWindowPos(NULL, tl.x, tl.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void CWnd::Invalidate(BOOL e)
{
    ::InvalidateRect(m_hWnd, NULL, e);
}
void CWnd::InvalidateRect(LPCRECT r, BOOL e)
{
    ::InvalidateRect(m_hWnd, r, e);
}
void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

// ---- Messages and timers ----
LRESULT CWnd::SendMessage(UINT m, WPARAM w, LPARAM l) const
{
    return ::SendMessageA(m_hWnd, m, w, l);
}
BOOL CWnd::PostMessage(UINT m, WPARAM w, LPARAM l) const
{
    return ::PostMessageA(m_hWnd, m, w, l);
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms, TIMERPROC p)
{
    return ::SetTimer(m_hWnd, id, ms, p);
}
BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}
int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    // A NULL caption becomes the app name, or an empty string when there is none.
    if (!caption)
        caption = AfxGetAppName() ? AfxGetAppName() : "";
    return ::MessageBoxA(m_hWnd, text, caption, type);
}

// ---- Fonts, icons, menus, painting ----
void CWnd::SetFont(CFont* f, BOOL r)
{
    ::SendMessageA(m_hWnd, WM_SETFONT, WPARAM(f ? f->m_hObject : NULL), r);
}
CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(HFONT(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}
HICON CWnd::SetIcon(HICON h, BOOL big)
{
    return HICON(::SendMessageA(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, LPARAM(h)));
}
HICON CWnd::GetIcon(BOOL big) const
{
    return HICON(::SendMessageA(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}
CDC* CWnd::GetDC()
{
    // Pair with ReleaseDC on the same window.
    return CDC::FromHandle(::GetDC(m_hWnd));
}
int CWnd::ReleaseDC(CDC* pDC)
{
    if (!pDC)
        return 0;
    HDC h = pDC->m_hDC;
    // The object's handles are cleared first, so the CDC from FromHandle no longer refers to the
    // released DC.
    pDC->m_hDC = pDC->m_hAttribDC = NULL;
    return ::ReleaseDC(m_hWnd, h);
}
