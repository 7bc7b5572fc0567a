// The single adjustments chained into the full runs.
#include <memory>

#include "CAdjustDataWriter.h"
#include "CCmdError.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "FeedSensorText.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SensorStatusWord.h"
#include "WinThread.h"

namespace
{
struct SensorMode
{
    int channels;
    int bits;
    int dpi;
};

const SensorMode kSensorModes[] = {
    {1, 12, 100}, {1, 12, 200}, {1, 12, 300}, {3, 12, 100}, {3, 12, 200},
};

// Clear readings of the paper sensors that end the wait for the shading sheet to go.
const int kClearReadings = 129;
const DWORD kPaperMask = 0x2000100;

CString AdjustDataPath()
{
    const CString path = GetTempFilePath("HolmiData.dat");
    if (path.IsEmpty())
        throw new CCmdError(GetLastError());
    return path;
}

// The LED, the analog front end and the bit levels, adjusted in that order for the mode set now.
void AdjustSensorForMode(CScanner& scanner)
{
    scanner.SetStatusText(LocGetString("LED Adjustment..."));
    scanner.AdjustLED();
    scanner.SetStatusText(LocGetString("Anapro Adjustment..."));
    scanner.GainOffsetLoop();
    scanner.SetStatusText(LocGetString("Bit Adjustment..."));
    scanner.DataLevelCheck();
}
} // namespace

void CScanner::SensorAdjustmentCurrentMode()
{
    SetStatusText(LocGetString("Sensor Adjustment Start..."));
    RedefineScanMode();
    AdjustSensorForMode(*this);
}

void CScanner::SensorAdjustment()
{
    SetStatusText(LocGetString("Sensor Adjustment Start..."));
    RedefineScanMode();
    const CString path = AdjustDataPath();
    CAdjustDataWriter writer;
    // Without its own file the flash step would send whatever an earlier run left at the path.
    if (writer.Open(path) != 0)
        throw new CCmdError(LPCSTR(writer.GetErrorText()));
    for (const SensorMode& m : kSensorModes)
    {
        SelectAdjustMode(m.channels, m.bits, m.dpi);
        AdjustSensorForMode(*this);
        SetStatusText(LocGetString("Write..."));
        WriteAdjustRecord(writer, m.channels, m.bits, m.dpi);
    }
    if (writer.Close() != 0)
        throw new CCmdError(LPCSTR(writer.GetErrorText()));
    SetStatusText(LocGetString("Sensor Adjustment success"));
    WriteAdjustDataToScanner(path);
}

void CScanner::ShadingPaperAdjustment()
{
    SensorAdjustment();
    Reselect();
    CloseDevice();
    SetStatusText(LocGetString("Wait..."));
    Sleep(4000);
    ReopenAfterRestart(0);
    SetStatusText(LocGetString("Please Remove a Shading Paper"));
    const CString noPage = LocGetString("No page was found in the feeder.");
    try
    {
        // Readings with a sheet still on a sensor neither count nor start the count again.
        for (int left = kClearReadings; left > 0;)
        {
            CByteArray status;
            ReadSensorStatus(status);
            if ((SensorStatusWord(status) & kPaperMask) == 0)
                left--;
        }
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> error(e);
        CString text;
        error->GetErrorMessage(text);
        if (text != noPage)
        {
            if (SCAN_MESSAGE_PROC show = GetScanMessageProc())
                show(text, "");
        }
        return;
    }
    try
    {
        RestartScanner();
    }
    catch (CCmdError* e)
    {
        delete e;
    }
}

void CScanner::AdjustmentSequence()
{
    const BOOL h480 = IsModelH480();
    const BOOL h365 = IsModelH365Group();
    if (h365 || IsModelH390Group() || h480)
    {
        SetStatusText(LocGetString("Scale Rate Adjustment ..."));
        ScaleRateAdjustment();
    }
    SetStatusText(LocGetString("Check Sensor Connected..."));
    CheckSensorConnected();
    SetStatusText(LocGetString("Regist Adjustment ..."));
    RegistAdjustment();
    if (h365 || h480)
    {
        SetStatusText(LocGetString("Feed Sensor Adjustment ..."));
        // It has told the operator already; the run must still stop as failed.
        if (FeedSensorAdjustment() != 0)
            throw new CCmdError(LPCSTR(LocGetString(kFeedSensorError)));
    }
    SetStatusText(LocGetString("Light Adjustment ..."));
    DokotaiAdjustment();
    ClearServiceCounters();
}
