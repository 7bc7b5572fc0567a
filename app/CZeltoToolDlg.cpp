/*
 * The main service dialog: it shows and enables its buttons by user level and scanner model, shows
 * the unit's total count, inquiry text and serial number, and opens a modal sub-dialog or runs a
 * scanner job for each button. The jobs run through CAdjustmentDlg or CWaitDialog as plain
 * functions that take a void* argument. The adjustment chain numbers its steps through
 * m_nAdjustmentNesting and m_nStepNumber. A cancelled or failed step throws a user exception,
 * which ends the rest of the chain. The TIFF job stores its error in m_pKeptError, and the UI
 * thread shows it after the runner closes.
 */
#include "CZeltoToolDlg.h"

#include <memory>

#include "AfeFormulas.h"
#include "CADConDlg.h"
#include "CAboutDlg.h"
#include "CAdjustmentDlg.h"
#include "CCheckDeviceDlg.h"
#include "CCheckWizard.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CCmosMonitorDlg.h"
#include "CCountersDlg.h"
#include "CDCONCheckDlg.h"
#include "CFileDialog.h"
#include "CFirmLoadDialog.h"
#include "CHardwareDlg.h"
#include "CImprinterResistDlg.h"
#include "CmdErrorBox.h"
#include "CMotorDlg.h"
#include "CNestedAdjustment.h"
#include "CNetworkParamDlg.h"
#include "CScallingControlDialog.h"
#include "CScannerCfgDlg.h"
#include "CScannerZelto.h"
#include "CSerialNumberDlg.h"
#include "CSetMaximumDocumentSizeDlg.h"
#include "CSetSleepModeDlg.h"
#include "CTabrinSettingDlg.h"
#include "CTestDlg.h"
#include "CWaitDeviceArrival.h"
#include "CWaitDialog.h"
#include "DebugLog.h"
#include "DokotaiAdjustment.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
// System-menu command ids must leave the low four bits clear, because OnSysCommand masks them with
// 0xFFF0; 0x10 passes that mask unchanged.
const UINT kAboutCommand = 0x10;

// Shown and enabled from level 5 on; the ids without a control are skipped.
const int kFactoryButtons[] = {IDC_TEST,       1021,          IDC_TEST_SCAN,
                               1019,           1030,          IDC_ALL_ADJUSTMENT,
                               1023,           1128,          IDC_CMOS_MONITOR,
                               IDC_ADCON,      IDC_HARDWARE,  IDC_INFRARED_LIGHT,
                               IDC_LIGHT_ADJUSTMENT_BY_PLATE, IDC_BOARD_CHECK, IDC_NW};

// Item i stands for image sensor type i and also uses image i of the IDB_IMAGE_SENSOR strip, so
// the order must match the bitmap.
const char* const kImageSensorItems[] = {"Image sensor version unknown.", "Image sensor version 1.",
                                         "Image sensor version 2."};
// Must equal the number of entries in kImageSensorItems; both UpdateImageSensorCombo and
// OnCbnSelendokImageSensor use it as the upper bound for sensor types.
const int kImageSensorItemCount = 3;

// The job that OnBnClickedClear runs under CWaitDialog. It always returns 0, so a failed clear is
// not reported as a failed job; the counters shown afterwards are the only sign of it.
int ClearCountersProc(LPVOID)
{
    try
    {
        GetScanner()->ClearServiceCounters();
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr own(e);
    }
    return 0;
}

// The result of FeedSensorAdjustment becomes the job's result; the argument is ignored.
int DocumentSensorJob(void*) { return GetScanner()->FeedSensorAdjustment(); }

// Shared by the system-menu entry and the About button, so both show the same localized box.
void RunAboutBox()
{
    CAboutDlg dlg;
    LocDoModal(dlg, IDD_ABOUTBOX);
}
} // namespace

BEGIN_MESSAGE_MAP(CZeltoToolDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_QUERYDRAGICON()
ON_WM_DEVICECHANGE()
ON_MESSAGE(WM_START_MONITOR_MODE, &CZeltoToolDlg::OnStartMonitorMode)
ON_CBN_SELENDOK(IDC_IMAGE_SENSOR, &CZeltoToolDlg::OnCbnSelendokImageSensor)
ON_BN_CLICKED(IDC_CLOSE, &CZeltoToolDlg::OnBnClickedClose)
ON_BN_CLICKED(IDC_COUNTER, &CZeltoToolDlg::OnBnClickedCounter)
ON_BN_CLICKED(IDC_ABOUT, &CZeltoToolDlg::OnBnClickedAbout)
ON_BN_CLICKED(IDC_MECHA, &CZeltoToolDlg::OnBnClickedMecha)
ON_BN_CLICKED(IDC_HARDWARE, &CZeltoToolDlg::OnBnClickedHardware)
ON_BN_CLICKED(IDC_CMOS_MONITOR, &CZeltoToolDlg::OnBnClickedCMOSMonitor)
ON_BN_CLICKED(IDC_DCON_CHECK, &CZeltoToolDlg::OnBnClickedDconCheck)
ON_BN_CLICKED(IDC_CHECK_DEVICE, &CZeltoToolDlg::OnBnClickedCheckDevice)
// The adjustment chain (also F1 through the accelerator table) and the light adjustments.
ON_BN_CLICKED(IDC_ALL_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedAllAdjustment)
ON_COMMAND(IDC_ALL_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedAllAdjustment)
ON_BN_CLICKED(IDC_LIGHT_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedLightAdjustment)
ON_BN_CLICKED(IDC_LIGHT_ADJUSTMENT_BY_PLATE, &CZeltoToolDlg::OnBnClickedLightAdjustmentByPlate)
ON_BN_CLICKED(IDC_INITIALIZE, &CZeltoToolDlg::OnBnClickedInitialize)
ON_BN_CLICKED(IDC_FIRM_LOAD, &CZeltoToolDlg::OnBnClickedFirmLoad)
ON_BN_CLICKED(IDC_ADCON, &CZeltoToolDlg::OnBnClickedADCon)
ON_BN_CLICKED(IDC_NW, &CZeltoToolDlg::OnBnClickedNW)
ON_BN_CLICKED(IDC_INFRARED_LIGHT, &CZeltoToolDlg::OnBnClickedInfraredLight)
ON_BN_CLICKED(IDC_SERIAL_NO, &CZeltoToolDlg::OnBnClickedSerialNo)
ON_BN_CLICKED(IDC_CLEAR, &CZeltoToolDlg::OnBnClickedClear)
ON_BN_CLICKED(IDC_DOCUMENT_SENSOR_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedDocumentSensorAdjustment)
ON_BN_CLICKED(IDC_REGISTRATION_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedRegistrationAdjustment)
ON_BN_CLICKED(IDC_SCALE_RATE_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedScaleRateAdjustment)
ON_BN_CLICKED(IDC_ANAPRO_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedAnaproAdjustment)
ON_BN_CLICKED(IDC_DFD_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedDFDAdjustment)
// Dialog jobs
ON_BN_CLICKED(IDC_TEST, &CZeltoToolDlg::OnBnClickedTest)
ON_COMMAND(IDC_TIFF_ADJUSTMENT, &CZeltoToolDlg::OnBnClickedTiffAdjustment)
ON_BN_CLICKED(IDC_IMPRINT_REGISTRATION, &CZeltoToolDlg::OnBnClickedImprintRegistration)
ON_BN_CLICKED(IDC_TEST_SCAN, &CZeltoToolDlg::OnBnClickedTestScan)
ON_COMMAND(IDC_MAXIMUM_DOCUMENT_SIZE, &CZeltoToolDlg::OnBnClickedMaximumDocumentSize)
ON_BN_CLICKED(IDC_MANUAL_ADJUST, &CZeltoToolDlg::OnBnClickedManualAdjust)
ON_BN_CLICKED(IDC_SLEEP, &CZeltoToolDlg::OnBnClickedSleep)
ON_BN_CLICKED(IDC_BOARD_CHECK, &CZeltoToolDlg::OnBnClickedBoardCheck)
END_MESSAGE_MAP()

CZeltoToolDlg::CZeltoToolDlg()
    : m_pKeptError(NULL), m_hAccel(NULL), m_nAdjustmentNesting(0), m_nStepNumber(0), m_hIcon(NULL)
{
    m_hIcon = AfxLoadIcon(IDR_MAINFRAME);
}

// An error that a TIFF job kept and nobody collected is freed here.
CZeltoToolDlg::~CZeltoToolDlg()
{
    delete m_pKeptError;
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
}

// Binds the ComboBoxEx control that OnInitDialog fills with one item per image sensor type.
void CZeltoToolDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IMAGE_SENSOR, m_ImageSensor);
}

void CZeltoToolDlg::ShowControl(int nID, BOOL bEnable)
{
    CWnd* pWnd = GetDlgItem(nID);
    if (!pWnd)
        return;
    pWnd->ShowWindow(SW_SHOW);
    pWnd->EnableWindow(bEnable);
}

// The revision is compared as a string, not as a number. For example, "0.10" >= "0.08" and "1.0"
// >= "0.08" both hold, and "0.07" fails.
BOOL CZeltoToolDlg::HasImageSensorBox() const
{
    return CScanner::IsModelH390Group() && GetScanner()->GetRevision() >= "0.08";
}

BOOL CZeltoToolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Worked cases: level 5 gets every factory button plus Clear and Initialize, level 6 gets the
    // factory buttons without those two, and level 4 gets only the CMOS monitor before monitor
    // mode starts.
    const int level = GetUserLevel();
    if (level >= 5)
        for (int id : kFactoryButtons)
            ShowControl(id);
    if (level == 5)
    {
        ShowControl(IDC_CLEAR);
        ShowControl(IDC_INITIALIZE);
    }
    if (level == 4)
        ShowControl(IDC_CMOS_MONITOR);
    if (CScanner::IsModelH365Group() || CScanner::IsModelH480())
    {
        ShowControl(IDC_MANUAL_ADJUST);
        ShowControl(IDC_DOCUMENT_SENSOR_ADJUSTMENT);
        if (level == 6)
            ShowControl(IDC_SCALE_RATE_ADJUSTMENT);
    }
    if (CScanner::IsModelH390Group())
    {
        ShowControl(IDC_MANUAL_ADJUST);
        if (level >= 3)
            ShowControl(IDC_SCALE_RATE_ADJUSTMENT);
        if (HasImageSensorBox())
        {
            // Every user of a qualifying unit sees the sensor box, but only level 6 can change it.
            ShowControl(IDC_IMAGE_SENSOR, level == 6);
            // 48x48 images with 8-bit colour; the bitmap is cut into 48-pixel-wide images, so its
            // width sets how many exist.
            m_ImageList.Create(48, 48, ILC_COLOR8, 0, 3);
            CBitmap pictures;
            pictures.LoadBitmap(IDB_IMAGE_SENSOR);
            m_ImageList.Add(&pictures, (CBitmap*)NULL);
            m_ImageSensor.SetImageList(&m_ImageList);
            for (int i = 0; i < kImageSensorItemCount; i++)
            {
                COMBOBOXEXITEM item = {};
                item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
                item.iItem = i;
                item.pszText = const_cast<LPSTR>(kImageSensorItems[i]);
                item.iImage = i;
                item.iSelectedImage = i;
                m_ImageSensor.InsertItem(&item);
            }
            // Selects the entry that matches the types the unit reports now.
            UpdateImageSensorCombo();
        }
    }

    // Read before LocalizeDialog, so m_strTitle keeps the template text in any language. The TIFF
    // adjustment uses it as the archive section, so the remembered path does not depend on the UI
    // language.
    GetWindowText(m_strTitle);
    LocalizeDialog(this);

    CString about;
    // If the resource is missing, the placeholder text is used. If localization turns it into an
    // empty string, no menu entry is added.
    if (!about.LoadString(IDS_ABOUTBOX))
        about = "Undefined String : IDS_ABOUTBOX";
    about = LocGetString(about);
    if (!about.IsEmpty())
    {
        CMenu* pSysMenu = GetSystemMenu(FALSE);
        if (pSysMenu)
        {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, kAboutCommand, about);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // If loading fails, m_hAccel stays NULL and PreTranslateMessage skips accelerator handling.
    m_hAccel = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAIN_ACCEL));

    RefreshDeviceInfo();
    // Posting, rather than calling, makes monitor mode start from the modal loop once the dialog
    // exists, not inside OnInitDialog.
    if (level == 4)
        PostMessage(WM_START_MONITOR_MODE);
    return TRUE;
}

// Accelerator keys are checked before the dialog's own key handling, so they win over dialog
// navigation.
BOOL CZeltoToolDlg::PreTranslateMessage(MSG* pMsg)
{
    if (m_hAccel && ::TranslateAccelerator(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// In boot mode the count and serial number are not read, so the dialog shows a count of 0 and no
// serial. A command error midway is dropped, which can leave the count set but no serial.
void CZeltoToolDlg::RefreshDeviceInfo()
{
    int count = 0;
    CString serial;
    CScannerZelto* scanner = GetScanner();
    if (!scanner->IsBootMode())
    {
        try
        {
            count = int(scanner->GetTotalCount());
            CString number;
            scanner->GetSerialNumber(number);
            if (!number.IsEmpty())
                serial = "Serial No : " + number;
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> drop(e);
        }
    }
    SetDlgItemInt(IDC_TOTAL_COUNT, UINT(count), TRUE);
    CString line = scanner->GetInquiryText();
    if (!serial.IsEmpty())
        line += "        " + serial;
    SetDlgItemText(IDC_PRODUCT_LINE, line);
}

void CZeltoToolDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }

// A type outside the three entries is treated as 0. If front and back differ, "unknown" is shown.
// Example: front 2 and back 1 give item 0; front 2 and back 2 give item 2; front 5 and back 0
// become 0 and 0, which gives item 0.
void CZeltoToolDlg::UpdateImageSensorCombo()
{
    if (!HasImageSensorBox())
        return;
    try
    {
        BYTE front = 0, back = 0;
        GetScanner()->GetImageSensorType(&front, &back);
        if (front >= kImageSensorItemCount)
            front = 0;
        if (back >= kImageSensorItemCount)
            back = 0;
        m_ImageSensor.SetCurSel(front != back ? 0 : front);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// The chosen type is written to both sides and then read back, so the box shows what the unit
// accepted. With no selection (-1) nothing is written, but the box is still re-read.
void CZeltoToolDlg::OnCbnSelendokImageSensor()
{
    if (!HasImageSensorBox())
        return;
    try
    {
        const int sel = m_ImageSensor.GetCurSel();
        if (sel >= 0 && sel < kImageSensorItemCount)
            GetScanner()->SetImageSensorType(BYTE(sel), BYTE(sel));
        UpdateImageSensorCombo();
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// The system uses the low four bits of system command ids, so they are masked before the
// comparison.
void CZeltoToolDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == kAboutCommand)
        RunAboutBox();
    else
        CDialog::OnSysCommand(nID, lParam);
}

// An icon handle serves as the drag cursor; Win32 accepts an HICON where an HCURSOR is expected.
HCURSOR CZeltoToolDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

// Each device-tree change blocks the UI thread for 1.5 seconds. All other events pass with TRUE
// and no action.
BOOL CZeltoToolDlg::OnDeviceChange(UINT nEventType, DWORD_PTR)
{
    if (nEventType == DBT_DEVNODES_CHANGED)
        Sleep(1500);
    return TRUE;
}

// Loads the unit's adjustment data and overrides the LED values from the program ini section
// ZEDUZUR, keeping the current value as the default. It writes the data back and then opens the
// CMOS monitor. An error in any step is shown, and the monitor is skipped.
LRESULT CZeltoToolDlg::OnStartMonitorMode(WPARAM, LPARAM)
{
    CScannerZelto* scanner = GetScanner();
    try
    {
        scanner->GetAdjustData(NULL);
        static const char* const kKeys[SIDES][3] = {{"Front.Red", "Front.Green", "Front.Blue"},
                                                    {"Back.Red", "Back.Green", "Back.Blue"}};
        // The colour loop relies on green and blue following LED_RED in the LED index order. A
        // value such as -1 is logged and leaves that LED unchanged.
        for (int side = 0; side < SIDES; side++)
            for (int c = 0; c < 3; c++)
            {
                WORD& led = scanner->wLedInUse[side][LED_RED + c];
                const int value = GetProgramIniInt("ZEDUZUR", kKeys[side][c], led);
                // A value the unit's LED word cannot hold would reach it cut to 16 bits.
                if (value < 0 || value > LED_VALUE_MAX)
                    LogPrintf("ZEDUZUR %s=%d is outside the unit's LED range 0-%d: the unit keeps %u\n",
                              kKeys[side][c], value, int(LED_VALUE_MAX), unsigned(led));
                else
                    led = WORD(value);
            }
        scanner->SetAdjustData(NULL);
        OnBnClickedCMOSMonitor();
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
    return 0;
}

// Settings are saved before OnCancel ends the modal loop with IDCANCEL.
void CZeltoToolDlg::OnBnClickedClose()
{
    GetScanner()->SaveSettings();
    OnCancel();
}

void CZeltoToolDlg::OnBnClickedCounter()
{
    CCountersDlg dlg;
    LocDoModal(dlg, IDD_COUNTERS);
    RefreshDeviceInfo();
}

void CZeltoToolDlg::OnBnClickedAbout() { RunAboutBox(); }

void CZeltoToolDlg::OnBnClickedMecha()
{
    CMotorDlg dlg;
    LocDoModal(dlg, IDD_MECHA);
}

void CZeltoToolDlg::OnBnClickedHardware()
{
    CHardwareDlg dlg;
    LocDoModal(dlg, IDD_HARDWARE);
}

// If initialization throws, the counters are not cleared. The error is not shown; the refresh that
// follows shows the unit's state.
void CZeltoToolDlg::OnBnClickedInitialize()
{
    try
    {
        GetScanner()->InitializeScanner();
        GetScanner()->ClearServiceCounters();
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr own(e);
    }
    RefreshDeviceInfo();
}

void CZeltoToolDlg::OnBnClickedFirmLoad()
{
    CFirmLoadDialog dlg;
    LocDoModal(dlg, IDD_FIRM_LOAD);
    RefreshDeviceInfo();
}

void CZeltoToolDlg::OnBnClickedADCon()
{
    CADConDlg dlg;
    LocDoModal(dlg, IDD_ADCON_MONITOR);
}

void CZeltoToolDlg::OnBnClickedNW()
{
    CNetworkParamDlg dlg;
    LocDoModal(dlg, IDD_NETWORK_PARAM);
}

void CZeltoToolDlg::OnBnClickedInfraredLight()
{
    CScannerCfgDlg dlg;
    LocDoModal(dlg, IDD_SCANNER_CFG);
}

void CZeltoToolDlg::OnBnClickedSerialNo()
{
    CSerialNumberDlg dlg;
    LocDoModal(dlg, IDD_SERIAL_NUMBER);
    RefreshDeviceInfo();
}

void CZeltoToolDlg::OnBnClickedClear()
{
    CWaitDialog dlg;
    dlg.Run(ClearCountersProc, this);
    RefreshDeviceInfo();
}

// The counter grows on every call, but a number is returned only inside the chain. Outside it the
// result is 0, which means no "No." header. Example: the chain resets to 0, registration gets 1
// and the light adjustment gets 2.
int CZeltoToolDlg::NextStepNumber()
{
    m_nStepNumber++;
    return m_nAdjustmentNesting > 0 ? int(m_nStepNumber) : 0;
}

void CZeltoToolDlg::OnBnClickedDocumentSensorAdjustment()
{
    CAdjustmentDlg dlg;
    dlg.m_pJob = DocumentSensorJob;
    dlg.m_pJobArgument = this;
    LocDoModal(dlg, IDD_ADJUSTMENT);
    RefreshDeviceInfo();
}

// Cancelling, or any result other than IDOK, throws a user exception. That skips the refresh and
// stops OnBnClickedAllAdjustment before its later steps.
void CZeltoToolDlg::OnBnClickedRegistrationAdjustment()
{
    const int number = NextStepNumber();
    CAdjustmentDlg dlg;
    dlg.m_bCheckSensorAgain = TRUE;
    dlg.m_bRegist = TRUE;
    dlg.m_nNumber = number;
    if (LocDoModal(dlg, IDD_ADJUSTMENT) != IDOK)
        AfxThrowUserException();
    RefreshDeviceInfo();
}

// Same contract as the registration step: anything but IDOK throws and ends a running chain.
void CZeltoToolDlg::RunScaleRateAdjustment()
{
    const int number = NextStepNumber();
    CAdjustmentDlg dlg;
    dlg.m_bScaleRate = TRUE;
    dlg.m_nNumber = number;
    if (LocDoModal(dlg, IDD_ADJUSTMENT) != IDOK)
        AfxThrowUserException();
    RefreshDeviceInfo();
}

// Models with no instruction still get the confirmation box, with empty text. Cancel skips the
// adjustment.
void CZeltoToolDlg::OnBnClickedScaleRateAdjustment()
{
    const char* instruction = "";
    if (CScanner::IsModelH365Group() || CScanner::IsModelH480())
        instruction = "Set U turn pass and separate mode on scanner, before you start adjustment.";
    else if (CScanner::IsModelH390Group())
        instruction = "Set separation-mode on, before you start adjustment.";
    const CString text = *instruction ? LocGetString(instruction) : CString();
    if (MessageBox(text, LocGetString("Scale adjustment"), MB_OKCANCEL) == IDOK)
        RunScaleRateAdjustment();
}

// The dialog's result is ignored, so a cancelled run still refreshes and does not throw.
void CZeltoToolDlg::OnBnClickedAnaproAdjustment()
{
    CAdjustmentDlg dlg;
    dlg.m_bCheckSensorAgain = TRUE;
    LocDoModal(dlg, IDD_ADJUSTMENT);
    RefreshDeviceInfo();
}

void CZeltoToolDlg::OnBnClickedDFDAdjustment()
{
    CAdjustmentDlg dlg;
    dlg.m_bDFD = TRUE;
    LocDoModal(dlg, IDD_ADJUSTMENT);
    RefreshDeviceInfo();
}

void CZeltoToolDlg::OnBnClickedCMOSMonitor()
{
    CCmosMonitorDlg dlg;
    LocDoModal(dlg, IDD_CMOS_MONITOR);
}

void CZeltoToolDlg::OnBnClickedDconCheck()
{
    CDCONCheckDlg dlg;
    LocDoModal(dlg, IDD_DCON_CHECK);
}

void CZeltoToolDlg::OnBnClickedCheckDevice()
{
    CCheckDeviceDlg dlg;
    LocDoModal(dlg, IDD_CHECK_DEVICE);
}

// ---- The adjustment chain and the light adjustments ----

namespace
{
int DokotaiJob(LPVOID pMode) { return RunDokotaiAdjustment(static_cast<const int*>(pMode)); }

int SensorAdjustmentCurrentModeJob(void*)
{
    GetScanner()->SensorAdjustmentCurrentMode();
    return 0;
}

int BitAdjustmentJob(void*)
{
    GetScanner()->BitAdjustment();
    return 0;
}

int AnaproAdjustmentJob(void*)
{
    GetScanner()->AnaproAdjustment();
    return 0;
}

int LEDAdjustmentJob(void*)
{
    GetScanner()->LEDAdjustment();
    return 0;
}
} // namespace

// Step numbers appear only while m_nAdjustmentNesting is above zero (see NextStepNumber), and this
// scope's object is relied on for that. A step that throws leaves the chain at once, so level 1
// sees "Completed" only after every step has run.
void CZeltoToolDlg::OnBnClickedAllAdjustment()
{
    CNestedAdjustment nested(m_nAdjustmentNesting);
    // Reset so the first numbered step of this run is No.1. The document sensor step takes no
    // number.
    m_nStepNumber = 0;
    OnBnClickedRegistrationAdjustment();
    OnBnClickedLightAdjustment();
    if (!CScanner::IsModel7840Group())
        OnBnClickedDocumentSensorAdjustment();
    const int level = GetUserLevel();
    if (level == 5)
    {
        CAdjustmentDlg dlg;
        dlg.m_bClearCounters = TRUE;
        LocDoModal(dlg, IDD_ADJUSTMENT);
    }
    RefreshDeviceInfo();
    if (level == 1)
        MessageBox(LocGetString("Completed"), AfxGetAppName(), MB_OK);
}

// With number 0 (not inside the chain), the text starts with the wait message and has no "No."
// header.
void CZeltoToolDlg::OnBnClickedLightAdjustment()
{
    const int number = NextStepNumber();
    CString text;
    if (number)
        text.Format("No.%d\n\n", number);
    text += LocGetString("Wait!\nA minute to complete for Light Adjustment.");
    {
        int feeder = 0;
        CWaitDialog wait;
        wait.SetText(text, TRUE);
        if (wait.Run(DokotaiJob, &feeder) != 0)
            AfxThrowUserException();
    }
    // The unit is restarted with its new table, and the tool waits until it is back.
    CWaitDeviceArrival arrival;
    arrival.m_nMode = 2;
    arrival.m_strText = LocGetString("Wait!\nA little more.");
    LocDoModal(arrival, IDD_WAIT_DEVICE_ARRIVAL, 14);
}

// DokotaiJob's mode comes from the pointed-to int: the light adjustment passes 0, and this plate
// variant passes 1. No restart wait follows here.
void CZeltoToolDlg::OnBnClickedLightAdjustmentByPlate()
{
    int plate = 1;
    CWaitDialog wait;
    if (wait.Run(DokotaiJob, &plate) != 0)
        AfxThrowUserException();
}

// The dialog's result is ignored, and the jobs passed in here ignore their argument.
void CZeltoToolDlg::RunAdjustmentJob(int (*pfnJob)(void*))
{
    CAdjustmentDlg dlg;
    dlg.m_pJob = pfnJob;
    dlg.m_pJobArgument = this;
    LocDoModal(dlg, IDD_ADJUSTMENT);
}

void CZeltoToolDlg::OnSensorAdjustmentCurrentModeJob() { RunAdjustmentJob(SensorAdjustmentCurrentModeJob); }

void CZeltoToolDlg::OnBitAdjustmentJob() { RunAdjustmentJob(BitAdjustmentJob); }

void CZeltoToolDlg::OnAnaproAdjustmentJob() { RunAdjustmentJob(AnaproAdjustmentJob); }

void CZeltoToolDlg::OnLEDAdjustmentJob() { RunAdjustmentJob(LEDAdjustmentJob); }

// Always returns 0. A command error thrown by the scanner call propagates to whatever runs the
// job.
int CZeltoToolDlg::RegistAdjustmentProc(void*)
{
    GetScanner()->RegistAdjustment();
    return 0;
}

int CZeltoToolDlg::DFDAdjustmentProc(void*)
{
    GetScanner()->DFDAdjustment();
    return 0;
}

int CZeltoToolDlg::AdjustmentSequenceProc(void*)
{
    GetScanner()->AdjustmentSequence();
    return 0;
}

int CZeltoToolDlg::SensorAdjustmentProc(void*)
{
    GetScanner()->SensorAdjustment();
    return 0;
}

// ---- Dialog jobs ----

namespace
{
// Runs on the runner's worker; an error waits in the main dialog for the UI thread.
int TiffAdjustmentJob(void* pArgument)
{
    CZeltoToolDlg* dlg = static_cast<CZeltoToolDlg*>(pArgument);
    try
    {
        GetScanner()->SaveRawAndShadingImage(dlg->m_strLastTiffPath);
    }
    catch (CCmdError* e)
    {
        // Only the latest error is kept; an earlier uncollected one is freed first.
        delete dlg->m_pKeptError;
        dlg->m_pKeptError = e;
    }
    return 0;
}
} // namespace

void CZeltoToolDlg::OnBnClickedTest()
{
    CTestDlg dlg;
    LocDoModal(dlg, IDD_TEST);
}

// The last file path is remembered under the dialog's template title, key TabrinFile. Cancelling
// the picker changes nothing.
void CZeltoToolDlg::OnBnClickedTiffAdjustment()
{
    CQozArchiveString lastPath;
    ReadArchiveString(lastPath, m_strTitle, "TabrinFile", "");
    CFileDialog picker(FALSE, "tif", lastPath, OFN_HIDEREADONLY,
                       LocGetString("Tiff File(*.TIF)|*.tif|All Files(*.*)|*.*||"), this);
    if (picker.DoModal() != IDOK)
        return;
    lastPath = picker.GetPathName();
    // Stored before the job runs, so the path is remembered even if saving the image fails.
    WriteArchiveString(lastPath);
    m_strLastTiffPath = lastPath.GetValue();

    // Clears any stale error, so a message after the job can only come from this run.
    delete m_pKeptError;
    m_pKeptError = NULL;
    {
        CAdjustmentDlg dlg;
        dlg.m_pJob = TiffAdjustmentJob;
        dlg.m_pJobArgument = this;
        LocDoModal(dlg, IDD_ADJUSTMENT);
    }
    if (m_pKeptError)
    {
        CCmdErrorPtr own(m_pKeptError);
        // Nulled right after the hand-over to own, so neither the destructor nor the next job
        // touches an error that own now holds.
        m_pKeptError = NULL;
        CString text;
        own.Get()->GetErrorMessage(text);
        MessageBox(text, AfxGetAppName());
    }
}

void CZeltoToolDlg::OnBnClickedImprintRegistration()
{
    CImprinterResistDlg dlg;
    LocDoModal(dlg, IDD_IMPRINTER_RESIST);
}

void CZeltoToolDlg::OnBnClickedTestScan()
{
    CTabrinSettingDlg dlg;
    LocDoModal(dlg, IDD_TABRIN_SETTING);
}

void CZeltoToolDlg::OnBnClickedMaximumDocumentSize()
{
    CSetMaximumDocumentSizeDlg dlg;
    LocDoModal(dlg, IDD_MAX_DOCUMENT_SIZE);
}

void CZeltoToolDlg::OnBnClickedManualAdjust()
{
    CScallingControlDialog dlg;
    LocDoModal(dlg, IDD_SCALING_CONTROL);
}

void CZeltoToolDlg::OnBnClickedSleep()
{
    CSetSleepModeDlg dlg;
    LocDoModal(dlg, IDD_SET_SLEEP_MODE);
}

void CZeltoToolDlg::OnBnClickedBoardCheck()
{
    // The main dialog is passed as the board check's owner window.
    CCheckWizard::RunChecks(CCheckWizard::MODE_BOARD_CHECK, this);
}
