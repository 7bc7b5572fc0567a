/*
 * Reads a block of scanner memory at the address typed into the dialog and shows it as a
 * hexadecimal listing. Load parses the address, takes the block size from the profile and fills
 * the view; OnInitDialog, OnOK and the Load button all go through it. The size and the last
 * address that loaded are read from the profile on init and written back on destroy, and the view
 * follows the dialog's size.
 */
#include "CDumpDialog.h"

#include <algorithm>
#include <memory>
#include <string>

#include "CCmdError.h"
#include "CDC.h"
#include "CDumpSaveDlg.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
// Profile section of the dump size and start address.
const char kSection[] = "DumpDialog";
// The read command carries its length in 24 bits.
const LONG kMaxDumpSize = 0xFFFFFF;
} // namespace

BEGIN_MESSAGE_MAP(CDumpDialog, CDialog)
ON_BN_CLICKED(IDC_DUMP_LOAD, &CDumpDialog::OnBnClickedLoad)
ON_BN_CLICKED(IDC_DUMP_CLOSE, &CDumpDialog::OnBnClickedClose)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_DUMP_SAVE, &CDumpDialog::OnBnClickedSave)
END_MESSAGE_MAP()

CDumpDialog::CDumpDialog() : CDialog(IDD_MEMORY_DUMP) {}

CDumpDialog::~CDumpDialog() = default;

void CDumpDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DUMP_VIEW, m_View);
}

CString CDumpDialog::FormatListing(const BYTE* bytes, int size)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three characters a byte plus one extra a line; a size of 0 or less gives an empty listing.
    out.reserve(size_t(size > 0 ? size : 0) * 3 + size_t(size / 16) + 2);
    // Drops the space written after the last byte before a line break or the middle separator.
    auto trimRight = [&out] {
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
    };
    for (int i = 0; i < size; ++i)
    {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
        out += ' ';
        // Bytes 0 to 15 give "00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F" and CRLF. A last
        // line shorter than sixteen bytes keeps its trailing space.
        if ((i + 1) % 16 == 0)
        {
            trimRight();
            out += "\r\n";
        }
        else if ((i + 1) % 8 == 0)
        {
            trimRight();
            out += '-';
        }
    }
    return CString(out);
}

BOOL CDumpDialog::ParseAddress(CString text, DWORD* value)
{
    // Upper-casing makes the prefix, the suffix and the digits case-insensitive: "0x1fh" becomes
    // "1F", value 31.
    text.MakeUpper();
    if (text.Left(2) == "0X")
        text = text.Mid(2);
    if (!text.IsEmpty() && text[text.GetLength() - 1] == 'H')
        text = text.Left(text.GetLength() - 1);
    // "0x", "h" or an empty box leaves nothing to parse.
    if (text.IsEmpty())
        return FALSE;
    DWORD v = 0;
    // DWORD arithmetic wraps, so of more than eight digits only the last eight count.
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            v = v * 16 + DWORD(c - '0');
        else if (c >= 'A' && c <= 'F')
            v = v * 16 + DWORD(c - 'A' + 10);
        else
            return FALSE;
    }
    *value = v;
    return TRUE;
}

BOOL CDumpDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The size is 256 bytes when the profile holds none.
    ReadArchiveLong(m_DumpSize, kSection, "Dump Memory Size", 256);
    ReadArchiveString(m_StartAddress, kSection, "Start Address", "");
    LocalizeDialog(this);
    SetDlgItemText(IDC_DUMP_ADDRESS, m_StartAddress);
    GetClientRect(&m_rcClient);

    int dpi = 96;
    if (CDC* dc = GetDC())
    {
        dpi = dc->GetDeviceCaps(LOGPIXELSY);
        ReleaseDC(dc);
    }
    // A 14-point height in pixels: at 96 dpi MulDiv gives 19, negated to ask for character height.
    m_Font.CreateFont(-MulDiv(14, dpi, 72), 0, 0, 0, 0, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, "FixedSys");
    m_View.SetFont(&m_Font);
    Load();
    return TRUE;
}

void CDumpDialog::OnOK() { Load(); }

void CDumpDialog::Load()
{
    // The size lives only in the profile; keep it to what the memory read's length field carries.
    const LONG size = std::clamp(m_DumpSize.GetValue(), LONG(1), kMaxDumpSize);
    CMsgBuffer buf{int(size)};
    CString text;
    GetDlgItemText(IDC_DUMP_ADDRESS, text);
    DWORD address = 0;
    // An address that does not parse clears the listing instead of reading.
    if (!ParseAddress(text, &address))
    {
        SetDlgItemText(IDC_DUMP_VIEW, "");
        return;
    }
    try
    {
        GetScanner()->ReadBuffer(address, buf);
    }
    catch (CCmdError* e)
    {
        // A failed read is dropped without a message, and the old listing stays.
        delete e;
        return;
    }
    SetDlgItemText(IDC_DUMP_VIEW, FormatListing(buf.GetData(), int(buf.GetSize())));
    // Only an address that loaded is kept for the profile.
    m_StartAddress = text;
}

void CDumpDialog::OnBnClickedLoad() { Load(); }

void CDumpDialog::OnBnClickedClose() { OnCancel(); }

void CDumpDialog::OnBnClickedSave()
{
    CDumpSaveDlg dlg;
    dlg.DoModal();
}

void CDumpDialog::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before DoDataExchange has attached the view.
    if (!m_View.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    CRect view;
    m_View.GetWindowRect(&view);
    ScreenToClient(&view);
    // The view keeps its position and grows by the change in client size since the last call;
    // m_rcClient holds that last size.
    m_View.SetWindowPos(NULL, 0, 0, view.Width() + client.Width() - m_rcClient.Width(),
                        view.Height() + client.Height() - m_rcClient.Height(), SWP_NOMOVE | SWP_NOZORDER);
    m_rcClient = client;
}

void CDumpDialog::OnDestroy()
{
    CWnd::OnDestroy();
    WriteArchiveLong(m_DumpSize);
    WriteArchiveString(m_StartAddress);
}
