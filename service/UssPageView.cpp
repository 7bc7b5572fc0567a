/*
 * Updates a page's hex edits and lamp bitmaps only when what they show differs from the wanted
 * text or bitmap.
 */
#include "UssPageView.h"

#include "CStatic.h"
#include "CString.h"

void UssPage::ShowHex(CWnd& page, int id, BYTE value)
{
    CString text, shown;
    text.Format("%02X", value);
    page.GetDlgItemText(id, shown);
    if (shown != text)
        page.SetDlgItemText(id, text);
}

void UssPage::ShowLamp(CWnd& page, int id, BOOL on, HBITMAP hOn, HBITMAP hOff)
{
    // An id with no control on the page is passed over.
    if (CStatic* lamp = static_cast<CStatic*>(page.GetDlgItem(id)))
    {
        const HBITMAP want = on ? hOn : hOff;
        if (lamp->GetBitmap() != want)
            lamp->SetBitmap(want);
    }
}
