/*
 * Moves values between a dialog's controls and variables in either direction: with
 * m_bSaveAndValidate set the DDX functions read controls into variables, otherwise they write
 * variables into controls. Each DDX call first records its control through PrepareCtrl or
 * PrepareEditCtrl, and the DDV calls after it act on that recorded control. When a value read is
 * rejected, a message box is shown, and Fail focuses the recorded control, selecting its text if
 * it is an edit, then calls AfxThrowUserException.
 */
#include "CDataExchange.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "AfxUi.h"
#include "CUserException.h"
#include "CWnd.h"

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl(0), m_bEditLastControl(FALSE)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    // Recorded so Fail and DDV_MaxChars can find the control of the last exchange.
    m_idLastControl = UINT(nIDC);
    m_bEditLastControl = FALSE;
    return ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    // When writing to controls there is nothing typed to point at, so focus is left alone.
    if (!m_bSaveAndValidate)
        AfxThrowUserException();
    if (HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, int(m_idLastControl)))
    {
        ::SetFocus(h);
        if (m_bEditLastControl)
            ::SendMessageA(h, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace
{
CString TextOf(HWND h)
{
    CString s;
    if (!h)
        return s;
    int n = ::GetWindowTextLengthA(h);
    ::GetWindowTextA(h, s.GetBuffer(n), n + 1);
    s.ReleaseBuffer();
    return s;
}

// A whole number with blanks around it; FALSE for anything else or outside [lo, hi].
BOOL ParseInteger(const CString& text, long long lo, long long hi, long long* out)
{
    CString t = text;
    // Blanks are trimmed first so " 42 " parses as 42 and the end check below finds no trailing
    // text.
    t.Trim();
    if (t.IsEmpty())
        return FALSE;
    // strtoll sets errno only on overflow, so it is cleared first; "99999999999999999999" then
    // fails with ERANGE.
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(t, &end, 10);
    // Any text left after the number fails, e.g. "4x" stops at 'x'.
    if (errno || !end || *end || v < lo || v > hi)
        return FALSE;
    *out = v;
    return TRUE;
}

// lo and hi give the range of T, so T(v) never truncates a value that passed; value is assigned
// only after a failed read has already gone through Fail.
template <class T>
void TextInteger(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi, LPCSTR prompt)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        long long v = 0;
        if (!ParseInteger(TextOf(h), lo, hi, &v))
        {
            AfxMessageBox(prompt, MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = T(v);
    }
    else
    {
        CString s;
        // An unsigned T is printed unsigned, so a UINT of 4000000000 shows as itself rather than
        // as a negative number.
        if (lo < 0)
            s.Format("%lld", (long long)value);
        else
            s.Format("%llu", (unsigned long long)value);
        ::SetWindowTextA(h, s);
    }
}
} // namespace

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A control that already has a window is left alone, so repeated exchanges subclass it only
    // once.
    if (rControl.m_hWnd)
        return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h)
        rControl.SubclassWindow(h);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = TextOf(h);
    else
        ::SetWindowTextA(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    TextInteger(pDX, nIDC, value, INT_MIN, INT_MAX, "Please enter an integer.");
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    // lo of 0 rejects negative entries such as "-1".
    TextInteger(pDX, nIDC, value, 0, UINT_MAX, "Please enter a positive integer.");
}
void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    // long is held to the 32-bit range.
    TextInteger(pDX, nIDC, value, INT32_MIN, INT32_MAX, "Please enter an integer.");
}
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value)
{
    TextInteger(pDX, nIDC, value, 0, 255, "Please enter an integer between 0 and 255.");
}
void DDX_Text(CDataExchange* pDX, int nIDC, short& value)
{
    TextInteger(pDX, nIDC, value, SHRT_MIN, SHRT_MAX, "Please enter an integer between -32768 and 32767.");
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        CString t = TextOf(h);
        t.Trim();
        char* end = nullptr;
        double v = strtod(t, &end);
        // The empty check is needed because strtod of an empty string returns 0 with end at the
        // terminator; "abc" fails because end stays on 'a'.
        if (t.IsEmpty() || !end || *end)
        {
            AfxMessageBox("Please enter a number.", MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = v;
    }
    else
    {
        CString s;
        // 15 significant digits, so 0.1 shows as 0.1 and not as a longer binary expansion.
        s.Format("%.15g", value);
        ::SetWindowTextA(h, s);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = int(::SendMessageA(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(h, BM_SETCHECK, WPARAM(value), 0);
}

// nIDC is the first button of a group; the following siblings are walked until the next one with
// WS_GROUP. Reading gives the index of the checked button, e.g. 1 when the second of three is
// checked, and -1 when none is.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int i = 0;
    for (; h; h = ::GetWindow(h, GW_HWNDNEXT), ++i)
    {
        // i > 0 skips the first button, which itself carries WS_GROUP.
        if (i > 0 && (::GetWindowLongA(h, GWL_STYLE) & WS_GROUP))
            break;
        if (pDX->m_bSaveAndValidate)
        {
            if (::SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = i;
        }
        else
            ::SendMessageA(h, BM_SETCHECK, i == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// Reads -1 when nothing is selected; writing -1 clears the selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = int(::SendMessageA(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(h, CB_SETCURSEL, WPARAM(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = TextOf(h);
    else if (::SendMessageA(h, CB_SELECTSTRING, WPARAM(-1), LPARAM(LPCSTR(value))) == CB_ERR)
        ::SetWindowTextA(h, value);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    // When writing, the same limit is set on the last exchanged control so typing stops at nChars
    // characters.
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars)
    {
        CString msg;
        msg.Format("Enter no more than %d characters.", nChars);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    else if (!pDX->m_bSaveAndValidate)
        if (HWND h = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, int(pDX->m_idLastControl)))
            ::SendMessageA(h, EM_LIMITTEXT, WPARAM(nChars), 0);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // Checks a value a DDX call has already read; nothing is done when writing.
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    {
        CString msg;
        msg.Format("Please enter an integer between %d and %d.", minVal, maxVal);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    {
        CString msg;
        msg.Format("Please enter an integer between %u and %u.", minVal, maxVal);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}
