#include "CZeltoToolDlg.h"

#include <memory>

#include "CAboutDlg.h"
#include "CCmdError.h"
#include "CCountersDlg.h"
#include "CHardwareDlg.h"
#include "CMotorDlg.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
const UINT kAboutCommand = 0x10;

// Shown and enabled from level 5 on; the ids without a control are skipped.
const int kFactoryButtons[] = {IDC_TEST,       1021,          IDC_TEST_SCAN,
                               1019,           1030,          IDC_ALL_ADJUSTMENT,
                               1023,           1128,          IDC_CMOS_MONITOR,
                               IDC_ADCON,      IDC_HARDWARE,  IDC_INFRARED_LIGHT,
                               IDC_LIGHT_ADJUSTMENT_BY_PLATE, IDC_BOARD_CHECK, IDC_NW};

const char* const kImageSensorItems[] = {"Image sensor version unknown.", "Image sensor version 1.",
                                         "Image sensor version 2."};
const int kImageSensorItemCount = 3;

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
END_MESSAGE_MAP()

CZeltoToolDlg::CZeltoToolDlg()
    : m_pKeptError(NULL), m_hAccel(NULL), m_nAdjustmentNesting(0), m_nStepNumber(0), m_hIcon(NULL)
{
    m_hIcon = AfxLoadIcon(IDR_MAINFRAME);
}

CZeltoToolDlg::~CZeltoToolDlg()
{
    delete m_pKeptError;
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
}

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

BOOL CZeltoToolDlg::HasImageSensorBox() const
{
    return CScanner::IsModelH390Group() && GetScanner()->GetRevision() >= "0.08";
}

BOOL CZeltoToolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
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
            ShowControl(IDC_IMAGE_SENSOR, level == 6);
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
            UpdateImageSensorCombo();
        }
    }

    GetWindowText(m_strTitle);
    LocalizeDialog(this);

    CString about;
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
    m_hAccel = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAIN_ACCEL));

    RefreshDeviceInfo();
    if (level == 4)
        PostMessage(WM_START_MONITOR_MODE);
    return TRUE;
}

BOOL CZeltoToolDlg::PreTranslateMessage(MSG* pMsg)
{
    if (m_hAccel && ::TranslateAccelerator(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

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

void CZeltoToolDlg::ShowError(CCmdError* e)
{
    std::unique_ptr<CCmdError> own(e);
    CString text;
    e->GetErrorMessage(text);
    MessageBox(text, "", MB_OK | MB_TOPMOST);
}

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

void CZeltoToolDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == kAboutCommand)
        RunAboutBox();
    else
        CDialog::OnSysCommand(nID, lParam);
}

HCURSOR CZeltoToolDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

BOOL CZeltoToolDlg::OnDeviceChange(UINT nEventType, DWORD_PTR)
{
    if (nEventType == DBT_DEVNODES_CHANGED)
        Sleep(1500);
    return TRUE;
}

LRESULT CZeltoToolDlg::OnStartMonitorMode(WPARAM, LPARAM)
{
    CScannerZelto* scanner = GetScanner();
    try
    {
        scanner->GetAdjustData(NULL);
        static const char* const kKeys[SIDES][3] = {{"Front.Red", "Front.Green", "Front.Blue"},
                                                    {"Back.Red", "Back.Green", "Back.Blue"}};
        for (int side = 0; side < SIDES; side++)
            for (int c = 0; c < 3; c++)
            {
                WORD& led = scanner->wLedInUse[side][LED_RED + c];
                led = WORD(GetProgramIniInt("ZEDUZUR", kKeys[side][c], led));
            }
        scanner->SetAdjustData(NULL);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
    return 0;
}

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
