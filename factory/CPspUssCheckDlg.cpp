/*
 * Runs the ultrasonic sensor page. DoCheck reads data pages from the scanner and passes the level
 * and noise bytes to a CUssJudge until it returns a verdict. DoCheck also copies each full page
 * into m_UssPage under m_UssLock. OnTimer reads that copy under the same lock every 100 ms to move
 * the bars, write the hex values and switch the lamp pictures.
 */
#include "CPspUssCheckDlg.h"

#include "CCheckProcStatusManager.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CCritSectionLock.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"
#include "CUssJudge.h"
#include "Windows.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CPspUssCheckDlg, CCheckTemplatePropertyPage)
ON_WM_TIMER()
END_MESSAGE_MAP()

CPspUssCheckDlg::CPspUssCheckDlg(CResultSet* pResults) : CCheckTemplatePropertyPage(IDD_PSP_USS_CHECK, pResults) {}

BOOL CPspUssCheckDlg::OnInitDialog()
{
    CCheckTemplatePropertyPage::OnInitDialog();
    // The bars span 0 to 255, the full range of the byte values they show.
    SendDlgItemMessage(IDC_USSX_SONIC_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 255));
    SendDlgItemMessage(IDC_USSX_NOISE_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 255));
    m_LampOn.LoadBitmap(IDB_USS_LAMP_ON);
    m_LampOff.LoadBitmap(IDB_USS_LAMP_OFF);
    m_PhaseOn.LoadBitmap(IDB_USS_PHASE_ON);
    m_PhaseOff.LoadBitmap(IDB_USS_PHASE_OFF);
    SetTimer(TIMER_DISPLAY, 100);
    return TRUE;
}

// The text is written only when it changes, so an unchanged value is not rewritten on every 100 ms
// tick.
void CPspUssCheckDlg::ShowHexByte(int id, BYTE value)
{
    CString text, shown;
    text.Format("%02X", value);
    GetDlgItemText(id, shown);
    if (shown != text)
        SetDlgItemText(id, text);
}

void CPspUssCheckDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_DISPLAY)
        return;
    CCriticalSectionLock lock(m_UssLock);
    // Nothing is drawn until DoCheck has stored its first full page.
    if (m_UssPage.GetSize() < USS_PAGE_SIZE)
        return;
    // Byte 7 is the level and byte 8 the noise, the same bytes DoCheck gives to the judge; flag
    // bits 0x04 and 0x08 of byte 42 switch the two lamps.
    const BYTE sonic = m_UssPage[7], noise = m_UssPage[8], flags = m_UssPage[42];
    SendDlgItemMessage(IDC_USSX_SONIC_BAR, PBM_SETPOS, sonic, 0);
    ShowHexByte(IDC_USSX_SONIC, sonic);
    SendDlgItemMessage(IDC_USSX_NOISE_BAR, PBM_SETPOS, noise, 0);
    ShowHexByte(IDC_USSX_NOISE, noise);
    SendDlgItemMessage(IDC_USSX_DETECT_PAPER, STM_SETIMAGE, IMAGE_BITMAP,
                       LPARAM(HBITMAP((flags & 0x04) ? m_LampOn : m_LampOff)));
    SendDlgItemMessage(IDC_USSX_DETECT, STM_SETIMAGE, IMAGE_BITMAP,
                       LPARAM(HBITMAP((flags & 0x08) ? m_LampOn : m_LampOff)));
}

int CPspUssCheckDlg::DoCheck()
{
    CCheckProcStatusManager status(this);
    WaitConfiguredTime();
    static const LPCSTR kStart[] = {"Ultra-sonic Sensor Check", "Checking sensor.", NULL};
    status.PostStatusLines(kStart);
    // Only the minimum of the level counts on these models.
    const BOOL wide = CScanner::IsModelH365Group() || CScanner::IsModelH480();
    // Every limit and time comes from the program INI; the noise maximum defaults to 40 on the
    // H365 group and the H480, and to 20 on others.
    CUssJudge judge(DWORD(GetCheckIniInt("MonitoringTime", 2000)), DWORD(GetCheckIniInt("ChataCount", 10)),
                    DWORD(GetCheckIniInt("NgMonitoringTime", 5000)), DWORD(GetCheckIniInt("NgChataCount", 50)),
                    GetCheckIniInt("Level.Min", 118), GetCheckIniInt("Level.Max", 138),
                    GetCheckIniInt("Noise.Min", 0), GetCheckIniInt("Noise.Max", wide ? 40 : 20), !wide);
    try
    {
        while (!IsStopping())
        {
            CByteArray page;
            GetScanner()->ReadUssData(page);
            // A short page is skipped and read again; it is neither shown nor judged.
            if (page.GetSize() < USS_PAGE_SIZE)
                continue;
            {
                // The lock is held only for the copy, not for the judging that follows.
                CCriticalSectionLock lock(m_UssLock);
                m_UssPage.Copy(page);
            }
            // 0 is a pass and -1 a fail; any other verdict keeps reading.
            const int verdict = judge.Update(page[7], page[8]);
            if (verdict == 0)
            {
                static const LPCSTR kDone[] = {"Ultra-sonic Sensor Check", "Completed.", NULL};
                status.PostStatusLines(kDone);
                WaitConfiguredTime();
                return 0;
            }
            if (verdict == -1)
                return -1;
        }
        // A stop request ends the check as a failure.
        return -1;
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr own(e);
        CString text;
        e->GetErrorMessage(text);
        ::MessageBox(NULL, text, NULL, MB_OK);
        return -1;
    }
}
