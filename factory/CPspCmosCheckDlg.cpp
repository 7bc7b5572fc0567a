/*
 * Runs the CMOS page's check. DoCheck wraps RunCheck and turns a thrown CCmdError into a status
 * message and a result of -1. RunCheck sets the scanner up for a duplex, 8-bit, 3-channel, 300 dpi
 * scan of the full area and adjusts the lamp. It keeps the LED words that the adjustment left,
 * then lights one LED colour on one side at a time. For each of these, every pixel of every plane
 * is checked against the white limits on the lit plane and the black limits on all others.
 * LedWordsRestore puts the kept words back on every way out of RunCheck.
 */
#include "CPspCmosCheckDlg.h"

#include <cstdio>
#include <cstring>

#include "CCheckProcStatusManager.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"
#include "CSumBuf.h"
#include "DebugLog.h"
#include "SheetEdgeMeasure.h"
#include "resource.h"

namespace
{
// The order follows the plane index side + 2 x colour: side 0 is front and colour 0, 1, 2 is red,
// green, blue.
const LPCSTR kPlaneNames[CPspCmosCheckDlg::PLANE_COUNT] = {"Front Red",   "Back Red",   "Front Green",
                                                      "Back Green", "Front Blue", "Back Blue"};

void LogLedWords(const tagSETTING& s)
{
    const WORD(*led)[LED_WORDS] = s.wLedInUse;
    LogPrintf("LED Value are Front(R, G, B) = (%d, %d, %d),   Back(R, G, B) = (%d, %d, %d)\n", led[0][LED_RED],
              led[0][LED_GREEN], led[0][LED_BLUE], led[1][LED_RED], led[1][LED_GREEN], led[1][LED_BLUE]);
}

// Each AFE group holds the front values at indices 0, 3, 4, 5 and the back values at 1, 6, 7, 8.
void LogAfeGroup(LPCSTR label, const BYTE* g)
{
    LogPrintf("%s f(%d, %d, %d, %d), b(%d, %d, %d, %d)\n", label, g[0], g[3], g[4], g[5], g[1], g[6], g[7], g[8]);
}

// The LED words in use go back to what the lamp adjustment left, so that later jobs do not
// inherit one LED lit alone.
class LedWordsRestore
{
public:
    // Nothing is restored until Keep has been called.
    explicit LedWordsRestore(tagSETTING& s) : m_s(s), m_bArmed(false) {}
    ~LedWordsRestore()
    {
        // The destructor runs on early returns and on thrown errors alike, so any exit from
        // RunCheck after Keep restores the words.
        if (m_bArmed)
            std::memcpy(m_s.wLedInUse, m_Kept, sizeof(m_Kept));
    }
    void Keep()
    {
        std::memcpy(m_Kept, m_s.wLedInUse, sizeof(m_Kept));
        m_bArmed = true;
    }
    WORD Kept(int side, int word) const { return m_Kept[side][word]; }
    // Copies are deleted because a copy would restore the same words a second time from its own
    // destructor.
    LedWordsRestore(const LedWordsRestore&) = delete;
    LedWordsRestore& operator=(const LedWordsRestore&) = delete;

private:
    tagSETTING& m_s;
    WORD m_Kept[SIDES][LED_WORDS];
    bool m_bArmed;
};

// Writes one tab-separated column per plane and one row per pixel. If the temp file cannot be
// opened, nothing is written and the check goes on.
void WriteResponseDump(LPCSTR led, const CSumBuf& sums, int pixels)
{
    const CString path = GetTempFilePath(CString(led) + " LED Response Data.log");
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    std::fprintf(f, "%s\t%s\t%s\t%s\t%s\t%s\r\n", kPlaneNames[0], kPlaneNames[1], kPlaneNames[2], kPlaneNames[3],
                 kPlaneNames[4], kPlaneNames[5]);
    for (int k = 0; k < pixels; ++k)
    {
        int v[CPspCmosCheckDlg::PLANE_COUNT];
        for (int p = 0; p < CPspCmosCheckDlg::PLANE_COUNT; ++p)
            v[p] = int(sums[p * pixels + k]);
        std::fprintf(f, "%d\t%d\t%d\t%d\t%d\t%d\r\n", v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    std::fclose(f);
}
} // namespace

CPspCmosCheckDlg::CPspCmosCheckDlg(CResultSet* pResults) : CCheckTemplatePropertyPage(IDD_PSP_CMOS_CHECK, pResults)
{
}

LPCSTR CPspCmosCheckDlg::PlaneName(int plane) { return kPlaneNames[plane]; }

int CPspCmosCheckDlg::DoCheck()
{
    try
    {
        return RunCheck();
    }
    catch (CCmdError* e)
    {
        // own takes charge of the thrown error object, so it is released when the handler ends.
        CCmdErrorPtr own(e);
        CString text;
        e->GetErrorMessage(text);
        CCheckProcStatusManager(this).PostStatus("CMOS Check\r\n" + text);
        return -1;
    }
}

int CPspCmosCheckDlg::RunCheck()
{
    CCheckProcStatusManager status(this);
    static const LPCSTR kStart[] = {"CMOS Check", "Checking the sensor.", NULL};
    status.PostStatusLines(kStart);
    WaitConfiguredTime();
    if (IsStopping())
        return -1;

    CScanner* scanner = GetScanner();
    scanner->bDuplex = 1;
    scanner->wBitsPerSample = 8;
    scanner->wChannels = 3;
    scanner->byLampColour[SIDE_FRONT] = scanner->byLampColour[SIDE_BACK] = 0;
    scanner->byDropoutColour[SIDE_FRONT] = scanner->byDropoutColour[SIDE_BACK] = 0;
    scanner->SetResolution(300, 300);
    scanner->SetLineCount(scanner->GetMaxLines());
    scanner->SetPixelsPerLine(scanner->GetMaxPixels());
    scanner->byScanFormat = 16;
    scanner->bScannerFlag = 0;
    scanner->TestUnitReady();
    // The lamp adjustment must run first, because the words it leaves are the ones that Keep saves
    // and that each lit LED reuses.
    scanner->AdjustLampAnapro();

    LedWordsRestore led(*scanner);
    led.Keep();
    LogLedWords(*scanner);
    LogAfeGroup("Gain", scanner->byGain[AFE_GROUP_CURRENT]);
    LogAfeGroup("Offset", scanner->byOffset[AFE_GROUP_CURRENT]);
    scanner->nScanMode = 253;

    // Limits come from the program INI with built-in defaults; the white maximum defaults to 3200
    // on the 7840 group and to 3800 on others.
    const UINT blackMin = UINT(GetCheckIniInt("BlackLevel.Min", 0));
    const UINT blackMax = UINT(GetCheckIniInt("BlackLevel.Max", 960));
    const UINT whiteMin = UINT(GetCheckIniInt("WhiteLevel.Min", 1600));
    const UINT whiteMax = UINT(GetCheckIniInt("WhiteLevel.Max", CScanner::IsModel7840Group() ? 3200 : 3800));
    // failed only collects results, so all six LEDs are still measured and reported after a
    // failure.
    BOOL failed = FALSE;
    CSumBuf sums;
    for (int side = 0; side < SIDES; ++side)
        for (int colour = 0; colour < 3; ++colour)
        {
            if (IsStopping())
                return -1;
            // Every LED is cleared first, then only this side's pair for this colour (the LED_RED
            // and LED_OPP_RED words) gets its kept value back.
            std::memset(scanner->wLedInUse, 0, sizeof(scanner->wLedInUse));
            scanner->wLedInUse[side][LED_RED + colour] = led.Kept(side, LED_RED + colour);
            scanner->wLedInUse[side][LED_OPP_RED + colour] = led.Kept(side, LED_OPP_RED + colour);
            const int rate = GetCheckIniInt("NGPixelsRateMax", 5);
            // For example, the back side (1) with green (1) gives plane 3, "Back Green".
            const int lit = side + 2 * colour;
            UINT minimum[PLANE_COUNT], maximum[PLANE_COUNT];
            for (int p = 0; p < PLANE_COUNT; ++p)
            {
                minimum[p] = p == lit ? whiteMin : blackMin;
                maximum[p] = p == lit ? whiteMax : blackMax;
            }
            for (int run = 0; run < MEASURE_RUNS; ++run)
                scanner->MeasureLines(sums, run == 0 && lit == 0, 0);
            // A buffer of 6000 sums gives 1000 pixels per plane.
            const int pixels = int(sums.GetSize()) / PLANE_COUNT;
            int ng[PLANE_COUNT] = {};
            for (int p = 0; p < PLANE_COUNT; ++p)
                for (int k = 0; k < pixels; ++k)
                {
                    const UINT v = sums[p * pixels + k];
                    if (v < minimum[p] || v > maximum[p])
                    {
                        LogPrintf("NG! pData:%d Min:%d Max:%d\n", int(v), int(minimum[p]), int(maximum[p]));
                        ++ng[p];
                    }
                }
            LogLedWords(*scanner);
            LogPrintf("Gain (%d, %d)   Offset (%d, %d)\n", scanner->byGain[AFE_GROUP_CURRENT][0],
                      scanner->byGain[AFE_GROUP_CURRENT][1], scanner->byOffset[AFE_GROUP_CURRENT][0],
                      scanner->byOffset[AFE_GROUP_CURRENT][1]);
            for (int p = 0; p < PLANE_COUNT; ++p)
            {
                LogPrintf("%s LED Response test - %s data : %d / %d\n", kPlaneNames[lit], kPlaneNames[p], ng[p],
                          pixels);
                // The allowed count is a whole-number percentage of the plane: with 1000 pixels
                // and a rate of 5, 50 out-of-range pixels pass and 51 fail.
                if (ng[p] > pixels * rate / 100)
                {
                    CString item;
                    item.Format("%s LED Response test - %s data", kPlaneNames[lit], kPlaneNames[p]);
                    SetResultItem(item, "NG");
                    failed = TRUE;
                }
            }
            // The dump file is named after the lit LED, so each of the six LEDs writes its own
            // file.
            if (scanner->m_bDump)
                WriteResponseDump(kPlaneNames[lit], sums, pixels);
        }
    static const LPCSTR kDone[] = {"CMOS Check", "Completed.", NULL};
    status.PostStatusLines(kDone);
    WaitConfiguredTime();
    // Any plane of any LED over its allowed count fails the whole check.
    return failed ? -1 : 0;
}
