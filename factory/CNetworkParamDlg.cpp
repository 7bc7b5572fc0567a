/*
 * Tests and provisions a scanner's wireless module. When opened over a wireless link it first
 * checks the module's firmware version against the program INI, and it fills edits and a list from
 * the device and wireless parameter blocks. Two timers then run: one blinks the LEDs and records
 * which LED states were seen, and the other steps through a two-trigger signal-strength check. The
 * dialog ends with IDOK once both LEDs were seen on and off and the power check reached state 4.
 * Saving rewrites placeholder lines of every "send_net*.usb" script beside the program. Which
 * placeholders are filled depends on the m_bDeviceParams and m_bStParams flags, which are set only
 * for the duration of a save.
 */
#include "CNetworkParamDlg.h"

#include <cstring>
#include <memory>

#include "CCmdError.h"
#include "CFileException.h"
#include "CFileFind.h"
#include "CInputValueDlg.h"
#include "CmdErrorBox.h"
#include "CNetworkParams2.h"
#include "CNetworkParamsEx.h"
#include "CParamBase.h"
#include "CScannerZelto.h"
#include "CStdioFile.h"
#include "FieldText.h"
#include "LocDialog.h"
#include "LocText.h"
#include "PixelRoutines.h"
#include "ProgramUtil.h"
#include "Windows.h"
#include "resource.h"

namespace
{
const UINT_PTR kLedTimer = 100;
const UINT_PTR kPowerTimer = 101;
// Off/on bitmap pairs: LED 1 uses indexes 0 and 1, LED 2 uses indexes 2 and 3.
const int kLedBitmapIds[4] = {IDB_WIFI_LED1_OFF, IDB_WIFI_LED1_ON, IDB_WIFI_LED2_OFF, IDB_WIFI_LED2_ON};
const int kDonePictures[] = {IDC_VERSION_DONE, IDC_POWER_DONE, IDC_LED1_DONE, IDC_LED2_DONE};
// In LED mode 1, tick t lights only the byte at index kLedSequence[t % 8] of the pattern.
const BYTE kLedSequence[8] = {2, 0, 6, 4, 3, 1, 7, 5};

// Sets a flag for the length of one save, also when the save throws.
class FlagScope
{
public:
    explicit FlagScope(BYTE& flag) : m_flag(flag) { m_flag = 1; }
    ~FlagScope() { m_flag = 0; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    BYTE& m_flag;
};

// An empty text also counts as a version, so CheckVersion keeps an empty first half.
BOOL IsVersionText(const CString& text)
{
    for (int i = 0; i < text.GetLength(); i++)
        if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
            return FALSE;
    return TRUE;
}

// Each half of the 64-byte vendor block is read as 32 bytes of text with line breaks trimmed from
// both ends.
CString VersionHalf(const BYTE* p)
{
    CString text = FieldText(p, 32);
    text.Trim('\n');
    text.Trim('\r');
    return text;
}
} // namespace

// These are static, so the LED mode and tick carry over from one opening of the dialog to the
// next.
int CNetworkParamDlg::s_nLedMode = 0;
int CNetworkParamDlg::s_nLedTick = 0;

BEGIN_MESSAGE_MAP(CNetworkParamDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_SAVE_DEVICE, &CNetworkParamDlg::OnBnClickedSaveDevice)
ON_BN_CLICKED(IDC_SAVE_ST, &CNetworkParamDlg::OnBnClickedSaveSt)
ON_BN_CLICKED(IDC_INIT, &CNetworkParamDlg::OnBnClickedInit)
ON_BN_CLICKED(IDC_NOTEPAD, &CNetworkParamDlg::OnBnClickedNotepad)
ON_BN_CLICKED(IDC_LED_MODE, &CNetworkParamDlg::OnBnClickedLed)
ON_BN_CLICKED(IDCANCEL, &CNetworkParamDlg::OnBnClickedCancel)
ON_NOTIFY(NM_DBLCLK, IDC_PARAM_LIST, &CNetworkParamDlg::OnNMDblclkParamList)
END_MESSAGE_MAP()

CNetworkParamDlg::CNetworkParamDlg()
    : m_byStNetworkAuth(0), m_byStWpaEncrypt(0), m_bDeviceParams(0), m_bStParams(0), m_bySeenOn(0), m_bySeenOff(0),
      m_nPowerState(0)
{
    // The region and station values come from the INI and, when non-empty, win over what the
    // scanner reports. The authentication and encryption bytes default to 3 and 1.
    m_strRegion = ReadProgramIniString("Wireless", "REGION", "");
    m_strStSsid = ReadProgramIniString("Wireless", "SSID(ST)", "");
    m_strStSecurityKey = ReadProgramIniString("Wireless", "SECURITY_KEY(ST)", "");
    m_byStNetworkAuth = BYTE(GetProgramIniInt("Wireless", "AUTH(ST)", 3));
    m_byStWpaEncrypt = BYTE(GetProgramIniInt("Wireless", "ENCRYPTION(ST)", 1));
}

// Temporary text files are also removed here, in case OnDestroy did not run. A second call finds
// the list empty.
CNetworkParamDlg::~CNetworkParamDlg() { RemoveNotepadFiles(); }

// ---- opening

BOOL CNetworkParamDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    m_ParamList.SubclassDlgItem(IDC_PARAM_LIST, this);
    m_Led1Picture.SubclassDlgItem(IDC_LED1_PICTURE, this);
    m_Led2Picture.SubclassDlgItem(IDC_LED2_PICTURE, this);
    for (int i = 0; i < 4; i++)
        m_LedBitmaps[i].LoadBitmap(kLedBitmapIds[i]);
    m_DoneBitmap.LoadBitmap(IDB_DONE_MARK);
    m_Led1Picture.SetBitmap(m_LedBitmaps[0]);
    m_Led2Picture.SetBitmap(m_LedBitmaps[2]);
    for (int id : kDonePictures)
        SendDlgItemMessage(id, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(HBITMAP(m_DoneBitmap)));

    // Below user level 6 the window is cut down to the area of IDC_LEFT_PART. Otherwise every
    // child except the done marks is enabled and shown.
    if (GetUserLevel() < 6)
    {
        CRect part, window, client;
        GetDlgItem(IDC_LEFT_PART)->GetWindowRect(&part);
        GetWindowRect(&window);
        GetClientRect(&client);
        // The frame and caption come on top of the part that is to show.
        SetWindowPos(NULL, 0, 0, part.Width() + window.Width() - client.Width(),
                     part.Height() + window.Height() - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
    }
    else
    {
        // The done marks stay hidden until their checks pass.
        for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetNextWindow())
        {
            const int id = child->GetDlgCtrlID();
            if (std::find(std::begin(kDonePictures), std::end(kDonePictures), id) != std::end(kDonePictures))
                continue;
            child->EnableWindow(TRUE);
            child->ShowWindow(SW_SHOW);
        }
    }

    m_ParamList.SetExtendedStyle(m_ParamList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    CRect list;
    m_ParamList.GetClientRect(&list);
    const int third = list.Width() / 3;
    m_ParamList.InsertColumn(0, LocGetString("Parameter"), LVCFMT_LEFT, third);
    m_ParamList.InsertColumn(1, LocGetString("Value"), LVCFMT_LEFT, third);
    m_ParamList.InsertColumn(2, LocGetString("Note"), LVCFMT_LEFT, list.Width() - 2 * third);

    // The version check runs only over a wireless link. A mismatch or a failed read closes the
    // dialog with IDCANCEL before any parameter is read.
    if (GetScanner()->IsWirelessConnected())
    {
        try
        {
            CheckVersion();
        }
        catch (CCmdError* e)
        {
            ShowError(e);
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }

    ReadParameters();

    m_nPowerState = 0;
    // The LED timer period comes from the INI (300 ms by default). The power state machine
    // advances once per second.
    SetTimer(kLedTimer, UINT(GetProgramIniInt("WIFI", "LED Timer Count", 300)));
    SetTimer(kPowerTimer, 1000);
    return TRUE;
}

void CNetworkParamDlg::CheckVersion()
{
    BYTE data[64];
    std::memset(data, 0, sizeof(data));
    // The version is taken from the first 32 bytes unless they hold something other than digits
    // and dots, in which case the second 32 bytes are used.
    GetScanner()->ReadVendorData(0xA0, 0x000005, data, sizeof(data));
    CString version = VersionHalf(data);
    if (!IsVersionText(version))
        version = VersionHalf(data + 32);
    if (version != ReadProgramIniString("Wireless", "Version", ""))
        throw new CCmdError((LPCSTR)LocGetString("Invalid version number."));
    ShowPicture(IDC_VERSION_DONE, TRUE);
    SetDlgItemText(IDC_WIFI_VERSION, version);
}

void CNetworkParamDlg::ReadParameters()
{
    try
    {
        CNetworkParamsEx device;
        CNetworkParams2 wireless;
        device.Build();
        wireless.Build();
        GetScanner()->ReadDeviceParams(device.GetBlock());
        GetScanner()->ReadWirelessParams(wireless.GetBlock());

        // Each entry refers to its member and block. A non-empty member is shown instead of the
        // value read from the scanner.
        const struct
        {
            int edit;
            const CString& member;
            CNetworkParameters& block;
            const char* name;
        } fields[] = {
            {IDC_SERIAL_NUMBER_EDIT, m_strSerialNumber, device, "Serial Number"},
            {IDC_MAC_EDIT, m_strMacAddress, device, "MAC Address"},
            {IDC_AP_SSID_EDIT, m_strApSsid, wireless, "SSID~AP0"},
            {IDC_REGION_EDIT, m_strRegion, device, "Regular Domain"},
            {IDC_ST_SSID_EDIT, m_strStSsid, wireless, "SSID~ST0"},
            {IDC_ST_KEY_EDIT, m_strStSecurityKey, wireless, "SECURITY KEY~ST0"},
        };
        for (const auto& f : fields)
            SetDlgItemText(f.edit, f.member.IsEmpty() ? f.block.GetValueByName(f.name) : f.member);

        // Device rows are listed before wireless rows. A failed read leaves the list as far as it
        // got and reports the error.
        AddRows(device);
        AddRows(wireless);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CNetworkParamDlg::AddRows(CNetworkParameters& block)
{
    for (int i = 0; i < block.GetItemCount(); i++)
    {
        CParamBase* item = block.GetItem(i);
        const CString name = item->GetName();
        const int row = m_ParamList.InsertItem(m_ParamList.GetItemCount(), name);
        // Secret items are shown only as the mask text, so the list and the Notepad export never
        // hold the real value.
        m_ParamList.SetItemText(row, 1,
                                CNetworkParameters::IsSecretName(name) ? CString(CNetworkParameters::kMaskedValue)
                                                                       : item->GetValueText());
        m_ParamList.SetItemText(row, 2, item->GetNote());
    }
}

// ---- the LED and power tests

void CNetworkParamDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kLedTimer)
        OnLedTimer();
    else if (nIDEvent == kPowerTimer)
        OnPowerTimer();
    else
    {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // The dialog ends only when both LED bits were seen on and off (3 and 3) and the power check
    // has passed both triggers (state 4).
    if (m_bySeenOn == 3 && m_bySeenOff == 3 && m_nPowerState == 4)
    {
        KillTimer(kLedTimer);
        KillTimer(kPowerTimer);
        EndDialog(IDOK);
    }
}

void CNetworkParamDlg::OnLedTimer()
{
    try
    {
        BYTE state[8];
        std::memset(state, 0, sizeof(state));
        GetScanner()->ReadVendorData(0xA0, 0x000003, state, sizeof(state));
        // Byte 1 of the state gives LED 1 and byte 0 gives LED 2. Bit 1 of the seen masks stands
        // for LED 1 and bit 2 for LED 2.
        const BOOL led1 = state[1] & 1, led2 = state[0] & 1;
        m_Led1Picture.SetBitmap(m_LedBitmaps[led1 ? 1 : 0]);
        m_Led2Picture.SetBitmap(m_LedBitmaps[led2 ? 3 : 2]);
        (led1 ? m_bySeenOn : m_bySeenOff) |= 1;
        (led2 ? m_bySeenOn : m_bySeenOff) |= 2;
        ShowPicture(IDC_LED1_DONE, (m_bySeenOn & m_bySeenOff & 1) != 0);
        ShowPicture(IDC_LED2_DONE, (m_bySeenOn & m_bySeenOff & 2) != 0);
    }
    catch (CCmdError* e)
    {
        // A failed read or write is dropped so that the timer keeps running on the next tick.
        delete e;
    }

    BYTE pattern[8];
    std::memset(pattern, 0, sizeof(pattern));
    if (s_nLedMode == 0)
    {
        // Mode 0 lights every other byte and swaps the set each tick. An odd tick sets indexes 0,
        // 2, 4 and 6, and an even tick sets 1, 3, 5 and 7.
        for (int i = (s_nLedTick % 2) ? 0 : 1; i < 8; i += 2)
            pattern[i] = 0xFF;
    }
    else if (s_nLedMode == 1)
        pattern[kLedSequence[s_nLedTick % 8]] = 0xFF;
    else
        s_nLedMode = 0;
    s_nLedTick++;
    try
    {
        GetScanner()->WriteVendorData(0xA1, 0x000001, pattern, sizeof(pattern));
    }
    catch (CCmdError* e)
    {
        delete e;
    }
}

void CNetworkParamDlg::OnPowerTimer()
{
    try
    {
        // States 0 and 2 write trigger byte 0 and then byte 1. States 1 and 3 read two big-endian
        // DWORDs and advance only when A exceeds B times the INI rate in per cent. For example,
        // with a rate of 50 and B = 200, A must be at least 101. State 4 shows the done mark.
        switch (m_nPowerState)
        {
        case 0:
        case 2:
        {
            BYTE trigger[8];
            std::memset(trigger, 0, sizeof(trigger));
            trigger[m_nPowerState == 0 ? 0 : 1] = 1;
            GetScanner()->WriteVendorData(0xA1, 0x000002, trigger, sizeof(trigger));
            m_nPowerState++;
            break;
        }
        case 1:
        case 3:
        {
            BYTE reading[8];
            std::memset(reading, 0, sizeof(reading));
            GetScanner()->ReadVendorData(0xA0, 0x000004, reading, sizeof(reading));
            const DWORD a = DWORD(reading[0]) << 24 | DWORD(reading[1]) << 16 | DWORD(reading[2]) << 8 | reading[3];
            const DWORD b = DWORD(reading[4]) << 24 | DWORD(reading[5]) << 16 | DWORD(reading[6]) << 8 | reading[7];
            CString text;
            text.Format("%3d : %3d", int(a), int(b));
            SetDlgItemText(IDC_WIFI_POWER, text);
            // In 64 bits: B times the rate does not fit 32 for a large reading.
            const unsigned long long rate = unsigned(GetProgramIniInt("Wireless", "IntensityRate", 50));
            if (a > (unsigned long long)b * rate / 100)
                m_nPowerState++;
            break;
        }
        default:
            ShowPicture(IDC_POWER_DONE, TRUE);
            break;
        }
    }
    catch (CCmdError* e)
    {
        delete e;
    }
}

void CNetworkParamDlg::ShowPicture(int id, BOOL show)
{
    if (CWnd* w = GetDlgItem(id))
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// ---- provisioning

void CNetworkParamDlg::SaveDevice()
{
    GetDlgItemText(IDC_REGION_EDIT, m_strRegion);
    GetDlgItemText(IDC_SERIAL_NUMBER_EDIT, m_strSerialNumber);
    GetDlgItemText(IDC_AP_SSID_EDIT, m_strApSsid);
    if (!CScanner::MakeWirelessKey(m_strApSsid, &m_strApSecurityKey))
    {
        // Without the installation's piece no SSID gives a key; say so rather than blame the SSID.
        ShowMessage(CScanner::IsWirelessKeyPieceInstalled() ? "Invalid SSID to generate serurity key."
                                                            : "The wireless key piece is not installed.");
        return;
    }
    GetDlgItemText(IDC_MAC_EDIT, m_strMacAddress);
    BYTE mac[7];
    if (ParseHexBytes(m_strMacAddress, mac, 7) != 6)
    {
        ShowMessage("Invalid parameter specifiled.");
        return;
    }
    // The device flag holds only while the scripts run, so template lines are filled in only
    // during a save. Invalid SSID or MAC text stops the save before anything is sent.
    FlagScope device(m_bDeviceParams);
    OnBnClickedInit();
}

void CNetworkParamDlg::OnBnClickedSaveDevice() { SaveDevice(); }

void CNetworkParamDlg::OnBnClickedSaveSt()
{
    GetDlgItemText(IDC_ST_SSID_EDIT, m_strStSsid);
    GetDlgItemText(IDC_ST_KEY_EDIT, m_strStSecurityKey);
    // A station save also sets the device flag through SaveDevice. Both sets of placeholders are
    // therefore filled, and a bad AP SSID or MAC stops it.
    FlagScope st(m_bStParams);
    SaveDevice();
}

// Pressed on its own, with neither flag set, the scripts are sent with their template lines
// unchanged.
void CNetworkParamDlg::OnBnClickedInit()
{
    try
    {
        RunCommandFiles();
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CNetworkParamDlg::RunCommandFiles()
{
    CFileFind find;
    // All matching files are collected before any is sent, so sending cannot disturb the search.
    // They are sent in the order found. The first failure throws with the file path and, when
    // known, the line, and the remaining files are not sent.
    BOOL more = find.FindFile(GetModuleFolder() + SXH_PATH_SEP_STR "send_net*.usb");
    if (!more)
        throw new CCmdError((LPCSTR)LocGetString("Cannot find \"send_net*.usb\" file."));
    std::vector<CString> paths;
    while (more)
    {
        more = find.FindNextFile();
        if (!find.IsDirectory())
            paths.push_back(find.GetFilePath());
    }
    find.Close();
    for (const CString& path : paths)
    {
        int line = 0;
        BOOL sent = FALSE;
        try
        {
            sent = GetScanner()->SendCommandScript(path, &CNetworkParamDlg::SubstituteTemplateFilter, this, &line);
        }
        catch (CFileException* e)
        {
            // A file error counts as a failed send and is reported through the CCmdError below.
            e->Delete();
        }
        if (!sent)
        {
            CString text = LocGetString("Invalid command file : ") + path;
            if (line > 0)
                text.AppendFormat(" (line %d)", line);
            throw new CCmdError((LPCSTR)text);
        }
    }
}

int CNetworkParamDlg::SubstituteTemplateFilter(CString& line, void* context)
{
    return static_cast<CNetworkParamDlg*>(context)->SubstituteTemplate(line);
}

// A line that holds a placeholder is replaced in full by the hex bytes of its value. Only the
// first matching placeholder of a group is used. Always returns TRUE.
BOOL CNetworkParamDlg::SubstituteTemplate(CString& line)
{
    if (m_bDeviceParams)
    {
        if (line.Find("{{{SERIAL_NUMBER}}}") >= 0)
            line = FormatTextAsHex(m_strSerialNumber, 32);
        else if (line.Find("{{{MAC_ADDRESS}}}") >= 0)
            line = FormatHexTextSpaced(m_strMacAddress, 6);
        else if (line.Find("{{{REGULATORY_DOMAIN}}}") >= 0)
            line = FormatTextAsHex(m_strRegion, 2);
        else if (line.Find("{{{AP_SSID}}}") >= 0)
            line = FormatTextAsHex(m_strApSsid, 32);
        else if (line.Find("{{{AP_SECURITY_KEY}}}") >= 0)
            line = FormatTextAsHex(m_strApSecurityKey, 64);
        else if (line.Find("{{{PRODUCT_DESCRIPTOR}}}") >= 0)
            line = FormatTextAsHex(m_strApSsid, 16);
    }
    if (m_bStParams)
    {
        if (line.Find("{{{ST_SSID}}}") >= 0)
            line = FormatTextAsHex(m_strStSsid, 32);
        else if (line.Find("{{{ST_SECURITY_KEY}}}") >= 0)
            line = FormatTextAsHex(m_strStSecurityKey, 64);
        else if (line.Find("{{{ST_NETWORK_AUTH}}}") >= 0)
            line = FormatBytesAsHex(&m_byStNetworkAuth, 1);
        else if (line.Find("{{{ST_WPA_ENCRYPT}}}") >= 0)
            line = FormatBytesAsHex(&m_byStWpaEncrypt, 1);
    }
    return TRUE;
}

// Writes count space-separated bytes, cutting longer text and padding with 00. For example, "AB"
// with count 4 gives "41 42 00 00 ".
CString CNetworkParamDlg::FormatTextAsHex(const CString& text, int count)
{
    CString out;
    int i = 0;
    for (; i < count && i < text.GetLength(); i++)
        out.AppendFormat("%02X ", BYTE(text[i]));
    for (; i < count; i++)
        out += "00 ";
    return out;
}

CString CNetworkParamDlg::FormatBytesAsHex(const BYTE* bytes, int count)
{
    CString out;
    for (int i = 0; i < count; i++)
        out.AppendFormat("%02X ", bytes[i]);
    return out;
}

// Takes count digit pairs from hex text and pads with 00. For example, "0A1B" with count 3 gives
// "0A 1B 00 ". A trailing single digit is dropped.
CString CNetworkParamDlg::FormatHexTextSpaced(const CString& hexText, int count)
{
    CString out;
    int i = 0;
    for (; i < count && 2 * i + 1 < hexText.GetLength(); i++)
        out += hexText.Mid(2 * i, 2) + " ";
    for (; i < count; i++)
        out += "00 ";
    return out;
}

// Returns the number of digit pairs, which may exceed maxCount; only the first maxCount bytes are
// stored. Returns -1 on any non-hex digit, including an odd trailing one. For example,
// "001122334455" gives 6, and 14 digits give 7, which SaveDevice rejects.
int CNetworkParamDlg::ParseHexBytes(const CString& text, BYTE* out, int maxCount)
{
    int n = 0;
    for (int i = 0; i + 1 < text.GetLength(); i += 2)
    {
        const int hi = PxHexDigit(text[i]), lo = PxHexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return -1;
        if (n < maxCount)
            out[n] = BYTE(hi << 4 | lo);
        n++;
    }
    if (text.GetLength() % 2 && PxHexDigit(text[text.GetLength() - 1]) < 0)
        return -1;
    return n;
}

// ---- the admin's other buttons

void CNetworkParamDlg::OnBnClickedNotepad()
{
    char folder[MAX_PATH], name[MAX_PATH];
    // GetTempFileName creates the empty file. It is renamed to ".txt" so the shell opens it as
    // text, and its name is kept for deletion when the dialog goes.
    if (!GetTempPathA(sizeof(folder), folder) || !GetTempFileNameA(folder, "qoz", 0, name))
        return;
    // The created name is private (0600); the text file keeps its mode.
    const CString path = CString(name) + ".txt";
    if (!MoveFileA(name, path))
    {
        DeleteFileA(name);
        return;
    }
    m_NotepadFiles.push_back(path);
    CStdioFile file;
    if (!file.Open(path, CFile::modeWrite | CFile::typeText))
        return;
    for (int row = 0; row < m_ParamList.GetItemCount(); row++)
        file.WriteString(m_ParamList.GetItemText(row, 0) + " = " + m_ParamList.GetItemText(row, 1) + "\n");
    file.Close();
    ShellExecuteA(m_hWnd, "open", path, NULL, NULL, SW_SHOWNORMAL);
}

void CNetworkParamDlg::RemoveNotepadFiles()
{
    for (const CString& path : m_NotepadFiles)
        DeleteFileA(path);
    m_NotepadFiles.clear();
}

void CNetworkParamDlg::OnBnClickedLed() { s_nLedMode++; }

void CNetworkParamDlg::OnBnClickedCancel() { OnCancel(); }

void CNetworkParamDlg::OnNMDblclkParamList(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
    if (row < 0 || row >= m_ParamList.GetItemCount())
        return;
    // Shows the row's name and the value as listed in the input dialog.
    CInputValueDlg dlg;
    dlg.m_strName = m_ParamList.GetItemText(row, 0);
    // The list already shows key items masked.
    dlg.m_strValue = m_ParamList.GetItemText(row, 1);
    LocDoModal(dlg, IDD_INPUT_VALUE);
}

void CNetworkParamDlg::OnDestroy()
{
    // The timers stop before the window goes, so no tick touches a destroyed dialog.
    KillTimer(kLedTimer);
    KillTimer(kPowerTimer);
    RemoveNotepadFiles();
    CDialog::OnDestroy();
}

void CNetworkParamDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }

// The text is an English key that is translated before it is shown.
void CNetworkParamDlg::ShowMessage(LPCSTR english) { MessageBox(LocGetString(english), "", MB_OK | MB_TOPMOST); }
