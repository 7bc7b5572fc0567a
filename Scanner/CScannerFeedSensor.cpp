/*
 * Averages ten readings of one A/D channel and writes the mean as the feed sensor reference,
 * returning 0, or -1 after any CCmdError. A failure is logged with its message. If the write had
 * begun, the reference read at the start is put back. The localized failure text is then shown
 * through the scan message callback, if one is set.
 */
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "FeedSensorText.h"
#include "LocText.h"

namespace
{
const int kReadings = 10;
const int kFeedSensorChannel = 2;
} // namespace

int CScanner::FeedSensorAdjustment()
{
    LogPrintf("Reference AD Data ----->\n");
    const CString failure = LocGetString(kFeedSensorError);
    WORD old = 0;
    BOOL writing = FALSE;
    try
    {
        old = GetFeedSensorReference();
        int sum = 0;
        for (int i = 1; i <= kReadings; ++i)
        {
            CByteArray values;
            ReadAdValues(values);
            const int v = values[kFeedSensorChannel];
            LogPrintf("\t\t\t\t%d\t\t%d\n", i, v);
            sum += v;
        }
        const int value = sum / kReadings;
        LogPrintf(" Set Initial Data----->\t%d\n", value);
        // Set only just before the write, so the restore runs only when SetFeedSensorReference
        // itself threw; a failure while reading leaves the reference untouched.
        writing = TRUE;
        SetFeedSensorReference(WORD(value));
        return 0;
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr error(e);
        CString text;
        LogPrintf("FeedSensorAdjustment : %s\n", (LPCSTR)error.Get()->GetErrorMessage(text));
        if (writing)
        {
            // A write that failed part way must not leave the sensor with an unknown reference.
            try
            {
                SetFeedSensorReference(old);
            }
            catch (CCmdError* again)
            {
                delete again;
            }
        }
        if (SCAN_MESSAGE_PROC show = GetScanMessageProc())
            show(failure, "");
        return -1;
    }
}
