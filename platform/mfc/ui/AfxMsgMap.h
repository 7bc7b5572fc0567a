// Message maps: a table of entries per class, the base class's table consulted after it.
// Handlers are named as &Class::Handler; each entry calls its handler through a small function
// made in the scope of the class, so protected handlers are allowed as in MFC.
#pragma once

#include "CCmdTarget.h"
#include "WinCommCtrl.h"

class CWnd;
class CScrollBar;

// Every handler is called through this shape: the target and the raw message parameters come in,
// and a result goes out through pResult only when the message has one to give back.
typedef void (*AFX_PMSGTHUNK)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // WM_COMMAND and WM_NOTIFY entries match code and id as well
    UINT nCode;
    // nID to nLastID is an inclusive id range; single-id entries set both to the same id, and
    // entries for plain messages leave code and ids at 0.
    UINT nID;
    UINT nLastID;
    // A null pfn marks the end of a table, as in the closing entry END_MESSAGE_MAP adds.
    AFX_PMSGTHUNK pfn;
};

struct AFX_MSGMAP
{
    // Filled in by END_MESSAGE_MAP with TheBaseClass::GetThisMessageMap, so each table leads to
    // the next one up the class chain.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define afx_msg

// clang-format off
#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// BEGIN_MESSAGE_MAP opens a function body and an array that only END_MESSAGE_MAP closes, so the
// two must be paired with only entry macros between them; the entries and END_MESSAGE_MAP use the
// ThisClass and TheBaseClass typedefs made here.
#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() \
    { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// The entries and the map are function-local statics, built on the first call and shared by every
// object of the class.
#define END_MESSAGE_MAP() \
        {0, 0, 0, 0, nullptr}}; \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap; \
    }

// The cast is right only when the target is a ThisClass or derived from it; because the lambdas
// sit inside a member function of the class, they may call its protected handlers.
#define SXH_SELF static_cast<ThisClass*>(p_)
// A lambda without captures converts to AFX_PMSGTHUNK, so each entry can hold it as a plain
// function pointer.
#define SXH_THUNK [](CCmdTarget* p_, WPARAM wp_, LPARAM lp_, LRESULT* r_)

// ---- Commands and control notifications ----
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0u, UINT(id), UINT(id), \
     SXH_THUNK { (void)wp_, (void)lp_, (void)r_; (SXH_SELF->*(memberFxn))(); }},
// The handler gets the command id from the low word of wParam, so one handler serves every id from
// id to idLast.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, 0u, UINT(id), UINT(idLast), \
     SXH_THUNK { (void)lp_, (void)r_; (SXH_SELF->*(memberFxn))(UINT(LOWORD(wp_))); }},
// nCode is the notification code that WM_COMMAND carries in the high word of wParam.
#define ON_CONTROL(code, id, memberFxn) \
    {WM_COMMAND, UINT(code), UINT(id), UINT(id), \
     SXH_THUNK { (void)wp_, (void)lp_, (void)r_; (SXH_SELF->*(memberFxn))(); }},
// Each of these fixes the notification code of ON_CONTROL for one control kind.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
// void memberFxn(NMHDR* pNMHDR, LRESULT* pResult)
#define ON_NOTIFY(code, id, memberFxn) \
    {WM_NOTIFY, UINT(code), UINT(id), UINT(id), \
     SXH_THUNK { (void)wp_; (SXH_SELF->*(memberFxn))(reinterpret_cast<NMHDR*>(lp_), r_); }},
// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    {UINT(message), 0u, 0u, 0u, SXH_THUNK { *r_ = (SXH_SELF->*(memberFxn))(wp_, lp_); }},

// ---- Window messages, to the handlers of the fixed names ----
#define SXH_ON_WM(message, call) \
    {UINT(message), 0u, 0u, 0u, SXH_THUNK { (void)wp_, (void)lp_, (void)r_; call; }},
#define ON_WM_TIMER() SXH_ON_WM(WM_TIMER, SXH_SELF->OnTimer(UINT_PTR(wp_)))
#define ON_WM_DESTROY() SXH_ON_WM(WM_DESTROY, SXH_SELF->OnDestroy())
#define ON_WM_NCDESTROY() SXH_ON_WM(WM_NCDESTROY, SXH_SELF->OnNcDestroy())
#define ON_WM_PAINT() SXH_ON_WM(WM_PAINT, SXH_SELF->OnPaint())
#define ON_WM_CLOSE() SXH_ON_WM(WM_CLOSE, SXH_SELF->OnClose())
// pScrollBar is the control's own object, also for trackbars and up-down controls (compare
// pointers, or call through CWnd* for those).
#define ON_WM_HSCROLL() \
    SXH_ON_WM(WM_HSCROLL, SXH_SELF->OnHScroll(UINT(LOWORD(wp_)), UINT(HIWORD(wp_)), SxhScrollBarOf(lp_)))
// The low word of wParam is the scroll code and the high word the position, so positions here are
// limited to 16 bits.
#define ON_WM_VSCROLL() \
    SXH_ON_WM(WM_VSCROLL, SXH_SELF->OnVScroll(UINT(LOWORD(wp_)), UINT(HIWORD(wp_)), SxhScrollBarOf(lp_)))
// The casts through short keep the sign of each 16-bit half; lParam 0x00C80140 gives cx 320 and cy
// 200.
#define ON_WM_SIZE() \
    SXH_ON_WM(WM_SIZE, SXH_SELF->OnSize(UINT(wp_), int(short(LOWORD(lp_))), int(short(HIWORD(lp_)))))
// A window left of the screen edge sends an x of 0xFFF6, which the short cast turns into -10
// rather than 65526.
#define ON_WM_MOVE() SXH_ON_WM(WM_MOVE, SXH_SELF->OnMove(int(short(LOWORD(lp_))), int(short(HIWORD(lp_)))))
#define ON_WM_SYSCOMMAND() SXH_ON_WM(WM_SYSCOMMAND, SXH_SELF->OnSysCommand(UINT(wp_), lp_))
#define ON_WM_QUERYDRAGICON() SXH_ON_WM(WM_QUERYDRAGICON, *r_ = LRESULT(SXH_SELF->OnQueryDragIcon()))
#define ON_WM_LBUTTONDOWN() SXH_ON_WM(WM_LBUTTONDOWN, SXH_SELF->OnLButtonDown(UINT(wp_), CPoint(lp_)))
#define ON_WM_LBUTTONUP() SXH_ON_WM(WM_LBUTTONUP, SXH_SELF->OnLButtonUp(UINT(wp_), CPoint(lp_)))
#define ON_WM_LBUTTONDBLCLK() SXH_ON_WM(WM_LBUTTONDBLCLK, SXH_SELF->OnLButtonDblClk(UINT(wp_), CPoint(lp_)))
#define ON_WM_RBUTTONDOWN() SXH_ON_WM(WM_RBUTTONDOWN, SXH_SELF->OnRButtonDown(UINT(wp_), CPoint(lp_)))
#define ON_WM_RBUTTONUP() SXH_ON_WM(WM_RBUTTONUP, SXH_SELF->OnRButtonUp(UINT(wp_), CPoint(lp_)))
#define ON_WM_MOUSEMOVE() SXH_ON_WM(WM_MOUSEMOVE, SXH_SELF->OnMouseMove(UINT(wp_), CPoint(lp_)))
#define ON_WM_DEVICECHANGE() \
    SXH_ON_WM(WM_DEVICECHANGE, *r_ = LRESULT(SXH_SELF->OnDeviceChange(UINT(wp_), DWORD_PTR(lp_))))
// A nonzero result tells Windows the background has been erased.
#define ON_WM_ERASEBKGND() SXH_ON_WM(WM_ERASEBKGND, *r_ = LRESULT(SXH_SELF->OnEraseBkgnd(SxhDCOf(wp_))))
#define ON_WM_SHOWWINDOW() SXH_ON_WM(WM_SHOWWINDOW, SXH_SELF->OnShowWindow(BOOL(wp_), UINT(lp_)))
#define ON_WM_SETFOCUS() SXH_ON_WM(WM_SETFOCUS, SXH_SELF->OnSetFocus(SxhWndOf(wp_)))
#define ON_WM_KILLFOCUS() SXH_ON_WM(WM_KILLFOCUS, SXH_SELF->OnKillFocus(SxhWndOf(wp_)))
// OnKeyDown gets the virtual key, the repeat count from the low word of lParam and the key flags
// from its high word.
#define ON_WM_KEYDOWN() \
    SXH_ON_WM(WM_KEYDOWN, SXH_SELF->OnKeyDown(UINT(wp_), UINT(LOWORD(lp_)), UINT(HIWORD(lp_))))
// clang-format on

class CDC;
// These turn the handles packed in message parameters into objects for the handlers; the macros
// above call them wherever they are expanded.
CScrollBar* SxhScrollBarOf(LPARAM lParam);
CWnd* SxhWndOf(WPARAM wParam);
CDC* SxhDCOf(WPARAM wParam);
