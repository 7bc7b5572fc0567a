/*
 * Runs dialogs through the text translation. LocDoModal loads the template, sets its font from the
 * translated font text, and runs the dialog. LocalizeDialog translates the texts of a window that
 * already exists.
 */
#include "LocDialog.h"

#include "LocText.h"

namespace
{
const char kDialogFont[] = "MS Sans Serif/8";
// A translated size outside these points would make every dialog unreadable or far larger than the
// screen (the dialog units follow the font); it gives the usual 8 points.
const int kMinFontPoints = 6;
const int kMaxFontPoints = 24;
const int kDefaultFontPoints = 8;

void TranslateText(CWnd* pWnd)
{
    CString text;
    pWnd->GetWindowText(text);
    if (!text.IsEmpty())
        pWnd->SetWindowText(LocGetString(text));
}
}  // namespace

void LocalizeDialog(CWnd* pWnd)
{
    if (!pWnd)
        return;
    CString caption;
    pWnd->GetWindowText(caption);
    // An empty caption is not looked up and stays empty.
    pWnd->SetWindowText(caption.IsEmpty() ? "" : (LPCSTR)LocGetString(caption));
    for (CWnd* pChild = pWnd->GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT))
        TranslateText(pChild);
}

BOOL LocPrepareTemplate(CDialogTemplate& dlgTemplate, UINT nIDTemplate, int nPointSize)
{
    if (!dlgTemplate.Load(MAKEINTRESOURCE(nIDTemplate)))
        return FALSE;
    CString font = LocGetString(kDialogFont);
    int nSize = nPointSize;
    if (nSize == 0)
    {
        nSize = LocGetFontSize(font);
        // Only the translated size is range-checked; a nonzero nPointSize is used as given.
        if (nSize < kMinFontPoints || nSize > kMaxFontPoints)
            nSize = kDefaultFontPoints;
    }
    CString face = font;
    // LocGetFontFace cuts the buffer at '/' in place, and ReleaseBuffer then takes the new length,
    // so "Arial/10" leaves "Arial".
    LocGetFontFace(face.GetBuffer());
    face.ReleaseBuffer();
    dlgTemplate.SetFont(face, WORD(nSize));
    return TRUE;
}

INT_PTR LocDoModal(CDialog& dlg, UINT nIDTemplate, int nPointSize)
{
    // The template lives in this scope, so its memory lasts until DoModal returns.
    CDialogTemplate dlgTemplate;
    if (!LocPrepareTemplate(dlgTemplate, nIDTemplate, nPointSize))
        return -1;
    if (!dlg.InitModalIndirect(dlgTemplate.m_hTemplate, NULL))
        return -1;
    return dlg.DoModal();
}
