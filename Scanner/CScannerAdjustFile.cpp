// The adjustment data file's records from the scanner object's state, and the file's way into
// the scanner's flash.
#include <algorithm>
#include <cstring>

#include "AfeSteps.h"
#include "CAddressData.h"
#include "CAdjustDataReader.h"
#include "CAdjustDataWriter.h"
#include "CCDB_AdjustData.h"
#include "CCmdError.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "LocText.h"
#include "WinThread.h"

namespace
{
// Looks up the localised text for the English key and throws it as a pointer to a new CCmdError,
// so handlers catch a CCmdError pointer.
[[noreturn]] void ThrowText(LPCSTR english) { throw new CCmdError(LocGetString(english)); }
} // namespace

// Builds one record for the given channels, bits and dpi in four stages: the descriptor, a main
// page of AFE bytes and LED words, each side's black and white samples, and then the write itself.
void CScanner::WriteAdjustRecord(CAdjustDataWriter& writer, int channels, int bits, int dpi)
{
    writer.SetDescriptor(channels, bits, dpi);

    CCDB_AdjustData page;
    // The page takes group 0's gain and offset of elements 0 and 2 at bytes 0 to 3, and those of
    // element 1 at bytes 16 and 18.
    page.SetByte(0, byGain[0][0]);
    page.SetByte(1, byGain[0][2]);
    page.SetByte(2, byOffset[0][0]);
    page.SetByte(3, byOffset[0][2]);
    page.SetByte(16, byGain[0][1]);
    page.SetByte(18, byOffset[0][1]);
    for (int side = 0; side < SIDES; side++)
        for (int w = LED_RED; w <= LED_OPP_BLUE; w++)
            page.SetWord(4 + side * 16 + 2 * w, wLedInUse[side][w]);
    writer.SetMainData(page);
    if (m_bDump)
        LogAnaproData();

    CSumBuf black[SIDES], white[SIDES];
    // Buffers 11 and 10 are the black and raw white sums that DataLevelCheck keeps, so that check
    // must have run in this mode before the record is built.
    SplitSides(m_SumBufs[11], channels == 3, black[SIDE_FRONT], black[SIDE_BACK]);
    SplitSides(m_SumBufs[10], channels == 3, white[SIDE_FRONT], white[SIDE_BACK]);
    for (int side = 0; side < SIDES; side++)
    {
        CByteArray packed;
        // Black samples become each side's data A and white samples its data B, each packed as
        // 12-bit samples.
        PackSamples12(black[side], packed);
        writer.SetSideDataA(packed, side);
        PackSamples12(white[side], packed);
        writer.SetSideDataB(packed, side);
    }
    // A record that does not reach the disk must not let a file of an earlier run be flashed.
    if (writer.WriteRecord() != 0)
        throw new CCmdError(writer.GetErrorText());
}

// Copies the adjustment data file into flash at ADJUST_DATA_ADDRESS, one flash block at a time,
// checking each block by reading it back.
void CScanner::WriteAdjustDataToScanner(CString path)
{
    LogPrintf("CScanner::WriteAdjustDataToScanner Start\r\n");

    // Read before the unit is touched: a missing, unreadable or oversized file changes nothing.
    CByteArray data;
    CAdjustDataReader::ReadFile(path, data, ADJUST_DATA_MAX_SIZE);
    LogPrintf("AdjDataFile read OK\r\n");
    LogPrintf("make AdjData OK\r\n");
    LogPrintf("read AdjDataFile OK\r\n");

    CFlashMap* map = GetFlashMap();
    if (!map)
        ThrowText("no flash data");

    // A unit that is not in boot mode is switched over, with a 2 s wait before it is probed with a
    // test-unit-ready.
    if (!IsBootMode())
    {
        LogPrintf("change boot mode\r\n");
        SetStatusText(LocGetString("Change Boot Mode..."));
        ChangeBootMode();
        Sleep(2000);
        LogPrintf("change boot mode OK\r\n");
    }
    SetStatusText(LocGetString("Touch Scanner..."));
    TryTestUnitReady();
    LogPrintf("touch scanner OK\r\n");

    const ULONGLONG dataStart = ADJUST_DATA_ADDRESS;
    const ULONGLONG dataEnd = dataStart + ULONGLONG(data.GetSize());
    // Walks the flash map until a block of size 0 and writes only the overlap of each block with
    // the data range. For example, a block at 0x10000 of size 0x10000 and data from 0x18000 of
    // length 0x10000 give start 0x18000, end 0x20000 and a length of 0x8000, taken from offset 0
    // of the data.
    for (int i = 0;; i++)
    {
        const DWORD blockSize = map->GetBlockSize(i);
        if (blockSize == 0)
            break;
        const ULONGLONG blockStart = map->GetBlockAddress(i);
        const ULONGLONG start = std::max(blockStart, dataStart);
        const ULONGLONG end = std::min(blockStart + blockSize, dataEnd);
        // Blocks that do not overlap the data are skipped without being erased.
        if (start >= end)
            continue;
        const int length = int(end - start);
        CAddressData part(DWORD(start), data.GetData() + (start - dataStart), length);
        SetStatusText(LocGetString("Write Flash ..."));
        // The whole block is erased even when the data covers only part of it, so the block's
        // bytes outside the data range do not keep their old contents.
        EraseFlashBlock(DWORD(blockStart));
        WriteFlash(part);
        LogPrintf("write flash OK\r\n");

        SetStatusText(LocGetString("Read Flash ..."));
        Sleep(500);
        // Reads the same address and length into a fresh buffer. A mismatch throws at once, so the
        // blocks after it are neither erased nor written.
        CAddressData back(DWORD(start), NULL, length);
        ReadFlash(back);
        LogPrintf("read flash OK\r\n");
        SetStatusText(LocGetString("Compare data..."));
        if (std::memcmp(back.GetData(), part.GetData(), size_t(length)) != 0)
            ThrowText("adjust data file doesn't correspond with read data");
    }
    LogPrintf("CScanner::WriteAdjustDataToScanner End\r\n");
}
