/*
 * Lists the names and versions the scanner reports for its devices and modules. It shows the
 * serial number from the service data page, and the MAC, country and SSID from the parameter block
 * and network memory, then writes edited values back. OnInitDialog builds the list columns and the
 * country choices, fills the list and reads the current values. Each set button writes and then
 * reads back, so the fields show what the unit now holds. Read errors are dropped silently; write
 * errors go to a message box through ShowError.
 */
#include "CCheckDeviceDlg.h"

#include <cstring>
#include <memory>

#include "CCheckImprinterDlg.h"
#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "CServiceData.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
// Caps each of the two version loops, so the list holds at most 200 rows even if the scanner keeps
// answering.
const int kMaxListEntries = 100;

// Offsets in the device parameter block and the network memory.
const int kCountryOffset = 0;
const int kCountrySize = 2;
const int kMacOffset = 16;
const int kMacSize = 6;
// The serial and SSID copies in the parameter block are only written here; the dialog shows the
// serial from the service data page and the SSID from network memory.
const int kParamSerialOffset = 416;
const int kParamSerialSize = 32;
const int kParamSsidOffset = 448;
const int kParamSsidSize = 16;
// These two fields index the buffer filled by ReadNetworkMemory, not the parameter block.
const int kNetSsidOffset = 8208;
const int kNetSsidSize = 32;
const int kNetKeyOffset = 8384;
const int kNetKeySize = 64;

// The text without its NUL, cut at the field's size, the rest of the field zeroed.
void PutText(CByteArray& block, int offset, int size, const CString& text)
{
    // The check uses the block's current size; for example, the SSID field at 448 with size 16
    // needs at least 464 bytes. The error is thrown with new, so a catcher owns it and must delete
    // it or pass it to ShowError.
    if (offset + size > int(block.GetSize()))
        throw new CCmdError("Software error");
    BYTE* field = block.GetData() + offset;
    // Zeroing first leaves no old bytes after a shorter text. A text exactly as long as the field
    // keeps no NUL ("US" fills both country bytes), which GetText handles by stopping at the size.
    std::memset(field, 0, size_t(size));
    const int n = text.GetLength() < size ? text.GetLength() : size;
    std::memcpy(field, (LPCSTR)text, size_t(n));
}

// Up to the first NUL, at most the field's size; a short block gives what it holds.
CString GetText(const CByteArray& block, int offset, int size)
{
    CString out;
    // Stops at the first NUL, at offset + size or at the block's end, whichever comes first; a
    // 450-byte block read at 448 with size 16 gives at most 2 characters.
    for (int i = offset; i < offset + size && i < int(block.GetSize()); ++i)
    {
        const char c = char(block[i]);
        if (c == 0)
            break;
        out += c;
    }
    return out;
}

// Accepts either case; -1 marks any other character, and WriteWirelessIdentity rejects the MAC on
// it.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

BEGIN_MESSAGE_MAP(CCheckDeviceDlg, CDialog)
ON_BN_CLICKED(IDC_CD_IMPRINTER_CHECK, &CCheckDeviceDlg::OnBnClickedImprinterCheck)
ON_BN_CLICKED(IDC_CD_IMPRINTER_FLUSH, &CCheckDeviceDlg::OnBnClickedImprinterFlush)
ON_BN_CLICKED(IDC_CD_CLOSE, &CCheckDeviceDlg::OnBnClickedClose)
ON_BN_CLICKED(IDC_CD_CARTRIDGE, &CCheckDeviceDlg::OnBnClickedCartridge)
ON_BN_CLICKED(IDC_CD_SET_SERIAL, &CCheckDeviceDlg::OnBnClickedSetSerial)
ON_BN_CLICKED(IDC_CD_SET_WIRELESS, &CCheckDeviceDlg::OnBnClickedSetWireless)
END_MESSAGE_MAP()

CCheckDeviceDlg::CCheckDeviceDlg() = default;

CCheckDeviceDlg::~CCheckDeviceDlg() = default;

void CCheckDeviceDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CD_LIST, m_List);
    DDX_Control(pDX, IDC_CD_SERIAL, m_SerialEdit);
    DDX_Control(pDX, IDC_CD_COUNTRY, m_CountryCombo);
}

BOOL CCheckDeviceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);

    m_List.SetExtendedStyle(LVS_EX_GRIDLINES);
    CRect rc;
    m_List.GetClientRect(&rc);
    // An odd width gives the extra pixel to the version column: 301 splits into 150 and 151.
    const int half = rc.Width() / 2;
    m_List.InsertColumn(0, LocGetString("Device"), LVCFMT_LEFT, half);
    m_List.InsertColumn(1, LocGetString("Version"), LVCFMT_LEFT, rc.Width() - half);

    FillDeviceList();

    // The choices must exist before ShowWirelessIdentity, whose FindString matches the country
    // read from the device against them.
    m_CountryCombo.AddString("US");
    m_CountryCombo.AddString("JP");
    m_CountryCombo.AddString("GB");

    ShowSerialNumber();
    ShowWirelessIdentity();
    return TRUE;
}

void CCheckDeviceDlg::FillDeviceList()
{
    // Both lists are cleared and appended together, so names and versions stay paired by position.
    m_Names.RemoveAll();
    m_Versions.RemoveAll();
    CScanner* scanner = GetScanner();
    CString name, version;
    // Ends at the first index for which the scanner returns FALSE; name and version are reused for
    // every entry.
    for (int i = 0; i < kMaxListEntries && scanner->ReadDeviceVersion(i, name, version); ++i)
    {
        LogPrintf("DeviceName = %s\n", (LPCSTR)name);
        LogPrintf("Version = %s\n", (LPCSTR)version);
        m_Names.AddTail(name);
        m_Versions.AddTail(version);
    }
    for (int i = 0; i < kMaxListEntries && scanner->ReadModuleVersion(i, name, version); ++i)
    {
        LogPrintf("ModuleName = %s\n", (LPCSTR)name);
        LogPrintf("Version = %s\n", (LPCSTR)version);
        m_Names.AddTail(name);
        m_Versions.AddTail(version);
    }

    m_List.DeleteAllItems();
    POSITION pn = m_Names.GetHeadPosition();
    POSITION pv = m_Versions.GetHeadPosition();
    // Walks both lists in step; each append above adds to both, so they end together.
    for (int row = 0; pn && pv; ++row)
    {
        m_List.InsertItem(row, m_Names.GetNext(pn));
        m_List.SetItemText(row, 1, m_Versions.GetNext(pv));
    }
}

void CCheckDeviceDlg::ShowSerialNumber()
{
    try
    {
        CByteArray page;
        // On an error the field keeps whatever text it had.
        GetScanner()->ReadServiceData(page);
        SetDlgItemText(IDC_CD_SERIAL, GetText(page, CServiceData::kSerialOffset, CServiceData::kSerialLength));
    }
    catch (CCmdError* e)
    {
        delete e;
    }
}

void CCheckDeviceDlg::ShowWirelessIdentity()
{
    try
    {
        CByteArray block;
        GetScanner()->ReadDeviceParams(block);
        CString mac;
        // Each byte becomes two uppercase hex digits and a space, e.g. "00 1A 2B 3C 4D 5E ";
        // WriteWirelessIdentity removes the spaces before parsing. A short block gives fewer
        // pairs.
        for (int i = 0; i < kMacSize && kMacOffset + i < int(block.GetSize()); ++i)
        {
            CString pair;
            pair.Format("%02X ", block[kMacOffset + i]);
            mac += pair;
        }
        SetDlgItemText(IDC_CD_MAC, mac);

        const CString country = GetText(block, kCountryOffset, kCountrySize);
        // A country not among the three choices gives CB_ERR, which SetCurSel takes as clearing
        // the selection.
        m_CountryCombo.SetCurSel(m_CountryCombo.FindString(0, country));

        CByteArray upper;
        // Only the upper half of network memory is shown, though both halves are written.
        GetScanner()->ReadNetworkMemory(upper, TRUE);
        SetDlgItemText(IDC_CD_SSID, GetText(upper, kNetSsidOffset, kNetSsidSize));
    }
    catch (CCmdError* e)
    {
        delete e;
    }
}

BOOL CCheckDeviceDlg::PreTranslateMessage(MSG* pMsg)
{
    // A barcode reader ends the serial number with Enter; it must not close the dialog.
    // The key message goes to the control that has the focus.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd &&
        pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_CD_SERIAL))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CCheckDeviceDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }

void CCheckDeviceDlg::WriteSerialNumber()
{
    try
    {
        CServiceData page;
        // The page is read first, so writing it back changes only the serial field.
        GetScanner()->ReadServiceData(page);
        CString text;
        GetDlgItemText(IDC_CD_SERIAL, text);
        CByteArray field;
        field.SetSize(CServiceData::kSerialLength);
        PutText(field, 0, CServiceData::kSerialLength, text);
        // Forces a terminating NUL, so a serial of kSerialLength characters or more keeps only
        // kSerialLength - 1 of them.
        field[CServiceData::kSerialLength - 1] = 0;
        page.SetSerialBytes(field);
        GetScanner()->WriteServiceData(page);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CCheckDeviceDlg::OnBnClickedSetSerial()
{
    WriteSerialNumber();
    // Reading back shows what the unit stored, including any cut.
    ShowSerialNumber();
}

void CCheckDeviceDlg::WriteWirelessIdentity(BOOL upper)
{
    // All input is parsed and checked before any device read or write, so a bad MAC or SSID leaves
    // the device untouched.
    CString serial, macText, ssid, country;
    GetDlgItemText(IDC_CD_SERIAL, serial);
    GetDlgItemText(IDC_CD_MAC, macText);
    GetDlgItemText(IDC_CD_SSID, ssid);
    macText.Remove(' ');
    BYTE mac[kMacSize];
    // After the spaces are removed exactly 12 hex digits must remain; "00 1A 2B 3C 4D 5E" gives
    // the bytes 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E.
    if (macText.GetLength() != 2 * kMacSize)
        throw new CCmdError("Invalid MAC address");
    for (int i = 0; i < kMacSize; ++i)
    {
        const int hi = HexDigit(macText[2 * i]), lo = HexDigit(macText[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throw new CCmdError("Invalid MAC address");
        mac[i] = BYTE(hi << 4 | lo);
    }
    CString key;
    if (!CScanner::MakeWirelessKey(ssid, &key))
        throw new CCmdError("Invalid SSID");
    // Only the first two characters of the combo's text are stored by PutText.
    m_CountryCombo.GetWindowText(country);

    CScanner* scanner = GetScanner();
    CByteArray block;
    scanner->ReadDeviceParams(block);
    // The SSID field ends last (at 464), so this one check also covers the MAC copy below, which
    // has no check of its own.
    if (kParamSsidOffset + kParamSsidSize > int(block.GetSize()))
        throw new CCmdError("Software error");
    std::memcpy(block.GetData() + kMacOffset, mac, sizeof mac);
    PutText(block, kCountryOffset, kCountrySize, country);
    PutText(block, kParamSsidOffset, kParamSsidSize, ssid);
    PutText(block, kParamSerialOffset, kParamSerialSize, serial);
    // The parameter block is written before network memory; a failure in the network part leaves
    // the new parameter block on the device.
    scanner->WriteDeviceParams(block);

    CByteArray half;
    scanner->ReadNetworkMemory(half, upper);
    PutText(half, kNetSsidOffset, kNetSsidSize, ssid);
    PutText(half, kNetKeyOffset, kNetKeySize, key);
    scanner->WriteNetworkMemory(half, upper);
}

void CCheckDeviceDlg::OnBnClickedSetWireless()
{
    // The serial is written on its own and its error shown separately, so both halves are still
    // tried after a serial failure.
    WriteSerialNumber();
    try
    {
        // A throw from the upper half skips the lower half; the fields are read back in either
        // case.
        WriteWirelessIdentity(TRUE);
        WriteWirelessIdentity(FALSE);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
    ShowWirelessIdentity();
}

void CCheckDeviceDlg::OnBnClickedImprinterCheck()
{
    CCheckImprinterDlg dlg;
    LocDoModal(dlg, IDD_CHECK_IMPRINTER);
}

void CCheckDeviceDlg::OnBnClickedImprinterFlush()
{
    try
    {
        // Errors are shown here, unlike the discharge button in the imprinter dialog, which drops
        // them.
        GetScanner()->FlushImprinter(1);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CCheckDeviceDlg::OnBnClickedCartridge()
{
    try
    {
        GetScanner()->MoveImprinterCartridge();
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CCheckDeviceDlg::OnBnClickedClose()
{
    // Ends the dialog the same way the Esc key does.
    OnCancel();
}
