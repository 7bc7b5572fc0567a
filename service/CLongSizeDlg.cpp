/*
 * Sets the scanner's maximum document length in millimetres. Init asks the scanner for the current
 * value and allowed range in micrometres, stores the range on the scanner object and shows both.
 * OK runs Apply inside a wait dialog: the typed text becomes micrometres, is checked against the
 * stored range and sent.
 */
#include "CLongSizeDlg.h"

#include <cstdlib>

#include "CCmdError.h"
#include "CScannerZelto.h"
#include "CWaitDialog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CLongSizeDlg, CDialog)
ON_EN_CHANGE(IDC_LS_LENGTH, &CLongSizeDlg::OnEnChangeLength)
END_MESSAGE_MAP()

CLongSizeDlg::CLongSizeDlg() = default;

CLongSizeDlg::~CLongSizeDlg() = default;

CString CLongSizeDlg::FormatMillimetres(int value)
{
    const int sign = value < 0 ? -1 : 1;
    const int magnitude = value < 0 ? -value : value;
    // Always a whole multiple of ten, so the text ends in .0: 420 gives (42000 + 5) / 10 = 4200,
    // shown as 420.0.
    const int tenths = (magnitude * 100 + 5) / 10;
    CString text;
    text.Format("%0.1f", double(tenths) / 10 * sign);
    return text;
}

BOOL CLongSizeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);

    int value = 0, minimum = 0, maximum = 0;
    CScanner* scanner = GetScanner();
    // A failed query is dropped; value and range stay 0, so the range reads 0 - 0 and the stored
    // limits keep their earlier values.
    try
    {
        scanner->GetMaxDocumentLengthRange(&value, &minimum, &maximum);
        scanner->m_nLongSizeMax = maximum;
        scanner->m_nLongSizeMin = minimum;
    }
    catch (CCmdError* e)
    {
        delete e;
    }
    CString range;
    // Integer division shows whole millimetres, e.g. 431800 becomes 431.
    range.Format(" mm ( %d - %d)", minimum / 1000, maximum / 1000);
    SetDlgItemText(IDC_LS_RANGE, range);
    SetDlgItemText(IDC_LS_LENGTH, FormatMillimetres(value / 1000));
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_LS_LENGTH), EM_SETMODIFY, FALSE, 0);
    return TRUE;
}

void CLongSizeDlg::OnEnChangeLength() {}

void CLongSizeDlg::OnOK()
{
    CWaitDialog wait;
    // The dialog closes after Apply even when the value was rejected or the send failed.
    wait.Run(&CLongSizeDlg::ApplyJob, this);
    CDialog::OnOK();
}

int CLongSizeDlg::ApplyJob(LPVOID pDialog)
{
    static_cast<CLongSizeDlg*>(pDialog)->Apply();
    return 0;
}

void CLongSizeDlg::Apply()
{
    char text[128] = "";
    GetDlgItemText(IDC_LS_LENGTH, text, sizeof text);
    // strtod reads the leading number, and text with none gives 0; 297.5 becomes 297500
    // micrometres.
    const double micrometres = std::strtod(text, NULL) * 1000;
    CScanner* scanner = GetScanner();
    // Only a product inside the integer range can be cut to one; anything else is out of range.
    const bool representable = micrometres > -2147483648.0 && micrometres < 2147483648.0;
    // The cast truncates toward zero.
    const int value = representable ? int(micrometres) : 0;
    if (!representable || value > scanner->m_nLongSizeMax || value < scanner->m_nLongSizeMin)
    {
        MessageBox(LocGetString("Invalid Parameter Error"));
        return;
    }
    try
    {
        scanner->SetMaxDocumentLength(DWORD(value));
    }
    catch (CCmdError* e)
    {
        // A failed send is dropped without telling the user.
        delete e;
    }
}
