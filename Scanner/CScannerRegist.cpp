// Registration and double-feed adjustment: one sheet fed with the widest regist shift.
#include <algorithm>

#include "CCmdError.h"
#include "CImage.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "LineUtilities.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SheetEdgeMeasure.h"
#include "Windows.h"

// Runs one scan with the regist words at the widest shift and derives both adjustments from that
// scan. On any exception the regist words read at the start are written back, and the exception
// passes on.
void CScanner::RegistDFDAdjustment(BOOL regist, BOOL dfd)
{
    const char* title = regist && dfd ? "Regist Adjustment and DFD Adjustment"
                        : regist      ? "Regist Adjustment"
                                      : "DFD Adjustment";
    LogPrintf("%s\r\n", title);
    SetStatusText(LocGetString(title));

    BOOL keptRegist = FALSE;
    int oldOff = 0, oldOn = 0;
    try
    {
        // A 300 dpi, single-sided scan over the maximum line count.
        SetResolution(300, 300);
        nLines = GetMaxLines();
        byScanFormat = 16;
        RedefineScanMode();
        bDuplex = FALSE;
        nBytesPerLine = GetBytesPerLine();
        bScannerFlag = FALSE;
        DefineAddScanMode(TRUE);
        TestUnitReady();
        ObjectPosition(1);
        SetAdjustData(this);
        AdjustLampAnapro();

        if (regist)
        {
            // The read comes before any regist write, so the handler has the unit's own values to
            // put back.
            GetResistData(&oldOff, &oldOn);
            keptRegist = TRUE;
        }

        const LONG target = m_Values[REG_DFD_TARGET].GetValue();
        const LONG paper = m_Values[REG_DFD_PAPER].GetValue();
        const LONG receive = m_Values[REG_DFD_RECEIVE_LIGHT].GetValue();
        int revision = 0;
        CMsgBuffer dfdBlock(64);
        if (dfd)
        {
            // The new target divides by the receive level.
            if (receive == 0)
                throw new CCmdError(LocGetString("DFD Default Receive Light is 0."));
            // The rest of the read block is kept. Word 0 is cleared, word 2 gets receive times
            // paper (defaults 107 × 150 = 16050), and word 6 gets the target, all before the AD
            // read.
            ReadDfdData(dfdBlock);
            dfdBlock.SetWord(0, 0);
            dfdBlock.SetWord(2, WORD(receive * paper));
            dfdBlock.SetWord(6, WORD(target));
            WriteDfdData(dfdBlock);
            CMsgBuffer ad(16);
            ReadAdValues(ad);
            // Half the gap between target and measured level, truncated toward zero. Target 96
            // with AD 90 gives 3, and with AD 101 gives -5/2 = -2.
            revision = (int(target) - int(ad.GetByte(3))) / 2;
            LogPrintf("Double Feed Detection Adjustment -->\n    Average AD: %d\n    Target : %d\n    "
                      "Revision : %d\n",
                      int(ad.GetByte(3)), int(target), revision);
        }

        const int yRes = wYResolution;
        // The limit is scaled from 600 dpi to the scan resolution. The default 200 at 300 dpi
        // gives 100 dots.
        const int max = yRes * int(m_Values[REG_RESIST_MAX].GetValue()) / 600;
        if (regist)
            SetResistData(WORD(max), WORD(-max));

        bScanModeFlag = TRUE;
        CImage image;
        ScanImage(image);

        const int pixels = GetLinePixels();
        CMemoryBlock left, right;
        // Columns at one sixth and five sixths of the line. With 2550 pixels these are columns 425
        // and 2125.
        if (!image.GetColumn(left, pixels / 6) || !image.GetColumn(right, 5 * pixels / 6))
            throw new CCmdError(LocGetString("Not enough memory."));

        const BOOL debug = GetAdjustProfileInt("DebugRegistAdjust", 0) != 0;
        if (debug)
        {
            image.SaveBmp(GetTempFilePath("DebugAdjust.bmp"));
            SaveColumnText(GetTempFilePath("DebugAdjustL.txt"), left);
            SaveColumnText(GetTempFilePath("DebugAdjustR.txt"), right);
        }

        if (regist)
        {
            const tagREGISTMEASURE m = MeasureRegist(left, right, yRes, max);
            if (debug)
            {
                CString text;
                text.Format(
                    "On Regist Dor %d dot\n\t\t\t\t\t   Off Regsit dot: %2d dot\n\t\t\t\t\t   MaxRegist: %d "
                    "dot\n\t\t\t\t\t   Resolution: %d dpi\n\t\t\t\t\t   Set On Regist : %.d dot\n\t\t\t\t\t  "
                    " Set Off Regist : %d dot\n\t\t\t\t\t   Set On Regist : %.03f mm\n\t\t\t\t\t   Set Off "
                    "Regist : %.03f mm\n\t\t\t\t\t   [HKEY_Current_USER/Software/\n\t\t\t\t\t   Morva "
                    "Electronics Inc./Holmi-ServiceTool/\n\t\t\t\t\t   "
                    "SXH480/Scanner/DebugRegistAdjust]\n\t\t\t\t\t   DebugAdjust.bmp and DebugAdjustC.txt is "
                    "saved in temp folder.\n",
                    m.top, m.bottom, max, 600, m.on, m.off, m.on * 25.4 / 600, m.off * 25.4 / 600);
                ShowAdjustMessage(text);
            }
            // If this throws, no measured value is saved and the handler writes back the words
            // read at the start.
            CheckRegistLimits(m, max);
            SetStatusText(LocGetString("Saving Regist Data..."));
            SetResistData(WORD(m.off), WORD(-m.on));
        }

        if (dfd)
        {
            // A negative coefficient would give a huge unsigned target.
            const int coefficient = std::max(0, ReadDfdValue() + revision);
            // Coefficient times target over receive, in integer division. Coefficient 110, target
            // 96 and receive 107 give 10560 / 107 = 98. Receive is nonzero here because of the
            // earlier check.
            const DWORD newTarget = DWORD(coefficient) * DWORD(target) / DWORD(receive);
            // dfdBlock still holds the words read before the scan. Only words 2 and 6 are set
            // again.
            dfdBlock.SetWord(2, WORD(receive * paper));
            dfdBlock.SetWord(6, WORD(newTarget));
            SetStatusText(LocGetString("Saving DFD Data..."));
            WriteDfdData(dfdBlock);
            LogPrintf("Double Feed Detection Adjustment -->\n   Coefficient: %d\n  Target: %d\n", coefficient,
                      int(newTarget));
        }
    }
    catch (...)
    {
        // Words never read are not written: they would replace the unit's own with zeros.
        if (keptRegist)
        {
            // A failed restore is swallowed, so the caller receives the original exception rather
            // than the restore's.
            try
            {
                SetResistData(WORD(oldOff), WORD(oldOn));
            }
            catch (CCmdError* e)
            {
                delete e;
            }
        }
        throw;
    }
}
