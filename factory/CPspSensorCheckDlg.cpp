#include "CPspSensorCheckDlg.h"

#include <memory>

#include "CCheckProcStatusManager.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"
#include "CSensorChataMonitor.h"
#include "LocText.h"
#include "SensorStatusWord.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// Each row gives, in order: the status bit, the live picture control, its bitmap for a set bit,
// its bitmap for a clear bit, and the detected picture control.
const CPspSensorCheckDlg::SensorPicture kH365Pictures[] = {
    {0x04000000, 1295, 142, 141, 1302}, {0x80000000, 1310, 137, 138, 1314}, {0x01000000, 1297, 143, 140, 1304},
    {0x02000000, 1296, 144, 139, 1303}, {0x00000400, 1315, 224, 223, 1316},
};
const CPspSensorCheckDlg::SensorPicture kH390Pictures[] = {
    {0x80000000, 1317, 158, 157, 1367}, {0x40000000, 1310, 137, 138, 1314}, {0x20000000, 1318, 225, 226, 1321},
    {0x04000000, 1295, 142, 141, 1302}, {0x02000000, 1296, 144, 139, 1303}, {0x01000000, 1297, 143, 140, 1304},
};
const CPspSensorCheckDlg::SensorPicture k7840Pictures[] = {
    {0x80000000, 1292, 212, 213, 1299}, {0x40000000, 1293, 214, 215, 1300}, {0x20000000, 1294, 216, 211, 1301},
    {0x04000000, 1295, 142, 141, 1302}, {0x02000000, 1296, 144, 139, 1303}, {0x01000000, 1297, 143, 140, 1304},
};

// Controls of the other groups' sensors; each list ends with 0.
const int kHideH365[] = {1292, 1299, 1293, 1300, 1294, 1301, 1317, 1367, 1318, 1321, 0};
const int kHideH390[] = {1292, 1299, 1293, 1300, 1294, 1301, 1315, 1316, 0};
const int kHide7840[] = {1310, 1314, 1317, 1367, 1318, 1321, 1315, 1316, 0};

// Every bitmap the pictures use: the sensor states, then pass and fail.
const UINT kSensorBitmapIds[CPspSensorCheckDlg::SENSOR_PICTURES] = {137, 138, 139, 140, 141, 142, 143,
                                                                    144, 157, 158, 211, 212, 213, 214,
                                                                    215, 216, 223, 224, 225, 226};

// A scanner of more than one group takes the first one checked in ModelGroup.
enum Group
{
    GROUP_H365,
    GROUP_H390,
    GROUP_7840,
    GROUP_OTHER
};

// The first group that matches decides.
Group ModelGroup()
{
    if (CScanner::IsModelH365Group() || CScanner::IsModelH480())
        return GROUP_H365;
    if (CScanner::IsModelH390Group())
        return GROUP_H390;
    if (CScanner::IsModel7840Group())
        return GROUP_7840;
    return GROUP_OTHER;
}
} // namespace

BEGIN_MESSAGE_MAP(CPspSensorCheckDlg, CCheckTemplatePropertyPage)
ON_WM_TIMER()
END_MESSAGE_MAP()

CPspSensorCheckDlg::CPspSensorCheckDlg(CResultSet* pResults)
    : CCheckTemplatePropertyPage(IDD_PSP_SENSOR_CHECK, pResults), m_bDisplay(false), m_LiveWord(0),
      m_DetectedWord(0)
{
    // Beside the check labels; the base's picture ids belong to the sensor display here.
    m_ResultPictures[0].id = IDC_SENSOR_RESULT_FIRMWARE;
    m_ResultPictures[1].id = IDC_SENSOR_RESULT_USS;
    m_ResultPictures[2].id = IDC_SENSOR_RESULT_SENSOR;
    m_ResultPictures[3].id = IDC_SENSOR_RESULT_CMOS;
    m_ResultPictures[4].id = IDC_SENSOR_RESULT_MOTOR;
}

// The unknown group gets no rows and a count of 0, so OnTimer draws nothing.
const CPspSensorCheckDlg::SensorPicture* CPspSensorCheckDlg::ModelPictures(int* pCount)
{
    switch (ModelGroup())
    {
    case GROUP_H365:
        *pCount = int(std::size(kH365Pictures));
        return kH365Pictures;
    case GROUP_H390:
        *pCount = int(std::size(kH390Pictures));
        return kH390Pictures;
    case GROUP_7840:
        *pCount = int(std::size(k7840Pictures));
        return k7840Pictures;
    default:
        *pCount = 0;
        return NULL;
    }
}

// Each mask is the OR of its group's row bits: for H365, 0x04000000, 0x80000000, 0x01000000,
// 0x02000000 and 0x00000400 give 0x87000400.
DWORD CPspSensorCheckDlg::TestedBits()
{
    switch (ModelGroup())
    {
    case GROUP_H365:
        return 0x87000400;
    case GROUP_H390:
    case GROUP_7840:
        return 0xE7000000;
    default:
        return 0;
    }
}

DWORD CPspSensorCheckDlg::ReadStatusWord()
{
    CByteArray reply;
    GetScanner()->ReadSensorStatus(reply);
    return SensorStatusWord(reply);
}

BOOL CPspSensorCheckDlg::OnInitDialog()
{
    CCheckTemplatePropertyPage::OnInitDialog();
    // Bitmap i is loaded from kSensorBitmapIds[i], and OnTimer relies on this pairing to find a
    // bitmap by its id.
    for (int i = 0; i < SENSOR_PICTURES; ++i)
        m_SensorBitmaps[i].LoadBitmap(kSensorBitmapIds[i]);
    // The timer starts before the controls are hidden, but OnTimer draws nothing until m_bDisplay
    // is set at the end.
    SetTimer(TIMER_DISPLAY, 100);
    const int* hide = NULL;
    switch (ModelGroup())
    {
    case GROUP_H365:
        hide = kHideH365;
        break;
    case GROUP_H390:
        hide = kHideH390;
        break;
    case GROUP_7840:
        hide = kHide7840;
        break;
    default:
        break;
    }
    // A control that does not exist on the dialog is skipped.
    for (; hide && *hide; ++hide)
        if (CWnd* picture = GetDlgItem(*hide))
            picture->ShowWindow(SW_HIDE);
    m_bDisplay = true;
    return TRUE;
}

void CPspSensorCheckDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_DISPLAY || !m_bDisplay)
        return;
    // Each word is read once, so one tick draws from a single pair of values even while DoCheck
    // keeps writing them.
    const DWORD live = m_LiveWord, detected = m_DetectedWord;
    int count = 0;
    const SensorPicture* rows = ModelPictures(&count);
    for (int i = 0; i < count; ++i)
    {
        const UINT id = (live & rows[i].bit) ? rows[i].bitmapSet : rows[i].bitmapClear;
        // A bitmap id that is not in kSensorBitmapIds leaves the live picture as it was.
        for (int b = 0; b < SENSOR_PICTURES; ++b)
            if (kSensorBitmapIds[b] == id)
                SendDlgItemMessage(rows[i].live, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(HBITMAP(m_SensorBitmaps[b])));
        SendDlgItemMessage(rows[i].detected, STM_SETIMAGE, IMAGE_BITMAP,
                           LPARAM(HBITMAP((detected & rows[i].bit) ? m_PassBitmap : m_FailBitmap)));
    }
}

int CPspSensorCheckDlg::DoCheck()
{
    CCheckProcStatusManager status(this);
    m_LiveWord = 0;
    m_DetectedWord = 0;
    WaitConfiguredTime();
    const DWORD tested = TestedBits();
    // The monitoring time defaults to 500 on the H390 group and to 1000 on the others.
    const int defaultTime = ModelGroup() == GROUP_H390 ? 500 : 1000;
    try
    {
        static const LPCSTR kOffStart[] = {"Sensor Check I", "Do not touch keys. Remove paper. Close cover.", NULL};
        status.PostStatusLines(kOffStart);
        // One monitor serves both phases.
        CSensorChataMonitor monitor(DWORD(GetCheckIniInt("MonitoringTime", defaultTime)),
                                    DWORD(GetCheckIniInt("ChataCount", 5)));
        for (;;)
        {
            if (IsStopping())
                return -1;
            const DWORD word = ReadStatusWord();
            m_LiveWord = word;
            // Inverting the word makes a sensor that reads off show as a set bit, so this phase
            // detects the off state.
            const DWORD detected = monitor.Update(~word);
            m_DetectedWord = detected;
            // For the unknown group the tested mask is 0, so this test is true after the first
            // read.
            if ((detected & tested) == tested)
                break;
        }
        static const LPCSTR kOffDone[] = {"Sensor Check I", "Completed.", NULL};
        status.PostStatusLines(kOffDone);
        SetResultItem("Sensor Off check", "OK");
        WaitConfiguredTime();
        // Both words are cleared between the phases, so the pictures start over for phase II.
        m_LiveWord = 0;
        m_DetectedWord = 0;

        static const LPCSTR kOnStart[] = {"Sensor Check II", "Checking keys and sensors.", NULL};
        status.PostStatusLines(kOnStart);
        // A sensor needs to be detected only once in phase II: its bit stays set in accumulated
        // after it is released.
        DWORD accumulated = 0;
        for (;;)
        {
            if (IsStopping())
                return -1;
            const DWORD word = ReadStatusWord();
            m_LiveWord = word;
            accumulated |= monitor.Update(word);
            m_DetectedWord = accumulated;
            if ((accumulated & tested) == tested)
                break;
        }
        static const LPCSTR kOnDone[] = {"Sensor Check II", "Completed.", NULL};
        status.PostStatusLines(kOnDone);
        SetResultItem("Sensor ON check", "OK");
        WaitConfiguredTime();
        m_LiveWord = 0;
        m_DetectedWord = 0;
        return 0;
    }
    catch (CCmdError* e)
    {
        // own takes charge of the thrown error object; the error is shown in a box with no owner
        // window, and the check fails.
        CCmdErrorPtr own(e);
        CString text;
        e->GetErrorMessage(text);
        ::MessageBox(NULL, text, NULL, MB_OK);
        return -1;
    }
}
