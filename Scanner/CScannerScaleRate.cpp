// Scale rate adjustment: the scale chart's length along the feed gives the factory scale.
#include "CCmdError.h"
#include "CImage.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "LineUtilities.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SheetEdgeMeasure.h"
#include "Windows.h"

// Sets both scales to 0x8000, scans one duplex sheet and writes a factory scale derived from the
// chart length on the front image. On any exception the factory scale read at the start is written
// back.
void CScanner::ScaleRateAdjustment()
{
    LogPrintf("Scale Rate Adjustment\r\n");
    SetStatusText(LocGetString("Scale Rate Adjustment"));

    WORD oldScale = 0;
    try
    {
        if (IsModelH365Group() || IsModelH480())
        {
            CMsgBuffer status(4);
            ReadSensorStatus(status);
            // A refusal must reach the caller as a failure, not pass for a finished adjustment.
            if (status.GetByte(2) & 0x04)
                throw new CCmdError(LocGetString("Please set U turn pass, when you adjust scale rate."));
        }

        // Read first so the handler can restore it. While oldScale is 0, because the read was not
        // reached or returned 0, the handler writes nothing.
        GetFactoryScale(&oldScale);
        SetFactoryScale(0x8000);
        SetUserScale(0x8000);

        SetResolution(300, 300);
        byScanFormat = 16;
        RedefineScanMode();
        bDuplex = TRUE;
        nBytesPerLine = GetBytesPerLine();
        bScannerFlag = FALSE;
        bScanModeFlag = TRUE;
        DefineAddScanMode(TRUE);
        TestUnitReady();
        ObjectPosition(1);
        AdjustLampAnapro();

        // H390 models start 100/254 inch (10 mm) early: at 300 dpi, -30000 / 254 gives -118
        // pixels. The width at 300 dpi is 300 × 2154 / 254 = 2544.09, cut to 2544.
        const int startOffset = IsModelH390Group() ? int(wXResolution) * -100 / 254 : 0;
        const int width = int(wXResolution * 215.4 * 10 / 254);
        CImage front, back;
        ScanImageFrontBack(front, back, 0, startOffset, width, GetMaxLines(), 300, 300, FALSE, TRUE);

        const int pixels = GetLinePixels();
        CMemoryBlock right, left;
        // Only the front image is measured. The back image is saved only when debugging.
        if (!front.GetColumn(right, 5 * pixels / 6) || !front.GetColumn(left, pixels / 6))
            throw new CCmdError(LocGetString("Not enough memory."));

        // Search settings, including the target length, are read from the program's INI file.
        const tagSCALESEARCH search = ReadScaleSearchSettings(GetProgramIniPath());
        const int yRes = wYResolution;
        const tagSCALEMEASURE m = MeasureScale(right, left, search, yRes, IsModelH390Group());

        if (GetAdjustProfileInt("DebugScaleAdjust", 0) != 0)
        {
            front.SaveBmp(GetTempFilePath("DebugScaleAdjustFront.bmp"));
            back.SaveBmp(GetTempFilePath("DebugScaleAdjustBack.bmp"));
            SaveColumnText(GetTempFilePath("DebugScaleAdjustRight.txt"), right);
            SaveColumnText(GetTempFilePath("DebugScaleAdjustLeft.txt"), left);
            CString text;
            // The scale rate is shown as 100 - 100 × ratio, so a ratio of 0.995 prints as 0.50
            // percent.
            text.Format(
                "Scale Rate Adjustment Log.\nScale Rate: %.02f percent\nResolution: %d dpi\nCurrent Length: "
                "%.02f mm\nTarget Length: %.02f mm\nRight Edge Top: %d\nRight Edge Btm: %d\nRight Size: "
                "%d\nRight Line: %d\nLeft Edge Top: %d\nLeft Edge Btm: %d\nLeft Edge Size: %d\nLeft Edge "
                "Line: %d\nFront side and a center line of image is used for Adjustment.\nWhen you need "
                "more detailes make registory key enable\n[HKEY_Current_USER/Software/\nMorva Electronics "
                "Inc./Zelto-ServiceTool/\nSXH480Tool/Scanner/DebugScaleAdjust]\nDebugAdjust.bmp and "
                "DebugAdjustC.txt is saved in temp folder.\n",
                100 - 100 * m.ratio, yRes, m.currentMm, search.lengthMm, m.topR, m.bottomR, m.linesR,
                int(m.sizeR), m.topL, m.bottomL, m.linesL, int(m.sizeL));
            ShowAdjustMessage(text);
        }

        WORD scale = 0;
        // Out of limits is a failure for the caller; the handler below puts the old scale back.
        if (!ScaleFromRatio(m.ratio, &scale))
            throw new CCmdError("Scale Rate Adjustment Error");
        SetStatusText(LocGetString("Saving Scale Rate Data..."));
        SetFactoryScale(scale);
    }
    catch (...)
    {
        if (oldScale != 0)
        {
            try
            {
                // A failed restore is swallowed, so the caller receives the first exception.
                SetFactoryScale(oldScale);
            }
            catch (CCmdError* e)
            {
                delete e;
            }
        }
        throw;
    }
}
