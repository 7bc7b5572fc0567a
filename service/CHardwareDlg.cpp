/*
 * Nine rows each peek or poke the scanner's memory at a typed hex address. kRows ties a row's
 * controls to its width in bytes, which picks the scanner call and the display padding, and to the
 * profile entry that holds its address. Init loads all eleven entries from the profile section
 * named by the caption and shows the ones rows use. OK writes the edited addresses back and saves
 * every entry. Each button handler only forwards its fixed row index to ReadRow or WriteRow.
 */
#include "CHardwareDlg.h"

#include <cstring>
#include <memory>

#include "CCmdError.h"
#include "CDumpDialog.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "HexText.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
// One row: its four control IDs, the width that picks the read or write call and the zero-padding,
// and the profile entry that holds its address.
struct Row
{
    int address, read, write, value;
    int bytes;
    int entry; // index into the profile strings
};

// Byte, words 1 to 4, double words 1 to 4.
const Row kRows[CHardwareDlg::ROW_COUNT] = {
    {IDC_BYTE_ADDRESS, IDC_BYTE_READ, IDC_BYTE_WRITE, IDC_BYTE_VALUE, 1, 0},
    {IDC_WORD1_ADDRESS, IDC_WORD1_READ, IDC_WORD1_WRITE, IDC_WORD1_VALUE, 2, 2},
    {IDC_WORD2_ADDRESS, IDC_WORD2_READ, IDC_WORD2_WRITE, IDC_WORD2_VALUE, 2, 3},
    {IDC_WORD3_ADDRESS, IDC_WORD3_READ, IDC_WORD3_WRITE, IDC_WORD3_VALUE, 2, 4},
    {IDC_WORD4_ADDRESS, IDC_WORD4_READ, IDC_WORD4_WRITE, IDC_WORD4_VALUE, 2, 5},
    {IDC_DWORD1_ADDRESS, IDC_DWORD1_READ, IDC_DWORD1_WRITE, IDC_DWORD1_VALUE, 4, 7},
    {IDC_DWORD2_ADDRESS, IDC_DWORD2_READ, IDC_DWORD2_WRITE, IDC_DWORD2_VALUE, 4, 8},
    {IDC_DWORD3_ADDRESS, IDC_DWORD3_READ, IDC_DWORD3_WRITE, IDC_DWORD3_VALUE, 4, 9},
    {IDC_DWORD4_ADDRESS, IDC_DWORD4_READ, IDC_DWORD4_WRITE, IDC_DWORD4_VALUE, 4, 10},
};

// Profile keys, indexed the same as m_Address and the entry numbers in kRows, so the three must
// stay in step.
const char* const kEntries[CHardwareDlg::ENTRY_COUNT] = {
    "Address BYTE(0)",  "Address WORD(0)",  "Address WORD(1)",  "Address WORD(2)",
    "Address WORD(3)",  "Address WORD(4)",  "Address DWORD(0)", "Address DWORD(1)",
    "Address DWORD(2)", "Address DWORD(3)", "Address DWORD(4)"};
} // namespace

// Button IDs map to handlers whose numbers are the kRows index, not the on-screen word or
// double-word number.
BEGIN_MESSAGE_MAP(CHardwareDlg, CDialog)
ON_BN_CLICKED(IDC_MEMORY, &CHardwareDlg::OnBnClickedMemory)
ON_BN_CLICKED(IDC_BYTE_READ, &CHardwareDlg::OnBnClickedRead0)
ON_BN_CLICKED(IDC_BYTE_WRITE, &CHardwareDlg::OnBnClickedWrite0)
ON_BN_CLICKED(IDC_WORD1_READ, &CHardwareDlg::OnBnClickedRead1)
ON_BN_CLICKED(IDC_WORD1_WRITE, &CHardwareDlg::OnBnClickedWrite1)
ON_BN_CLICKED(IDC_WORD2_READ, &CHardwareDlg::OnBnClickedRead2)
ON_BN_CLICKED(IDC_WORD2_WRITE, &CHardwareDlg::OnBnClickedWrite2)
ON_BN_CLICKED(IDC_WORD3_READ, &CHardwareDlg::OnBnClickedRead3)
ON_BN_CLICKED(IDC_WORD3_WRITE, &CHardwareDlg::OnBnClickedWrite3)
ON_BN_CLICKED(IDC_WORD4_READ, &CHardwareDlg::OnBnClickedRead4)
ON_BN_CLICKED(IDC_WORD4_WRITE, &CHardwareDlg::OnBnClickedWrite4)
ON_BN_CLICKED(IDC_DWORD1_READ, &CHardwareDlg::OnBnClickedRead5)
ON_BN_CLICKED(IDC_DWORD1_WRITE, &CHardwareDlg::OnBnClickedWrite5)
ON_BN_CLICKED(IDC_DWORD2_READ, &CHardwareDlg::OnBnClickedRead6)
ON_BN_CLICKED(IDC_DWORD2_WRITE, &CHardwareDlg::OnBnClickedWrite6)
ON_BN_CLICKED(IDC_DWORD3_READ, &CHardwareDlg::OnBnClickedRead7)
ON_BN_CLICKED(IDC_DWORD3_WRITE, &CHardwareDlg::OnBnClickedWrite7)
ON_BN_CLICKED(IDC_DWORD4_READ, &CHardwareDlg::OnBnClickedRead8)
ON_BN_CLICKED(IDC_DWORD4_WRITE, &CHardwareDlg::OnBnClickedWrite8)
END_MESSAGE_MAP()

CHardwareDlg::CHardwareDlg() = default;

CHardwareDlg::~CHardwareDlg() = default;

void CHardwareDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CHardwareDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Taken before LocalizeDialog runs, so the section name is the caption as the dialog was
    // created.
    GetWindowText(m_strTitle);
    LocalizeDialog(this);
    // A key not yet in the profile reads as empty, so its row starts blank.
    for (int i = 0; i < ENTRY_COUNT; ++i)
        ReadArchiveString(m_Address[i], m_strTitle, kEntries[i], "");
    for (const Row& row : kRows)
        SetDlgItemText(row.address, m_Address[row.entry]);
    return TRUE;
}

void CHardwareDlg::OnOK()
{
    // Only entries used by a row take edited text; the others keep what init read, and all eleven
    // are then saved.
    for (const Row& row : kRows)
    {
        CString text;
        GetDlgItemText(row.address, text);
        m_Address[row.entry] = text;
    }
    for (const CQozArchiveString& entry : m_Address)
        WriteArchiveString(entry);
    CDialog::OnOK();
}

void CHardwareDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }

// Parses the row's address as hex; on failure it warns and makes no scanner call. Otherwise it
// reads by width and shows the value with two hex digits per byte.
void CHardwareDlg::ReadRow(int index)
{
    const Row& row = kRows[index];
    CString text;
    GetDlgItemText(row.address, text);
    BOOL ok = FALSE;
    const DWORD address = ParseHex(text, &ok);
    if (!ok)
    {
        MessageBox("Invalid param");
        return;
    }
    try
    {
        CScanner* scanner = GetScanner();
        DWORD value = 0;
        // Any width other than 1 or 2 reads a double word.
        switch (row.bytes)
        {
        case 1: value = scanner->ReadBufferByte(address); break;
        case 2: value = scanner->ReadBufferWord(address); break;
        default: value = scanner->ReadBufferDword(address); break;
        }
        CString shown;
        // The asterisk takes the width from the argument, so a word holding 0x3A shows as 003A.
        shown.Format("%0*X", row.bytes * 2, unsigned(value));
        SetDlgItemText(row.value, shown);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// Both the address and the value must parse as hex. The value is then cut to the row's width, so
// 1234 typed in the byte row writes 0x34.
void CHardwareDlg::WriteRow(int index)
{
    const Row& row = kRows[index];
    CString text;
    DWORD value = 0;
    GetDlgItemText(row.address, text);
    BOOL ok = FALSE;
    const DWORD address = ParseHex(text, &ok);
    // The value is parsed only after a good address; either failure gives the same message.
    if (ok)
    {
        GetDlgItemText(row.value, text);
        value = ParseHex(text, &ok);
    }
    if (!ok)
    {
        MessageBox("Invalid param");
        return;
    }
    try
    {
        CScanner* scanner = GetScanner();
        switch (row.bytes)
        {
        case 1: scanner->WriteBufferByte(address, BYTE(value)); break;
        case 2: scanner->WriteBufferWord(address, WORD(value)); break;
        default: scanner->WriteBufferDword(address, value); break;
        }
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// Modal, so this dialog waits until the dump closes.
void CHardwareDlg::OnBnClickedMemory()
{
    CDumpDialog dlg;
    dlg.DoModal();
}

void CHardwareDlg::OnBnClickedRead0() { ReadRow(0); }
void CHardwareDlg::OnBnClickedRead1() { ReadRow(1); }
void CHardwareDlg::OnBnClickedRead2() { ReadRow(2); }
void CHardwareDlg::OnBnClickedRead3() { ReadRow(3); }
void CHardwareDlg::OnBnClickedRead4() { ReadRow(4); }
void CHardwareDlg::OnBnClickedRead5() { ReadRow(5); }
void CHardwareDlg::OnBnClickedRead6() { ReadRow(6); }
void CHardwareDlg::OnBnClickedRead7() { ReadRow(7); }
void CHardwareDlg::OnBnClickedRead8() { ReadRow(8); }
void CHardwareDlg::OnBnClickedWrite0() { WriteRow(0); }
void CHardwareDlg::OnBnClickedWrite1() { WriteRow(1); }
void CHardwareDlg::OnBnClickedWrite2() { WriteRow(2); }
void CHardwareDlg::OnBnClickedWrite3() { WriteRow(3); }
void CHardwareDlg::OnBnClickedWrite4() { WriteRow(4); }
void CHardwareDlg::OnBnClickedWrite5() { WriteRow(5); }
void CHardwareDlg::OnBnClickedWrite6() { WriteRow(6); }
void CHardwareDlg::OnBnClickedWrite7() { WriteRow(7); }
void CHardwareDlg::OnBnClickedWrite8() { WriteRow(8); }
