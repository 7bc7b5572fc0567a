/*
 * Runs the DC controller check. A worker reads the scanner's sensor status every STATUS_PERIOD_MS
 * into the shared Status word, and a UI timer with the same period turns the bits of the model's
 * row into set or clear pictures. Buttons and combo boxes start and stop the main, pick and
 * flatbed motors and change their speed, colour and direction, restarting a running motor around
 * each change. Others switch the LED lamps and open the analog, feed sensor and double-feed
 * dialogs. Status is held by both the dialog and the worker, so a worker still in a command after
 * OnDestroy keeps a valid event and word.
 */
#include "CDCONCheckDlg.h"

#include <atomic>
#include <numeric>
#include <vector>

#include "CAnalogDlg.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CFeedSensorAdjustmentDlg.h"
#include "CInfraredDFDDlg.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "CWinThread.h"
#include "SensorStatusWord.h"
#include "SharedStateWorker.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// Entry i names the bitmap loaded into m_Bitmaps[i], and GetPicture finds a picture by searching
// this table.
const UINT kBitmapIds[CDCONCheckDlg::BITMAP_COUNT] = {
    IDB_DCON_START_SET,     IDB_DCON_START_CLEAR,        IDB_DCON_STOP_SET,         IDB_DCON_STOP_CLEAR,
    IDB_DCON_POWER_SET,     IDB_DCON_POWER_CLEAR,        IDB_DCON_KEY1_SET,         IDB_DCON_KEY1_CLEAR,
    IDB_DCON_KEY2_SET,      IDB_DCON_KEY2_CLEAR,         IDB_DCON_KEY3_SET,         IDB_DCON_KEY3_CLEAR,
    IDB_DCON_DOOR_SET,      IDB_DCON_DOOR_CLEAR,         IDB_DCON_REGIST_SET,       IDB_DCON_REGIST_CLEAR,
    IDB_DCON_FEED_SET,      IDB_DCON_FEED_CLEAR,         IDB_DCON_FLAPPER_SET,      IDB_DCON_FLAPPER_CLEAR,
    IDB_DCON_CLEAR_STOP_SET, IDB_DCON_CLEAR_STOP_CLEAR,  IDB_DCON_LOOP_SET,         IDB_DCON_LOOP_CLEAR,
    IDB_DCON_EX_SET,        IDB_DCON_EX_CLEAR,           IDB_DCON_COVER_SET,        IDB_DCON_COVER_CLEAR,
    IDB_DCON_LEAD_SET,      IDB_DCON_LEAD_CLEAR,         IDB_DCON_SENSOR_COVER_SET, IDB_DCON_SENSOR_COVER_CLEAR,
};

// One status picture: the control it is drawn in, the bit of the sensor status word it follows,
// and the bitmaps shown for the bit set and clear.
struct Picture
{
    int id;
    DWORD mask;
    UINT set, clear;
};

// Door, regist and feed sit on bits 26, 25 and 24 in every model's row.
const Picture kDoorRegistFeed[] = {
    {IDC_DCON_DOOR, 1u << 26, IDB_DCON_DOOR_SET, IDB_DCON_DOOR_CLEAR},
    {IDC_DCON_REGIST, 1u << 25, IDB_DCON_REGIST_SET, IDB_DCON_REGIST_CLEAR},
    {IDC_DCON_FEED, 1u << 24, IDB_DCON_FEED_SET, IDB_DCON_FEED_CLEAR},
};
// Bit 31 is the start key here but the stop key in the H390 row and key 1 in the 7840 row, so a
// bit's meaning depends on the row chosen.
const Picture kH480Row[] = {
    kDoorRegistFeed[0],
    kDoorRegistFeed[1],
    kDoorRegistFeed[2],
    {IDC_DCON_START_KEY, 1u << 31, IDB_DCON_START_SET, IDB_DCON_START_CLEAR},
    {IDC_DCON_FLAPPER, 1u << 10, IDB_DCON_FLAPPER_SET, IDB_DCON_FLAPPER_CLEAR},
};
const Picture kH390Row[] = {
    {IDC_DCON_STOP_KEY, 1u << 31, IDB_DCON_STOP_SET, IDB_DCON_STOP_CLEAR},
    {IDC_DCON_START_KEY, 1u << 30, IDB_DCON_START_SET, IDB_DCON_START_CLEAR},
    {IDC_DCON_POWER_KEY, 1u << 29, IDB_DCON_POWER_SET, IDB_DCON_POWER_CLEAR},
    kDoorRegistFeed[0],
    kDoorRegistFeed[1],
    kDoorRegistFeed[2],
};
const Picture k7840Row[] = {
    {IDC_DCON_KEY1, 1u << 31, IDB_DCON_KEY1_SET, IDB_DCON_KEY1_CLEAR},
    {IDC_DCON_KEY2, 1u << 30, IDB_DCON_KEY2_SET, IDB_DCON_KEY2_CLEAR},
    {IDC_DCON_KEY3, 1u << 29, IDB_DCON_KEY3_SET, IDB_DCON_KEY3_CLEAR},
    kDoorRegistFeed[0],
    kDoorRegistFeed[1],
    kDoorRegistFeed[2],
};

// A pointer into one of the static tables and its length; the empty row has a NULL pointer and a
// count of 0.
struct Row
{
    const Picture* pictures;
    size_t count;
};

// The model's pictures, in the order the families are told apart.
Row RowOfModel()
{
    // The H365 group and H480 are tried before the H390 and 7840 groups, the same order
    // OnInitDialog uses for the shown controls; any other model gets the empty row, so the timer
    // changes no picture.
    if (CScanner::IsModelH365Group() || CScanner::IsModelH480())
        return {kH480Row, std::size(kH480Row)};
    if (CScanner::IsModelH390Group())
        return {kH390Row, std::size(kH390Row)};
    if (CScanner::IsModel7840Group())
        return {k7840Row, std::size(k7840Row)};
    return {NULL, 0};
}

// Combo item i of both speed boxes stands for kSpeeds[i], so the two arrays must keep the same
// length and order.
const int kSpeeds[] = {100, 200, 300, 400, 600};
const char* const kSpeedTexts[] = {"100", "200", "300", "400", "600"};
} // namespace

struct CDCONCheckDlg::Status
{
    // An unnamed auto-reset event that starts unsignalled; if it can't be created, hStop stays
    // NULL and no status thread is started.
    Status() : hStop(CreateEventA(NULL, FALSE, FALSE, NULL)) {}
    ~Status()
    {
        if (hStop)
            CloseHandle(hStop);
    }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    // The last status word, stored by the worker and read by the UI timer; 0 shows every picture
    // as clear.
    std::atomic<DWORD> word{0};
    HANDLE hStop;
};

BEGIN_MESSAGE_MAP(CDCONCheckDlg, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_DCON_JOG_STOP, &CDCONCheckDlg::OnBnClickedJogStop)
ON_WM_HSCROLL()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_DCON_MAIN_START, &CDCONCheckDlg::OnBnClickedMainStart)
ON_BN_CLICKED(IDC_DCON_LAMP1, &CDCONCheckDlg::OnBnClickedLamp1)
ON_BN_CLICKED(IDC_DCON_LAMP2, &CDCONCheckDlg::OnBnClickedLamp2)
ON_BN_CLICKED(IDC_DCON_LAMP3, &CDCONCheckDlg::OnBnClickedLamp3)
ON_BN_CLICKED(IDC_DCON_FRONT, &CDCONCheckDlg::OnBnClickedFront)
ON_BN_CLICKED(IDC_DCON_BACK, &CDCONCheckDlg::OnBnClickedBack)
ON_BN_CLICKED(IDC_DCON_CLOSE, &CDCONCheckDlg::OnBnClickedClose)
ON_BN_CLICKED(IDC_DCON_MAIN_DIRECTION_TOGGLE, &CDCONCheckDlg::OnBnClickedMainDirectionToggle)
ON_BN_CLICKED(IDC_DCON_LAMP4, &CDCONCheckDlg::OnBnClickedLamp4)
ON_BN_CLICKED(IDC_DCON_LAMP5, &CDCONCheckDlg::OnBnClickedLamp5)
ON_BN_CLICKED(IDC_DCON_LAMP6, &CDCONCheckDlg::OnBnClickedLamp6)
ON_BN_CLICKED(IDC_DCON_FEED_START, &CDCONCheckDlg::OnBnClickedFeedStart)
ON_BN_CLICKED(IDC_DCON_FEED_COLOR_TOGGLE, &CDCONCheckDlg::OnBnClickedFeedColorToggle)
ON_BN_CLICKED(IDC_DCON_FEED_DIRECTION_TOGGLE, &CDCONCheckDlg::OnBnClickedFeedDirectionToggle)
ON_BN_CLICKED(IDC_DCON_FLAT_START, &CDCONCheckDlg::OnBnClickedFlatStart)
ON_BN_CLICKED(IDC_DCON_FLAT_COLOR_TOGGLE, &CDCONCheckDlg::OnBnClickedFlatColorToggle)
ON_BN_CLICKED(IDC_DCON_FLAT_DIRECTION_TOGGLE, &CDCONCheckDlg::OnBnClickedFlatDirectionToggle)
ON_CBN_SELENDOK(IDC_DCON_MAIN_SPEED, &CDCONCheckDlg::OnCbnSelendokMainSpeed)
ON_CBN_SELENDOK(IDC_DCON_FEED_SPEED, &CDCONCheckDlg::OnCbnSelendokFeedSpeed)
ON_BN_CLICKED(IDC_DCON_MAIN_COLOR_TOGGLE, &CDCONCheckDlg::OnBnClickedMainColorToggle)
ON_BN_CLICKED(IDC_DCON_ANALOG, &CDCONCheckDlg::OnBnClickedAnalog)
ON_BN_CLICKED(IDC_DCON_FEED_SENSOR, &CDCONCheckDlg::OnBnClickedFeedSensor)
ON_BN_CLICKED(IDC_DCON_DFD, &CDCONCheckDlg::OnBnClickedDfdSetting)
ON_CBN_SELENDOK(IDC_DCON_MAIN_COLOR, &CDCONCheckDlg::OnCbnSelendokMainColor)
ON_CBN_SELENDOK(IDC_DCON_MAIN_DIRECTION, &CDCONCheckDlg::OnCbnSelendokMainDirection)
ON_CBN_SELENDOK(IDC_DCON_FEED_COLOR, &CDCONCheckDlg::OnCbnSelendokFeedColor)
ON_CBN_SELENDOK(IDC_DCON_FEED_DIRECTION, &CDCONCheckDlg::OnCbnSelendokFeedDirection)
ON_BN_CLICKED(IDC_DCON_USS, &CDCONCheckDlg::OnBnClickedAnalog)
END_MESSAGE_MAP()

CDCONCheckDlg::CDCONCheckDlg() : m_pStatus(std::make_shared<Status>()), m_hThread(NULL) {}

CDCONCheckDlg::~CDCONCheckDlg()
{
    // Only the thread handle is closed here; the thread itself is stopped through the event in
    // OnDestroy.
    if (m_hThread)
        CloseHandle(m_hThread);
}

HBITMAP CDCONCheckDlg::GetPicture(UINT nIDBitmap) const
{
    // A linear search over the id table; an id missing from it gives NULL.
    for (int i = 0; i < BITMAP_COUNT; ++i)
        if (kBitmapIds[i] == nIDBitmap)
            return HBITMAP(m_Bitmaps[i].m_hObject);
    return NULL;
}

void CDCONCheckDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DCON_MAIN_SPEED, m_MainSpeed);
    DDX_Control(pDX, IDC_DCON_FEED_SPEED, m_FeedSpeed);
    DDX_Control(pDX, IDC_DCON_MAIN_COLOR, m_MainColor);
    DDX_Control(pDX, IDC_DCON_MAIN_DIRECTION, m_MainDirection);
    DDX_Control(pDX, IDC_DCON_FEED_COLOR, m_FeedColor);
    DDX_Control(pDX, IDC_DCON_FEED_DIRECTION, m_FeedDirection);
    DDX_Control(pDX, IDC_DCON_START_KEY, m_StartKey);
    DDX_Control(pDX, IDC_DCON_STOP_KEY, m_StopKey);
    DDX_Control(pDX, IDC_DCON_DOOR, m_Door);
    DDX_Control(pDX, IDC_DCON_REGIST, m_Regist);
    DDX_Control(pDX, IDC_DCON_FEED, m_Feed);
    DDX_Control(pDX, IDC_DCON_KEY3, m_Key3);
    DDX_Control(pDX, IDC_DCON_KEY1, m_Key1);
    DDX_Control(pDX, IDC_DCON_KEY2, m_Key2);
    DDX_Control(pDX, IDC_DCON_POWER_KEY, m_PowerKey);
    DDX_Control(pDX, IDC_DCON_FLAPPER, m_Flapper);
}

BOOL CDCONCheckDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    // The timer starts before the thread, so the first ticks show the word's initial 0.
    SetTimer(TIMER_STATUS, STATUS_PERIOD_MS);

    GetWindowText(m_strTitle);
    // The window title is the archive section of Chata Count, which defaults to 10 and sets how
    // many AD readings AverageAdChannel1 averages.
    ReadArchiveLong(m_ChataCount, m_strTitle, "Chata Count", 10);

    static const int kH480Shown[] = {IDC_DCON_FEED_SENSOR_LABEL, IDC_DCON_FEED_SENSOR, IDC_DCON_START_KEY,
                                     IDC_DCON_FLAPPER};
    static const int kH390Shown[] = {IDC_DCON_START_KEY, IDC_DCON_STOP_KEY, IDC_DCON_POWER_KEY,
                                     IDC_DCON_FEED_DIRECTION};
    static const int k7840Shown[] = {IDC_DCON_KEY1, IDC_DCON_KEY2, IDC_DCON_KEY3, IDC_DCON_FEED_DIRECTION};
    std::vector<int> shown;
    // The same model order as RowOfModel; for any other model none of these listed controls is
    // shown or enabled here.
    if (CScanner::IsModelH365Group() || CScanner::IsModelH480())
        shown.assign(std::begin(kH480Shown), std::end(kH480Shown));
    else if (CScanner::IsModelH390Group())
        shown.assign(std::begin(kH390Shown), std::end(kH390Shown));
    else if (CScanner::IsModel7840Group())
        shown.assign(std::begin(k7840Shown), std::end(k7840Shown));
    for (int id : shown)
        if (CWnd* pItem = GetDlgItem(id))
        {
            pItem->ShowWindow(SW_SHOW);
            pItem->EnableWindow(TRUE);
        }

    // Front and back LEDs start off, with their check boxes unchecked to match, before Apply is
    // called.
    m_LED.m_bFront = FALSE;
    m_LED.m_bBack = FALSE;
    CheckDlgButton(IDC_DCON_FRONT, BST_UNCHECKED);
    CheckDlgButton(IDC_DCON_BACK, BST_UNCHECKED);
    m_LED.Apply();

    // Each combo starts on item 0, which matches the motors' starting speed kSpeeds[0], gray and
    // forward set below.
    for (CComboBox* speed : {&m_MainSpeed, &m_FeedSpeed})
    {
        for (const char* text : kSpeedTexts)
            speed->AddString(text);
        speed->SetCurSel(0);
    }
    for (CComboBox* colour : {&m_MainColor, &m_FeedColor})
    {
        colour->AddString("Gray");
        colour->AddString("Color");
        colour->SetCurSel(0);
    }
    for (CComboBox* direction : {&m_MainDirection, &m_FeedDirection})
    {
        direction->AddString("Forward");
        direction->AddString("Reverse");
        direction->SetCurSel(0);
    }
    for (CMotor* motor : {static_cast<CMotor*>(&m_MainMotor), static_cast<CMotor*>(&m_PickMotor)})
    {
        motor->m_nSpeed = kSpeeds[0];
        motor->SetGray();
        motor->SetForward();
    }

    // Loaded in table order so that m_Bitmaps[i] belongs to kBitmapIds[i].
    for (int i = 0; i < BITMAP_COUNT; ++i)
        m_Bitmaps[i].LoadBitmap(kBitmapIds[i]);

    return StartStatusThread();
}

BOOL CDCONCheckDlg::StartStatusThread()
{
    // Without the stop event the worker could never be told to end, so it isn't started.
    if (!m_pStatus->hStop)
        return FALSE;
    return StartSharedStateWorker(&CDCONCheckDlg::StatusThread, m_pStatus, &m_hThread);
}

UINT CDCONCheckDlg::StatusThread(LPVOID shared)
{
    // The argument is a heap-allocated shared_ptr to Status that this thread owns and frees on
    // return, keeping the event and word alive until then.
    const std::unique_ptr<std::shared_ptr<Status>> held(static_cast<std::shared_ptr<Status>*>(shared));
    Status& s = **held;
    // Each round waits one period on the stop event; a timeout reads the status, while a signalled
    // event or a failed wait ends the loop.
    while (WaitForSingleObject(s.hStop, STATUS_PERIOD_MS) == WAIT_TIMEOUT)
    {
        // Starting from 0 each round means a missing scanner or a failed command shows every
        // sensor as clear.
        DWORD word = 0;
        try
        {
            CByteArray block;
            if (CScannerZelto* pScanner = GetScanner())
            {
                pScanner->ReadSensorStatus(block);
                word = SensorStatusWord(block);
            }
        }
        catch (CCmdError* e)
        {
            // The command error is taken over and dropped here; the round keeps its word of 0.
            CCmdErrorPtr owned(e);
        }
        s.word = word;
    }
    return 0;
}

void CDCONCheckDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_STATUS)
    {
        // The word is read once so every picture of a tick comes from the same reading; e.g. with
        // bit 26 set the door shows IDB_DCON_DOOR_SET.
        const DWORD word = m_pStatus->word;
        const Row row = RowOfModel();
        for (size_t i = 0; i < row.count; ++i)
        {
            const Picture& p = row.pictures[i];
            if (CStatic* pStatic = static_cast<CStatic*>(GetDlgItem(p.id)))
                pStatic->SetBitmap(GetPicture((word & p.mask) ? p.set : p.clear));
        }
        // The status timer is handled fully here and doesn't reach the base class.
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CDCONCheckDlg::OnCancel() { CDialog::OnCancel(); }

void CDCONCheckDlg::OnBnClickedClose() { OnCancel(); }

void CDCONCheckDlg::StartStop(CMotor& motor, int nID, LPCSTR pszStart, LPCSTR pszStop)
{
    // The button text names the next action: a running motor is stopped and the label goes back to
    // the start text.
    if (motor.m_bRunning)
    {
        SetDlgItemText(nID, LocGetString(pszStart));
        motor.Off();
    }
    else
    {
        SetDlgItemText(nID, LocGetString(pszStop));
        motor.On();
    }
}

template <class Change> void CDCONCheckDlg::Restarting(CMotor& motor, Change change)
{
    // A running motor is switched off for the change and on again after it; a stopped one stays
    // stopped.
    const BOOL bRunning = motor.m_bRunning;
    if (bRunning)
        motor.Off();
    change();
    if (bRunning)
        motor.On();
}

void CDCONCheckDlg::ToggleColor(CMotor& motor, int nID)
{
    Restarting(motor, [&] {
        // The label offers the mode one click would switch to: a motor in colour becomes gray and
        // the label then reads Color.
        if (motor.m_bColor)
        {
            SetDlgItemText(nID, LocGetString("Color(&Y)"));
            motor.SetGray();
        }
        else
        {
            SetDlgItemText(nID, LocGetString("Gray(&Y)"));
            motor.SetColor();
        }
    });
}

void CDCONCheckDlg::ToggleDirection(CMotor& motor, int nID)
{
    Restarting(motor, [&] {
        // As with colour, the label offers the other direction: a reversed motor becomes forward
        // and the label then reads Reverse.
        if (motor.m_bReverse)
        {
            SetDlgItemText(nID, LocGetString("Reverse(&Y)"));
            motor.SetForward();
        }
        else
        {
            SetDlgItemText(nID, LocGetString("Forward(&Y)"));
            motor.SetReverse();
        }
    });
}

void CDCONCheckDlg::OnBnClickedMainStart() { StartStop(m_MainMotor, IDC_DCON_MAIN_START, "&Start", "&Stop"); }

void CDCONCheckDlg::OnBnClickedFeedStart() { StartStop(m_PickMotor, IDC_DCON_FEED_START, "S&tart", "S&top"); }

void CDCONCheckDlg::OnBnClickedFlatStart() { StartStop(m_FlatBetMotor, IDC_DCON_FLAT_START, "&Start", "&Stop"); }

void CDCONCheckDlg::OnBnClickedMainColorToggle() { ToggleColor(m_MainMotor, IDC_DCON_MAIN_COLOR_TOGGLE); }

void CDCONCheckDlg::OnBnClickedFeedColorToggle() { ToggleColor(m_PickMotor, IDC_DCON_FEED_COLOR_TOGGLE); }

void CDCONCheckDlg::OnBnClickedFlatColorToggle() { ToggleColor(m_FlatBetMotor, IDC_DCON_FLAT_COLOR_TOGGLE); }

void CDCONCheckDlg::OnBnClickedMainDirectionToggle()
{
    ToggleDirection(m_MainMotor, IDC_DCON_MAIN_DIRECTION_TOGGLE);
}

void CDCONCheckDlg::OnBnClickedFeedDirectionToggle()
{
    ToggleDirection(m_PickMotor, IDC_DCON_FEED_DIRECTION_TOGGLE);
}

void CDCONCheckDlg::OnBnClickedFlatDirectionToggle()
{
    ToggleDirection(m_FlatBetMotor, IDC_DCON_FLAT_DIRECTION_TOGGLE);
}

void CDCONCheckDlg::SelectSpeed(CMotor& motor, CComboBox& combo)
{
    Restarting(motor, [&] {
        int item = combo.GetCurSel();
        // No selection (-1) or an item past the table falls back to item 0, a speed of 100, and
        // the combo is set to show it.
        if (item < 0 || item >= int(std::size(kSpeeds)))
            item = 0;
        motor.m_nSpeed = kSpeeds[item];
        combo.SetCurSel(item);
    });
}

void CDCONCheckDlg::OnCbnSelendokMainSpeed() { SelectSpeed(m_MainMotor, m_MainSpeed); }

void CDCONCheckDlg::OnCbnSelendokFeedSpeed() { SelectSpeed(m_PickMotor, m_FeedSpeed); }

void CDCONCheckDlg::OnCbnSelendokMainColor()
{
    // Item 1 is Color; every other value, including no selection, means gray.
    Restarting(m_MainMotor, [&] { m_MainColor.GetCurSel() == 1 ? m_MainMotor.SetColor() : m_MainMotor.SetGray(); });
}

void CDCONCheckDlg::OnCbnSelendokFeedColor()
{
    Restarting(m_PickMotor, [&] { m_FeedColor.GetCurSel() == 1 ? m_PickMotor.SetColor() : m_PickMotor.SetGray(); });
}

void CDCONCheckDlg::OnCbnSelendokMainDirection()
{
    // Item 1 is Reverse; every other value, including no selection, means forward.
    Restarting(m_MainMotor,
               [&] { m_MainDirection.GetCurSel() == 1 ? m_MainMotor.SetReverse() : m_MainMotor.SetForward(); });
}

void CDCONCheckDlg::OnCbnSelendokFeedDirection()
{
    Restarting(m_PickMotor,
               [&] { m_FeedDirection.GetCurSel() == 1 ? m_PickMotor.SetReverse() : m_PickMotor.SetForward(); });
}

void CDCONCheckDlg::Lamp(int nID, BOOL& flag, void (CLED::*on)(), void (CLED::*off)())
{
    // flag is only read here to choose the switch; the check box is set to the state the switch
    // leads to.
    if (flag)
    {
        CheckDlgButton(nID, BST_UNCHECKED);
        (m_LED.*off)();
    }
    else
    {
        CheckDlgButton(nID, BST_CHECKED);
        (m_LED.*on)();
    }
}

// Lamps 1 to 6 use m_bLamp[0] to m_bLamp[5].
void CDCONCheckDlg::OnBnClickedLamp1() { Lamp(IDC_DCON_LAMP1, m_LED.m_bLamp[0], &CLED::Lamp1On, &CLED::Lamp1Off); }
void CDCONCheckDlg::OnBnClickedLamp2() { Lamp(IDC_DCON_LAMP2, m_LED.m_bLamp[1], &CLED::Lamp2On, &CLED::Lamp2Off); }
void CDCONCheckDlg::OnBnClickedLamp3() { Lamp(IDC_DCON_LAMP3, m_LED.m_bLamp[2], &CLED::Lamp3On, &CLED::Lamp3Off); }
void CDCONCheckDlg::OnBnClickedLamp4() { Lamp(IDC_DCON_LAMP4, m_LED.m_bLamp[3], &CLED::Lamp4On, &CLED::Lamp4Off); }
void CDCONCheckDlg::OnBnClickedLamp5() { Lamp(IDC_DCON_LAMP5, m_LED.m_bLamp[4], &CLED::Lamp5On, &CLED::Lamp5Off); }
void CDCONCheckDlg::OnBnClickedLamp6() { Lamp(IDC_DCON_LAMP6, m_LED.m_bLamp[5], &CLED::Lamp6On, &CLED::Lamp6Off); }
void CDCONCheckDlg::OnBnClickedFront() { Lamp(IDC_DCON_FRONT, m_LED.m_bFront, &CLED::FrontOn, &CLED::FrontOff); }
void CDCONCheckDlg::OnBnClickedBack() { Lamp(IDC_DCON_BACK, m_LED.m_bBack, &CLED::BackOn, &CLED::BackOff); }

// The message map also routes the USS button here, so it opens the same analog dialog.
void CDCONCheckDlg::OnBnClickedAnalog()
{
    CAnalogDlg dlg;
    LocDoModal(dlg, IDD_ANALOG);
}

void CDCONCheckDlg::OnBnClickedFeedSensor()
{
    CFeedSensorAdjustmentDlg dlg;
    LocDoModal(dlg, IDD_FEED_SENSOR_ADJUSTMENT);
}

void CDCONCheckDlg::OnBnClickedDfdSetting()
{
    CInfraredDFDDlg dlg;
    LocDoModal(dlg, IDD_INFRARED_DFD);
}

void CDCONCheckDlg::OnBnClickedJogStop() { m_JogBar.Stop(); }

// The jog bar has no control in this dialog's template, so this only runs for a bar that a
// caller attached.
void CDCONCheckDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
    if (m_JogBar.IsBarOf(pScrollBar))
        m_JogBar.OnScroll(nSBCode, nPos);
}

void CDCONCheckDlg::OnDestroy()
{
    CWnd::OnDestroy();
    // The jog is ended, the status timer stopped and Chata Count written back to the archive
    // before the worker is stopped.
    m_JogBar.Stop();
    KillTimer(TIMER_STATUS);
    WriteArchiveLong(m_ChataCount);

    // The worker is told to stop and given STOP_WAIT_MS; if it is still inside a command the
    // dialog goes on, and the worker's own reference keeps Status valid until it returns.
    SetEvent(m_pStatus->hStop);
    if (m_hThread && WaitForSingleObject(m_hThread, STOP_WAIT_MS) == WAIT_TIMEOUT)
        LogPrintf("CDCONCheckDlg : the status thread is still in a command; it ends when the command does\n");

    if (CScannerZelto* pScanner = GetScanner())
        pScanner->FlushEventData();
}

void CDCONCheckDlg::ToggleMainMotor()
{
    // Unlike the Start button handler, this changes no button text.
    if (m_MainMotor.m_bRunning)
        m_MainMotor.Off();
    else
        m_MainMotor.On();
}

void CDCONCheckDlg::ToggleLampMode()
{
    // The mode lamp follows m_LED.m_bMode and the IDC_DCON_LAMP_MODE check box.
    Lamp(IDC_DCON_LAMP_MODE, m_LED.m_bMode, &CLED::ModeOn, &CLED::ModeOff);
}

void CDCONCheckDlg::SendCommandFA()
{
    CScannerZelto* pScanner = GetScanner();
    // Without a scanner no command is sent and nothing is shown.
    if (!pScanner)
        return;
    try
    {
        pScanner->SendCommandFA();
    }
    catch (CCmdError* e)
    {
        // A failed command is reported in a box over this dialog.
        ShowCmdError(this, e);
    }
}

int CDCONCheckDlg::AverageAdChannel1()
{
    CScannerZelto* pScanner = GetScanner();
    // Without a scanner 0 is returned and the history is left untouched.
    if (!pScanner)
        return 0;
    try
    {
        CByteArray values;
        pScanner->ReadAdValues(values);
        // Keeps the second AD byte, or 0 when fewer than two bytes come back; a command error adds
        // nothing, and the average of the earlier readings is still returned.
        m_AdHistory.push_back(values.GetSize() > 1 ? values[1] : 0);
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
    }
    // At least one reading is kept, even for a Chata Count of 0 or less.
    const size_t keep = size_t(std::max<LONG>(1, m_ChataCount.GetValue()));
    while (m_AdHistory.size() > keep)
        m_AdHistory.pop_front();
    // An empty history, e.g. when the first read failed, gives 0.
    if (m_AdHistory.empty())
        return 0;
    // The integer mean of the kept readings: with a count of 3 and readings 10, 20 and 31 it is 61
    // / 3 = 20.
    return std::accumulate(m_AdHistory.begin(), m_AdHistory.end(), 0) / int(m_AdHistory.size());
}
