/*
 * Runs the factory QA dialog, which takes a unit through its line steps in order: serial number,
 * scale rate, all adjustments, the launch of the scanning application and, for wireless units, the
 * Wi-Fi test. Each step's end posts a message whose handler asks for the next sheet or starts the
 * next step, so the steps chain on the UI thread. A poll thread shares a heap-held Status with the
 * dialog and reads the sensor status word, posting changes for the pictures. The long steps hold
 * Status::lock, so the poll never sends a command alongside them.
 */
#include "CFactoryQAMode.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "CAdjustmentDlg.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CCritSectionLock.h"
#include "CFileDialog.h"
#include "CmdErrorBox.h"
#include "CNestedAdjustment.h"
#include "CNetworkParamDlg.h"
#include "CScannerZelto.h"
#include "CSerialInputDlg.h"
#include "CServiceData.h"
#include "CStartSignalDialog.h"
#include "CWaitDeviceArrival.h"
#include "CWaitDialog.h"
#include "DebugLog.h"
#include "DokotaiAdjustment.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SensorStatusWord.h"
#include "SettingsArchive.h"
#include "SharedStateWorker.h"
#include "WinFile.h"
#include "resource.h"
#include "WinProcess.h"
#include "WinRegistry.h"
#include "WinThread.h"
// The one include from the application above: Repair opens the main dialog over the QA dialog.
#include "CZeltoToolDlg.h"

BOOL CFactoryQAMode::GetISISDriverName(const std::string& inquiry, std::string& name)
{
    // Needs the 16 characters that start at offset 8; a shorter inquiry text gives FALSE.
    if (inquiry.size() < 24)
        return FALSE;
    std::string out;
    // Example: the field "AB 12-CD" padded with spaces becomes "AB12CD", and then "AB12CD.pxn".
    for (char c : inquiry.substr(8, 16))
    {
        if (c == ' ' || c == '-')
            continue;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
            return FALSE;
        out += c;
    }
    name = out + ".pxn";
    return TRUE;
}

BOOL CFactoryQAMode::IsPexil(const std::string& path)
{
    // find_last_of gives npos when there is no '/', and npos + 1 wraps to 0, so the whole path
    // becomes the stem.
    std::string stem = path.substr(path.find_last_of('/') + 1);
    size_t dot = stem.find_last_of('.');
    // A leading dot (at index 0) stays part of the stem.
    if (dot != std::string::npos && dot > 0)
        stem.resize(dot);
    static const char kTail[] = "pexil3";
    const size_t n = sizeof(kTail) - 1;
    if (stem.size() < n)
        return FALSE;
    // Compares the stem's last six characters without regard to case; example: "Tool_PEXIL3.exe"
    // gives the stem "Tool_PEXIL3", which matches.
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(stem[stem.size() - n + i])) != kTail[i])
            return FALSE;
    return TRUE;
}

std::string CFactoryQAMode::BuildCommandLine(const std::string& path, const std::string& inquiry)
{
    // The first word of a line cannot hold a quote; it only names the program to itself.
    std::string line = "\"";
    // Quotes are dropped from the path and the rest is wrapped in one pair of quotes.
    for (char c : path)
        if (c != '"')
            line += c;
    line += '"';
    LogPrintf("IsPexil(%s)\n", path.c_str());
    const BOOL pexil = IsPexil(path);
    if (pexil)
        LogPrintf("GetISISDriverName Inqury = %s\n", inquiry.c_str());
    std::string driver;
    // The driver option is added only for a pexil program whose inquiry text yields a name; every
    // other case gets the bare quoted path.
    if (pexil && GetISISDriverName(inquiry, driver))
    {
        LogPrintf("GetISISDriverName = %s\n", driver.c_str());
        line += " /ISISDriverName:" + driver;
    }
    else
        LogPrintf("Isn't pexil || GetISISDriverName returned false\n");
    return line;
}

std::string CFactoryQAMode::DailyLogName(const std::string& windowText, int year, int month, int day)
{
    std::string name = windowText;
    // Path separators and control characters in the title would name another folder or an invalid
    // file, so they become '_'.
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    char date[32];
    // Month and day are padded to two digits and the year to four, giving eight digits.
    std::snprintf(date, sizeof(date), "%04d%02d%02d", year, month, day);
    return name + date + ".log";
}

BOOL CFactoryQAMode::AppendDailyLog(const std::string& file, const std::string& serial, const std::string& mac,
                                    const std::string& ssid, const std::string& region, int hour, int minute,
                                    int second)
{
    // Opened for append, so each close of the dialog adds one block to that day's file; the answer
    // is FALSE only when the file cannot be opened.
    FILE* f = std::fopen(file.c_str(), "a");
    if (!f)
        return FALSE;
    std::fprintf(f, "---- %s ----\n", serial.c_str());
    std::fprintf(f, "Time = %02d:%02d:%02d\n", hour, minute, second);
    std::fprintf(f, "Serial = %s\n", serial.c_str());
    std::fprintf(f, "MacAddress = %s\n", mac.c_str());
    std::fprintf(f, "SSID = %s\n", ssid.c_str());
    std::fprintf(f, "Region = %s\n", region.c_str());
    std::fprintf(f, "\n");
    std::fclose(f);
    return TRUE;
}

std::string CFactoryQAMode::ScaleLogLine(const BYTE serialField[16], DWORD scale)
{
    // The serial field need not end in a zero byte, because strnlen stops at 16.
    std::string line(reinterpret_cast<const char*>(serialField), strnlen(reinterpret_cast<const char*>(serialField), 16));
    char value[64];
    // The scale is centred on 32768: 32768 gives 0.000000, 36045 about 10.0 and 29491 about -10.0.
    std::snprintf(value, sizeof(value), "\t%f\n", (scale / 32768.0 - 1) * 100);
    return line + value;
}

BOOL CFactoryQAMode::LaunchProgram(const std::string& path, const std::string& inquiry)
{
    std::string line = BuildCommandLine(path, inquiry);
    // CreateProcessA may write into its command line, so it gets a writable copy with a
    // terminator.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_FORCEONFEEDBACK;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path.c_str(), buffer.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &startup, &process))
        return FALSE;
    // Runs on a wait dialog's worker: the UI stays alive while the worker on the line uses the application.
    WaitForSingleObject(process.hThread, INFINITE);
    // Both handles from CreateProcessA are closed here.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return TRUE;
}

BOOL CFactoryQAMode::IsMacAddressText(const std::string& text)
{
    // Exactly twelve hex digits with no separators: "0012AB34CD56" passes and "00:12:AB:34:CD:56"
    // fails.
    if (text.size() != 12)
        return FALSE;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return FALSE;
    return TRUE;
}

void CFactoryQAMode::RegisterWithNetworkUtility(const std::string& mac)
{
    // Under the current user each registered unit is a subkey of this key, named by its MAC text.
    static const char kWatcher[] = "Software\\Morva Electronics Inc.\\AirLinkWatcher";
    HKEY watcher = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kWatcher, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &watcher) ==
        ERROR_SUCCESS)
    {
        char name[1025] = {};
        DWORD length = sizeof(name) - 1;
        // Only the first subkey is examined, and it is deleted when its name is a MAC text, so one
        // earlier unit's entry goes before the new one is added.
        if (RegEnumKeyExA(watcher, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            IsMacAddressText(name))
            RegDeleteKeyA(watcher, name);
        RegCloseKey(watcher);
    }
    // An invalid MAC text still removes the old entry but adds none.
    if (!IsMacAddressText(mac))
        return;
    HKEY unit = nullptr;
    std::string path = std::string(kWatcher) + "\\" + mac;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &unit, nullptr) !=
        ERROR_SUCCESS)
        return;
    const DWORD one = 1;
    // The new unit's key gets AutoConnect set to 1.
    RegSetValueExA(unit, "AutoConnect", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    RegCloseKey(unit);
}

// ---- The dialog ----

namespace
{
const char kSection[] = "FactoryQAMode";
const char kSlotEntry[] = "Selected Application";
const char kScaleLog[] = "UlvarAdjustLog.log";
const DWORD kPollMs = 100;
// How long StopStatusThread waits for the poll thread before it goes on without it.
const DWORD kStopWaitMs = 5000;

// Resource ids loaded in this order into m_Bitmaps. The status handler finds a bitmap through its
// index here, so an id missing from this table gives no bitmap.
const UINT kBitmapIds[CFactoryQAMode::kBitmapCount] = {137, 138, 133, 134, 158, 157, 172, 173, 142, 141, 144, 139,
                                                       143, 140, 168, 169, 170, 171, 159, 160, 177, 178, 212, 213,
                                                       214, 215, 216, 211, 224, 223, 225, 226, 236, 235};
// The picture controls bound to m_Pictures in DoDataExchange.
const int kPictureIds[11] = {1250, 1251, 1192, 1024, 1025, 1023, 1021, 1022, 1321, 1366, 1365};

// The sensor pictures of the status word: bit, picture, bitmap when set, when clear.
const struct
{
    DWORD bit;
    int picture;
    UINT set, clear;
} kStatusPictures[] = {
    {0x04000000, IDC_QA_DOOR, 142, 141},   {0x02000000, IDC_QA_REGIST, 144, 139},
    {0x01000000, IDC_QA_FEED, 143, 140},   {0x80000000, IDC_QA_START, 137, 138},
    {0x00000400, IDC_QA_FLAPPER, 224, 223},
};

CString ByteToHexText(BYTE value)
{
    CString text;
    text.Format("%02X", value);
    return text;
}

// The models whose dialog shows the serial controls and the start and flapper pictures.
BOOL IsModelWithSerialEdit() { return CScanner::IsModelH365Group() || CScanner::IsModelH480(); }

// Enables and shows, or disables and hides, a control; an id with no control is ignored.
void ShowControl(CWnd* pDlg, int nID, BOOL show)
{
    if (CWnd* p = pDlg->GetDlgItem(nID))
    {
        p->EnableWindow(show);
        p->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

struct LaunchArg
{
    CFactoryQAMode* pDialog;
    int nIndex;
};

// Fits LaunchApplication to the wait dialog's job type. The argument lives on the caller's stack,
// which is fine only because Run returns after the job has ended.
int LaunchJob(LPVOID pArg)
{
    LaunchArg* a = static_cast<LaunchArg*>(pArg);
    return a->pDialog->LaunchApplication(a->nIndex);
}

int LightAdjustmentJob(LPVOID)
{
    const int mode = 0;
    return RunDokotaiAdjustment(&mode);
}

int FeedSensorJob(void*) { return GetScanner()->FeedSensorAdjustment(); }
} // namespace

struct CFactoryQAMode::Status
{
    // The dialog and the poll thread each hold a shared_ptr to this state, so it lasts until the
    // later of the two lets go.
    Status() { InitializeCriticalSection(&lock); }
    ~Status() { DeleteCriticalSection(&lock); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    // Held by the poll thread around each status read and by the long steps for their whole run,
    // so the two never talk to the scanner at the same time.
    CRITICAL_SECTION lock;
    // The poll thread's stop request, which it reads without taking the lock.
    std::atomic<bool> stop{false};
    // Cleared when the dialog stops waiting for the thread, so a late thread posts nowhere.
    std::mutex windowMutex;
    HWND hWnd = NULL;
};

BEGIN_MESSAGE_MAP(CFactoryQAMode, CDialog)
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_QA_SET_SERIAL, &CFactoryQAMode::OnBnClickedSetSerial)
ON_BN_CLICKED(IDC_QA_SERIAL_INPUT, &CFactoryQAMode::OnBnClickedSerialInput)
ON_MESSAGE(CFactoryQAMode::WM_SERIAL_STEP_DONE, &CFactoryQAMode::OnSerialStepDone)
ON_BN_CLICKED(IDC_QA_SCALE_ADJUST, &CFactoryQAMode::OnBnClickedScaleAdjustment)
ON_MESSAGE(CFactoryQAMode::WM_SCALE_STEP_DONE, &CFactoryQAMode::OnScaleStepDone)
ON_BN_CLICKED(IDC_QA_ALL_ADJUST, &CFactoryQAMode::OnBnClickedAllAdjustment)
ON_MESSAGE(CFactoryQAMode::WM_ADJUST_STEP_DONE, &CFactoryQAMode::OnAdjustStepDone)
ON_BN_CLICKED(IDC_QA_GO_TO_APP, &CFactoryQAMode::OnBnClickedGoToApplication)
ON_BN_CLICKED(IDC_QA_WIFI_TEST, &CFactoryQAMode::OnBnClickedWifiTest)
ON_BN_CLICKED(IDC_QA_SELECT_APP, &CFactoryQAMode::OnBnClickedSelectApp)
ON_BN_CLICKED(IDC_QA_REPAIR, &CFactoryQAMode::OnBnClickedRepair)
ON_CBN_SELENDOK(IDC_QA_MODE_COMBO, &CFactoryQAMode::OnCbnSelchangeModeCombo)
ON_MESSAGE(CFactoryQAMode::WM_SENSOR_STATUS_CHANGED, &CFactoryQAMode::OnSensorStatusChanged)
END_MESSAGE_MAP()

CFactoryQAMode::CFactoryQAMode(CWnd* pParent)
    : CDialog(IDD_FACTORY_QA, pParent), m_bWifi(0), m_pStatus(std::make_shared<Status>()), m_hStatusThread(NULL),
      m_nAdjustNesting(0), m_nAdjustCount(0), m_hIcon(NULL)
{
}

// Covers a window that was never destroyed; StopStatusThread does nothing once the handle has been
// cleared.
CFactoryQAMode::~CFactoryQAMode() { StopStatusThread(); }

void CFactoryQAMode::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < 11; ++i)
        DDX_Control(pDX, kPictureIds[i], m_Pictures[i]);
    DDX_Control(pDX, IDC_QA_MODE_COMBO, m_ModeCombo);
    DDX_Control(pDX, IDC_QA_SERIAL, m_SerialEdit);
}

BOOL CFactoryQAMode::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hIcon = AfxLoadIcon(IDR_MAINFRAME);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    for (int i = 0; i < kBitmapCount; ++i)
        m_Bitmaps[i].LoadBitmap(kBitmapIds[i]);
    m_DoneBitmap.LoadBitmap(IDB_DONE_MARK);
    for (int i = 0; i < kSlotCount; ++i)
    {
        // Slot 0 reads "Selected Application", and each later slot adds its index: "Selected
        // Application1" and so on.
        CString entry = kSlotEntry;
        if (i > 0)
            entry.AppendFormat("%d", i);
        m_strApplications[i] = ReadArchiveString(m_Slots[i], kSection, entry, "");
    }

    CScannerZelto* pScanner = GetScanner();
    CString serial;
    if (IsModelWithSerialEdit())
    {
        // Only these models get the serial controls and the extra pictures; the Wi-Fi test appears
        // only when the Model section's Wifi entry is TRUE, case ignored.
        for (int id : {IDC_QA_START, IDC_QA_FLAPPER, IDC_QA_SERIAL_INPUT, IDC_QA_SERIAL_PREFIX, IDC_QA_SERIAL_BODY,
                       IDC_QA_SET_SERIAL})
            ShowControl(this, id, TRUE);
        if (ReadProgramIniString("Model", "Wifi", "FALSE").CompareNoCase("TRUE") == 0)
        {
            m_bWifi = 1;
            ShowControl(this, IDC_QA_WIFI_TEST, TRUE);
        }
        // The prefix was read into 64 bytes.
        const CString prefix = ReadProgramIniString("Serial Number", pScanner->GetModel(), "QKR").Left(63);
        SetDlgItemText(IDC_QA_SERIAL_PREFIX, prefix);
        try
        {
            CServiceData page;
            pScanner->ReadServiceData(page);
            serial = page.GetSerialText();
            // The stored serial begins with the prefix, and the rest goes in the body field:
            // prefix "QKR" and serial "QKR12345" show "12345".
            SetDlgItemText(IDC_QA_SERIAL_BODY, serial.Mid(prefix.GetLength()));
        }
        catch (CCmdError* e)
        {
            // A failed service data read leaves the serial empty; the error is freed without a
            // box.
            CCmdErrorPtr own(e);
        }
    }
    LocalizeDialog(this);
    ShowIdentity(serial);
    SetDlgItemText(IDC_QA_REGION, ReadProgramIniString("Wireless", "REGION", "Unknown"));
    // The poll thread posts to m_hWnd, so it starts only once the window exists.
    if (!StartStatusThread())
        return FALSE;
    // The prefix and body fields are hidden again after being filled, and the single serial edit
    // shows in their place.
    m_SerialEdit.ShowWindow(SW_SHOW);
    GetDlgItem(IDC_QA_SERIAL_BODY)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_QA_SERIAL_PREFIX)->ShowWindow(SW_HIDE);
    return TRUE;
}

void CFactoryQAMode::SetDlgItemHexIfChanged(int nID, BYTE value)
{
    // The control is rewritten only on a change, so an unchanged value causes no repaint.
    const CString text = ByteToHexText(value);
    CString old;
    GetDlgItemText(nID, old);
    if (old != text)
        SetDlgItemText(nID, text);
}

void CFactoryQAMode::ShowIdentity(const CString& serial)
{
    SetDlgItemText(IDC_QA_IDENTITY, GetScanner()->GetInquiryText() + "\t" + serial);
}

void CFactoryQAMode::ShowDone(int nID)
{
    SendDlgItemMessageA(m_hWnd, nID, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(HBITMAP(m_DoneBitmap.GetSafeHandle())));
    GetDlgItem(nID)->ShowWindow(SW_SHOW);
}

void CFactoryQAMode::ShowError(CCmdError* e) { ShowCmdError(this, e); }

// ---- Status thread ----

BOOL CFactoryQAMode::StartStatusThread()
{
    // Reset first, so a thread started after an earlier stop does not end at once; the window
    // handle is set before the thread can post.
    m_pStatus->stop = false;
    {
        std::lock_guard<std::mutex> g(m_pStatus->windowMutex);
        m_pStatus->hWnd = m_hWnd;
    }
    // The thread gets its own shared_ptr to the state, so the state outlives the dialog if the
    // thread is still inside a command.
    return StartSharedStateWorker(&CFactoryQAMode::StatusPollThread, m_pStatus, &m_hStatusThread);
}

void CFactoryQAMode::StopStatusThread()
{
    if (!m_hStatusThread)
        return;
    m_pStatus->stop = true;
    // Waits at most kStopWaitMs. After that the thread is left to run on its own copy of the
    // state.
    if (WaitForSingleObject(m_hStatusThread, kStopWaitMs) == WAIT_TIMEOUT)
        LogPrintf("CFactoryQAMode : the status thread is still in a command; it ends when the command does\n");
    {
        std::lock_guard<std::mutex> g(m_pStatus->windowMutex);
        m_pStatus->hWnd = NULL;
    }
    // Only the dialog's copy of the handle is closed here.
    CloseHandle(m_hStatusThread);
    m_hStatusThread = NULL;
}

UINT CFactoryQAMode::StatusPollThread(LPVOID pParam)
{
    // Takes over the heap-held shared_ptr that StartSharedStateWorker passed; freeing it on return
    // drops the thread's share of the state.
    const std::unique_ptr<std::shared_ptr<Status>> held(static_cast<std::shared_ptr<Status>*>(pParam));
    Status& s = **held;
    // A step holds the lock for minutes; the stop must still get through.
    auto takeLock = [&s] {
        // Polls with 10 ms sleeps instead of blocking, and gives up with false once stop is set.
        while (!TryEnterCriticalSection(&s.lock))
        {
            if (s.stop)
                return false;
            Sleep(10);
        }
        return true;
    };
    // The first read waits one poll period.
    Sleep(kPollMs);
    if (!takeLock())
        return 0;
    // -1 as the starting value makes the first reading differ, so it is posted.
    LONG last = -1;
    while (!s.stop)
    {
        DWORD value = 0;
        try
        {
            CByteArray block;
            GetScanner()->ReadSensorStatus(block);
            value = SensorStatusWord(block);
        }
        catch (CCmdError* e)
        {
            // A failed read counts as the word 0, so every picture shows its bit clear.
            CCmdErrorPtr own(e);
            value = 0;
        }
        LONG next = LONG(value);
        if (next != last)
        {
            std::lock_guard<std::mutex> g(s.windowMutex);
            // With no window, or when the post fails, next becomes -1, so the same value is tried
            // again on the next round.
            if (!s.hWnd || !::PostMessageA(s.hWnd, WM_SENSOR_STATUS_CHANGED, 0, LPARAM(value)))
                next = -1;
        }
        // The lock is released for the sleep, which is when a step can take it.
        LeaveCriticalSection(&s.lock);
        Sleep(kPollMs);
        // When stop is seen while waiting, takeLock returns without the lock, so the thread
        // returns without releasing it.
        if (!takeLock())
            return 0;
        last = next;
    }
    // The loop ends still holding the lock from the last takeLock, so it is released here.
    LeaveCriticalSection(&s.lock);
    return 0;
}

LRESULT CFactoryQAMode::OnSensorStatusChanged(WPARAM, LPARAM lParam)
{
    const DWORD word = DWORD(lParam);
    // Finds the loaded bitmap for a resource id through its index in kBitmapIds; an id that was
    // not loaded gives NULL.
    auto bitmap = [this](UINT id) -> HBITMAP {
        for (int i = 0; i < kBitmapCount; ++i)
            if (kBitmapIds[i] == id)
                return HBITMAP(m_Bitmaps[i].GetSafeHandle());
        return NULL;
    };
    // Example: the word 0x04000000 gives the door picture bitmap 142, and the other four pictures
    // their clear bitmaps.
    if (IsModelWithSerialEdit())
        for (const auto& p : kStatusPictures)
            SendDlgItemMessageA(m_hWnd, p.picture, STM_SETIMAGE, IMAGE_BITMAP,
                                LPARAM(bitmap((word & p.bit) ? p.set : p.clear)));
    // The wireless picture is set for every model.
    SendDlgItemMessageA(m_hWnd, IDC_QA_WIRELESS, STM_SETIMAGE, IMAGE_BITMAP,
                        LPARAM(bitmap(GetScanner()->IsWirelessConnected() ? IDB_QA_WIRELESS : IDB_QA_WIRED)));
    return 0;
}

void CFactoryQAMode::OnDestroy()
{
    CDialog::OnDestroy();
    // Until the stop takes effect, a post that the thread makes to the destroyed window fails and
    // is tried again.
    StopStatusThread();
}

// ---- Keys and closing ----

BOOL CFactoryQAMode::PreTranslateMessage(MSG* pMsg)
{
    // The key message goes to the control that has the focus.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd &&
        pMsg->hwnd == ::GetDlgItem(m_hWnd, IDC_QA_SERIAL_BODY))
    {
        // Enter in the serial body writes the number at once and moves the focus to the scale
        // adjustment button, just as the Set button does.
        WriteSerialNumber();
        SendMessage(WM_NEXTDLGCTL, WPARAM(::GetDlgItem(m_hWnd, IDC_QA_SCALE_ADJUST)), TRUE);
        // The key is consumed, so the dialog's default handling does not also act on it.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Enter elsewhere does not close the dialog.
void CFactoryQAMode::OnOK() {}

// Esc and the close command go through the same logging close.
void CFactoryQAMode::OnCancel() { OnBnClickedClose(); }

void CFactoryQAMode::OnBnClickedClose()
{
    CString title;
    GetWindowText(title);
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    // The day's file is named from the window title and the date, in the current folder.
    const std::string file = DailyLogName((LPCSTR)title, now.wYear, now.wMonth, now.wDay);
    const CString region = ReadProgramIniString("Wireless", "REGION", "Unknown");
    // A failed log write is reported but does not stop the close.
    if (!AppendDailyLog(file, (LPCSTR)m_strSerialNumber, (LPCSTR)m_strMacAddress, (LPCSTR)m_strSsid,
                        (LPCSTR)region, now.wHour, now.wMinute, now.wSecond))
        AfxMessageBox(LocGetString("Cannot open log file."), MB_OK);
    // The service counters are cleared on every close; a failure is ignored.
    try
    {
        GetScanner()->ClearServiceCounters();
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr own(e);
    }
    EndDialog(IDCANCEL);
}

// ---- Step 1: the serial number ----

void CFactoryQAMode::WriteSerialNumber()
{
    CString prefix, body;
    GetDlgItemText(IDC_QA_SERIAL_PREFIX, prefix);
    GetDlgItemText(IDC_QA_SERIAL_BODY, body);
    // At most 15 characters go into the 16-byte field: prefix "QKR" with body "123456789012345"
    // gives "QKR123456789012".
    const CString text = (prefix + body).Left(15);
    CMsgBuffer field(16);
    for (int i = 0; i < text.GetLength(); ++i)
        field.SetByte(i, BYTE(text[i]));
    try
    {
        GetScanner()->SetSerialNumber(field);
        ShowIdentity(text);
        // The window repaints with the new identity before the done mark appears.
        UpdateWindow();
        ShowDone(IDC_QA_DONE_SERIAL);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CFactoryQAMode::OnBnClickedSetSerial()
{
    WriteSerialNumber();
    // Focus moves on to scale adjustment whether or not the write succeeded.
    SendMessage(WM_NEXTDLGCTL, WPARAM(::GetDlgItem(m_hWnd, IDC_QA_SCALE_ADJUST)), TRUE);
}

void CFactoryQAMode::OnBnClickedSerialInput()
{
    CSerialInputDlg dlg;
    dlg.m_bWifi = m_bWifi;
    if (LocDoModal(dlg, IDD_SERIAL_INPUT) != IDOK)
        return;
    m_strSerialNumber = dlg.m_strSerialNumber;
    m_strMacAddress = dlg.m_strMacAddress;
    m_strSsid = dlg.m_strSsid;
    // A number shorter than 8 characters is shown as entered and nothing is written: "A1234" gives
    // the message.
    if (m_strSerialNumber.GetLength() < 8)
    {
        SetDlgItemText(IDC_QA_SERIAL, m_strSerialNumber);
        AfxMessageBox(LocGetString("Length of serial number is invalid!"), MB_OK);
        return;
    }
    // Only the last 8 characters are kept: "QKR2012345678" writes "12345678", with zero bytes
    // filling the rest of the field.
    const CString serial = m_strSerialNumber.Right(8);
    SetDlgItemText(IDC_QA_SERIAL, serial);
    try
    {
        CScannerZelto* pScanner = GetScanner();
        CServiceData page;
        pScanner->ReadServiceData(page);
        CByteArray field;
        field.SetSize(CServiceData::kSerialLength);
        for (int i = 0; i < CServiceData::kSerialLength; ++i)
            field[i] = i < serial.GetLength() ? BYTE(serial[i]) : 0;
        page.SetSerialBytes(field);
        pScanner->WriteServiceData(page);
        ShowDone(IDC_QA_DONE_SERIAL);
        // Read back, so the identity line shows what the unit stored.
        CServiceData written;
        pScanner->ReadServiceData(written);
        ShowIdentity(written.GetSerialText());
        // Posted, so the prompt for the next sheet comes after this handler and the input dialog
        // have returned.
        PostMessage(WM_SERIAL_STEP_DONE);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// ---- Paper waits ----

int CFactoryQAMode::IsPaperPresentCallback() { return GetScanner()->TryLoadPaper(); }

BOOL CFactoryQAMode::WaitForSheet(LPCSTR message)
{
    CStartSignalDialog dlg;
    // WaitTime comes from the Feeder section, 2000 by default; atoi gives 0 for text that is not a
    // number.
    dlg.SetWaitTime(atoi(ReadProgramIniString("Feeder", "WaitTime", "2000")));
    dlg.SetCallback(&CFactoryQAMode::IsPaperPresentCallback);
    dlg.SetMessage(LocGetString(message));
    return LocDoModal(dlg, IDD_START_SIGNAL) == IDOK;
}

LRESULT CFactoryQAMode::OnSerialStepDone(WPARAM, LPARAM)
{
    // Each step's done message asks for the next sheet and, when it is confirmed, runs the next
    // step; a cancel stops the chain there.
    if (WaitForSheet("縮率調整用原稿をセットしてください。"))
        OnBnClickedScaleAdjustment();
    return 0;
}

LRESULT CFactoryQAMode::OnScaleStepDone(WPARAM, LPARAM)
{
    if (WaitForSheet("光量調整用原稿をセットしてください。"))
        OnBnClickedAllAdjustment();
    return 0;
}

// ---- Step 2: the scale rate ----

BOOL CFactoryQAMode::RunScaleAdjustmentDialog()
{
    CAdjustmentDlg dlg;
    dlg.m_bCheckSensorAgain = TRUE;
    dlg.m_bScaleRate = TRUE;
    dlg.m_bSecondObjectPosition = TRUE;
    dlg.m_nNumber = 0;
    return LocDoModal(dlg, IDD_ADJUSTMENT) == IDOK;
}

void CFactoryQAMode::AppendScaleLog()
{
    CString title;
    GetWindowText(title);
    // A nonzero NoFactoryLog in the profile section named by the window title turns this log off.
    if (AfxGetApp()->GetProfileInt(title, "NoFactoryLog", 0) != 0)
        return;
    FILE* f = std::fopen(kScaleLog, "a");
    if (!f)
        return;
    try
    {
        CScannerZelto* pScanner = GetScanner();
        CServiceData page;
        pScanner->ReadServiceData(page);
        BYTE field[CServiceData::kSerialLength] = {};
        for (int i = 0; i < CServiceData::kSerialLength; ++i)
            field[i] = page.GetByte(CServiceData::kSerialOffset + i);
        WORD scale = 0;
        pScanner->GetFactoryScale(&scale);
        // One line per unit: its serial, a tab, and the scale deviation in percent.
        std::fputs(ScaleLogLine(field, scale).c_str(), f);
    }
    catch (CCmdError* e)
    {
        // A read error still closes the file, and nothing is written for that unit.
        CCmdErrorPtr own(e);
    }
    std::fclose(f);
}

void CFactoryQAMode::OnBnClickedScaleAdjustment()
{
    {
        // The status poll is held off for the whole step. The lock is released before the done
        // message is posted, so the next step can take it again.
        CCritSectionLock lock(&m_pStatus->lock);
        // Other models skip the dialog and count as done.
        if (CScanner::IsModelH365Group() || CScanner::IsModelH480() || CScanner::IsModelH390Group())
        {
            // A cancelled dialog ends the chain, with no done mark and no next prompt.
            if (!RunScaleAdjustmentDialog())
                return;
            AppendScaleLog();
        }
        ShowDone(IDC_QA_DONE_SCALE);
    }
    PostMessage(WM_SCALE_STEP_DONE);
}

// ---- Step 3: all adjustments ----

BOOL CFactoryQAMode::RunAllAdjustmentDialog()
{
    CAdjustmentDlg dlg;
    dlg.m_bCheckSensorAgain = TRUE;
    dlg.m_bRegist = TRUE;
    // The run number counts up through the step: the adjustment dialog gets 1 and the light
    // adjustment text then shows "No.2".
    dlg.m_nNumber = ++m_nAdjustCount;
    return LocDoModal(dlg, IDD_ADJUSTMENT) == IDOK;
}

BOOL CFactoryQAMode::RunLightAdjustment()
{
    CString text;
    text.Format("No.%d\n\n", ++m_nAdjustCount);
    text += LocGetString("Wait!\nA minute to complete for Light Adjustment.");
    CWaitDialog wait;
    wait.SetText(text, FALSE);
    // The job runs on the wait dialog's worker while this thread keeps the status lock.
    const int result = wait.Run(&LightAdjustmentJob, NULL);
    // The wait dialog shows no progress: the correction's status texts are dropped, not left queued.
    CScanner::ResetMessageList(GetScanner()->m_StatusList);
    // A failed correction skips the arrival wait and ends the step.
    if (result != 0)
        return FALSE;
    CWaitDeviceArrival arrival;
    arrival.m_nMode = 2;
    arrival.m_strText = LocGetString("Wait!\nA little more.");
    LocDoModal(arrival, IDD_WAIT_DEVICE_ARRIVAL);
    return TRUE;
}

BOOL CFactoryQAMode::RunFeedSensorAdjustmentDialog()
{
    CAdjustmentDlg dlg;
    dlg.m_pJob = &FeedSensorJob;
    return LocDoModal(dlg, IDD_ADJUSTMENT) == IDOK;
}

void CFactoryQAMode::CheckSensorStatus()
{
    try
    {
        CScannerZelto* pScanner = GetScanner();
        CByteArray values;
        pScanner->ReadAdValues(values);
        // A fourth A/D value of 80 or more is reported as a paper detect fault; a shorter list
        // skips that test.
        if (values.GetSize() > 3 && values[3] >= 80)
            AfxMessageBox(LocGetString("Error Feed unit paper detect sensor."), MB_OK);
        const int reference = pScanner->GetFeedSensorInitialValue();
        LogPrintf("CheckSensorStatus CurrentReferenceValue %d\n", reference);
        // Example: 1850 is reported and 1900 passes. Both tests only warn, and the step goes on.
        if (reference < 1900)
        {
            CString text;
            text.Format(LocGetFormat("Error Feed Sensor Current Initial Value:%d"), reference);
            AfxMessageBox(text, MB_OK);
        }
    }
    catch (CCmdError* e)
    {
        // Read errors are dropped, and the step still counts as done.
        CCmdErrorPtr own(e);
    }
}

void CFactoryQAMode::OnBnClickedAllAdjustment()
{
    {
        CCritSectionLock lock(&m_pStatus->lock);
        CNestedAdjustment nesting(m_nAdjustNesting);
        m_nAdjustCount = 0;
        // A cancel or a failure in either adjustment leaves without the done mark or the next
        // step.
        if (!RunAllAdjustmentDialog() || !RunLightAdjustment())
            return;
        // A unit whose feed sensor could not be adjusted must not go on to the application as done.
        if (!CScanner::IsModel7840Group() && !RunFeedSensorAdjustmentDialog())
            return;
        // User level 5 also clears the counters, and level 1 gets a completion box.
        if (GetUserLevel() == 5)
        {
            CAdjustmentDlg dlg;
            dlg.m_bClearCounters = TRUE;
            LocDoModal(dlg, IDD_ADJUSTMENT);
        }
        if (IsModelWithSerialEdit())
            CheckSensorStatus();
        if (GetUserLevel() == 1)
            AfxMessageBox(LocGetString("Completed"), MB_OK);
        ShowDone(IDC_QA_DONE_ADJUST);
        // Posted while the lock is still held, but handled only after this handler has returned
        // and released it.
        PostMessage(WM_ADJUST_STEP_DONE);
    }
}

LRESULT CFactoryQAMode::OnAdjustStepDone(WPARAM, LPARAM)
{
    OnBnClickedGoToApplication();
    return 0;
}

// ---- Step 4: the scanning application ----

BOOL CFactoryQAMode::ReopenScanner()
{
    // Keeps trying to open until it succeeds or the user answers No.
    while (!GetScanner()->Open(3))
        if (MessageBox(LocGetString("Cannot find scanner. Retry?"), "", MB_YESNO) != IDYES)
            return FALSE;
    return TRUE;
}

void CFactoryQAMode::OnBnClickedGoToApplication()
{
    CScannerZelto* pScanner = GetScanner();
    try
    {
        pScanner->ClearServiceCounters();
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr own(e);
    }
    Invalidate();
    UpdateWindow();
    // The poll is stopped and the device closed before the application starts, so nothing here
    // sends commands while it runs.
    StopStatusThread();
    pScanner->FlushEventData();
    pScanner->CloseDevice();
    Sleep(100);

    // Slot 1 is used when the inquiry text contains "7340", slot 0 otherwise.
    LaunchArg arg{this, pScanner->GetInquiryText().Find("7340") >= 0 ? 1 : 0};
    CWaitDialog wait;
    wait.SetText(LocGetString("Runnning the Application"), FALSE);
    // The wait dialog's result is not examined; the step goes on either way.
    wait.Run(&LaunchJob, &arg);

    // Wired units end the dialog here with the handed-over result; wireless units reopen the
    // scanner and stay for the Wi-Fi test.
    if (!m_bWifi)
    {
        EndDialog(RESULT_HANDED_OVER);
        return;
    }
    if (!ReopenScanner())
    {
        StopStatusThread();
        EndDialog(IDCANCEL);
    }
}

int CFactoryQAMode::LaunchApplication(int nIndex)
{
    LogPrintf("iIndex = %d\n", nIndex);
    const CString path = m_strApplications[nIndex];
    const std::string inquiry = (LPCSTR)GetScanner()->GetInquiryText();
    if (!LaunchProgram((LPCSTR)path, inquiry))
    {
        LogPrintf("Cannot start process\n");
        // Otherwise the unit would leave the line as if it had been through the application.
        CString text;
        text.Format(LocGetFormat("Cannot start \"%s\"."), (LPCSTR)path);
        ::MessageBoxA(GetSafeHwnd(), text, "", MB_OK | MB_TOPMOST);
        return 0;
    }
    // After a launch, every slot's path is saved back to the archive.
    for (int i = 0; i < kSlotCount; ++i)
    {
        m_Slots[i] = m_strApplications[i];
        WriteArchiveString(m_Slots[i]);
    }
    return 0;
}

void CFactoryQAMode::OnBnClickedSelectApp()
{
    CString filter;
    // Gives "exe File(*.exe)|*.exe|All Files(*.*)|*.*||".
    filter.Format("%s File(*.%s)|*.%s|All Files(*.*)|*.*||", "exe", "exe", "exe");
    CString title;
    title.Format("%sで起動するアプリケーションを選んでください。", "SX-H480");
    // One file is chosen per slot, in slot order. A cancel leaves the later slots unchanged and
    // launches nothing.
    for (int i = 0; i < kSlotCount; ++i)
    {
        // No default extension: executables here have none, and one added would name another file.
        CFileDialog dlg(TRUE, NULL, NULL, 0, filter, this);
        dlg.m_ofn.lpstrTitle = title;
        // Executables here carry no ".exe": the picker opens on "All Files".
        dlg.m_ofn.nFilterIndex = 2;
        if (dlg.DoModal() != IDOK)
            return;
        // With no extension to drop, the slot keeps the whole path.
        m_strApplications[i] = dlg.GetPathName().Left(259);
    }
    // Once every slot is chosen, the launch follows at once.
    OnBnClickedGoToApplication();
}

// ---- Step 5: the wireless link ----

int CFactoryQAMode::SaveWifiParameters()
{
    CNetworkParamDlg params;
    CString key;
    // The key is made from the SSID; without one, nothing is sent and the job answers -1.
    if (!CScanner::MakeWirelessKey(m_strSsid, &key))
    {
        ::MessageBoxA(GetSafeHwnd(), LocGetString("The default security key cannot be made."), "",
                      MB_OK | MB_TOPMOST);
        return -1;
    }
    params.m_strSerialNumber = m_strSerialNumber;
    params.m_strMacAddress = m_strMacAddress;
    params.m_strApSsid = m_strSsid;
    params.m_strApSecurityKey = key;
    params.m_bDeviceParams = 1;
    params.m_bStParams = 1;
    // A command error goes to the wait dialog, which shows it and answers -1.
    params.RunCommandFiles();
    return 0;
}

void CFactoryQAMode::OnBnClickedWifiTest()
{
    // The status poll stays held off through the whole test, modal dialogs included.
    CCritSectionLock lock(&m_pStatus->lock);
    CScannerZelto* pScanner = GetScanner();
    if (!pScanner->IsWirelessConnected())
    {
        CWaitDialog wait;
        wait.SetText(LocGetString("Saving the Wi-Fi parameters for the factory QA..."), FALSE);
        // A nonzero job result leaves the test before the registration with the network utility.
        if (wait.Run([](LPVOID p) { return static_cast<CFactoryQAMode*>(p)->SaveWifiParameters(); }, this) != 0)
            return;
        RegisterWithNetworkUtility((LPCSTR)m_strMacAddress);
    }
    // A unit already on the link keeps its parameters, but the worker still pushes "WIRELESS"
    // before the module's check.
    CWaitDeviceArrival arrival;
    arrival.m_nMode = 1;
    arrival.m_bCancelAllowed = TRUE;
    arrival.m_strText = LocGetString("\n\n\nPush \"WIRELESS\" button.");
    // A cancelled wait leaves the dialog only when the scanner cannot be found again; once it is
    // reopened, the test goes on.
    if (LocDoModal(arrival, IDD_WAIT_DEVICE_ARRIVAL, 14) == IDCANCEL && !ReopenScanner())
    {
        StopStatusThread();
        EndDialog(IDCANCEL);
        return;
    }
    CNetworkParamDlg dlg;
    if (LocDoModal(dlg, IDD_NETWORK_PARAM, 14) != IDOK)
        return;
    try
    {
        static const BYTE kCommit[] = {0x2A, 0x00, 0xB0, 0x00, 0x80, 0x00, 0x00, 0x00, 0x01, 0x00};
        // Sent with a one-byte zero payload; success shows the Wi-Fi done mark.
        CCDB cdb(kCommit, sizeof(kCommit));
        const BYTE data = 0x00;
        pScanner->Write(cdb, &data, 1);
        ShowDone(IDC_QA_DONE_WIFI);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// ---- Repair and the image sensor type ----

void CFactoryQAMode::OnBnClickedRepair()
{
    // The poll is held off while the main tool dialog runs over this one.
    CCritSectionLock lock(&m_pStatus->lock);
    CZeltoToolDlg dlg;
    LocDoModal(dlg, IDD_ZELTOTOOL_DIALOG);
    // The combo is refreshed from the unit after the tool dialog closes.
    UpdateModeCombo();
}

void CFactoryQAMode::UpdateModeCombo()
{
    CScannerZelto* pScanner = GetScanner();
    // Only the H390 group at revision "0.08" or later has the setting; the revision is compared as
    // text.
    if (!CScanner::IsModelH390Group() || pScanner->GetRevision().Compare("0.08") < 0)
        return;
    try
    {
        BYTE front = 0, back = 0;
        pScanner->GetImageSensorType(&front, &back);
        const int count = m_ModeCombo.GetCount();
        // An out-of-range or mismatched front and back type both show entry 0: front 1 with back 2
        // shows 0.
        if (front >= count)
            front = 0;
        if (back >= count)
            back = 0;
        if (front != back)
            front = back = 0;
        m_ModeCombo.SetCurSel(front);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CFactoryQAMode::OnCbnSelchangeModeCombo()
{
    const int sel = m_ModeCombo.GetCurSel();
    // Only entries 0 to 2 are sent, and the same type goes to both sides.
    if (sel < 0 || sel > 2)
        return;
    try
    {
        GetScanner()->SetImageSensorType(BYTE(sel), BYTE(sel));
    }
    catch (CCmdError* e)
    {
        ShowError(e);
        return;
    }
    // Reads the type back, so the combo shows what the unit took.
    UpdateModeCombo();
}
