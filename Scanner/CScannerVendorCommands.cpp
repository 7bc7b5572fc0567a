/*
 * Implements the vendor-specific device commands. Most go through VendorCdb, which patches a
 * sub-code, a three-byte parameter and a three-byte length into one template, and through
 * VendorIn, VendorOut and VendorNoData, which take the length from the buffer. Scan-mode, adjust
 * and light-adjust pages copy fields between a tagSETTING (the caller's, or the scanner's own when
 * null) and fixed page offsets; each read form mirrors its write form's offsets. Actuator bits
 * live in a process-wide shadow byte behind a spin lock, so concurrent callers combine their bits.
 * Service-data, DFD and resist helpers move small blocks, some by read-modify-write.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "CCDB_AdjustData.h"
#include "CCDB_DefineAddScanModeData.h"
#include "CCDB_DefineFilterScanModeData.h"
#include "CCDB_DefineImprinterScanModeData.h"
#include "CCDB_DefineScanModeData.h"
#include "CCDB_DefineTimeDateScanModeData.h"
#include "CCDB_LightAdjMode.h"
#include "CCDB_SendShading.h"
#include "CCmdError.h"
#include "CScanner.h"
#include "CServiceData.h"
#include "DebugLog.h"
#include "Windows.h"

namespace
{
const BYTE kDefineScanMode[6] = {0xD6, 0x10, 0x00, 0x00, 0x14, 0x00};
const BYTE kDefineImprinterScanMode[6] = {0xD6, 0x10, 0x00, 0x00, 0x5A, 0x00};
const BYTE kGetScanMode[6] = {0xD5, 0x10, 0x32, 0x00, 0x14, 0x00};
const BYTE kSetAdjustData[10] = {0xE1, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x28, 0x00};
const BYTE kGetAdjustData[10] = {0xE0, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x28, 0x00};
const BYTE kE9Command[10] = {0xE9, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const BYTE kStartShading[6] = {0xC2, 0x00, 0x00, 0x00, 0x00, 0x00};
const BYTE kShadingStatus[6] = {0xC5, 0x00, 0x00, 0x00, 0x08, 0x00};
const BYTE kPairCommand[10] = {0xE2, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
const BYTE kVendor[10] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const BYTE kReadServiceData[10] = {0x28, 0x00, 0x8C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00};
const BYTE kWriteServiceData[10] = {0x2A, 0x00, 0x8C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00};

// The last actuator byte sent (bit 0 clutch, 1 shutter, 2 flapper), shared by every thread.
BYTE g_actuatorShadow = 0;
// 0 means free and 1 means held; only ActuatorLock touches it.
volatile LONG g_actuatorLock = 0;

class ActuatorLock
{
public:
    // Spins with a 1 ms sleep until it swaps 0 for 1. The lock is not reentrant, so a thread must
    // never hold two at once.
    ActuatorLock()
    {
        while (InterlockedExchange(&g_actuatorLock, 1) != 0)
            Sleep(1);
    }
    ~ActuatorLock() { InterlockedExchange(&g_actuatorLock, 0); }
    ActuatorLock(const ActuatorLock&) = delete;
    ActuatorLock& operator=(const ActuatorLock&) = delete;
};

// The sub-code goes in byte 2, param as three bytes at 3, and the length as three bytes at 6; for
// example, GetDfdLight sends sub 0x80, param 0x50 and length 1.
CCDB VendorCdb(BYTE sub, DWORD param, DWORD length)
{
    CCDB cdb(kVendor, sizeof(kVendor));
    cdb.SetByte(2, sub);
    cdb.SetTriByte(3, param);
    cdb.SetTriByte(6, length);
    return cdb;
}

// Zeroes the array so bytes the device leaves unwritten read as 0.
void SizeZeroed(CByteArray& out, int length)
{
    out.SetSize(length);
    if (length > 0)
        std::memset(out.GetData(), 0, size_t(length));
}

// u16 at 0, then a flag byte: the layout of every motor command.
CMsgBuffer MotorData(WORD speed, BYTE flags)
{
    CMsgBuffer data(3);
    data.SetWord(0, speed);
    data.SetByte(2, flags);
    return data;
}

// Returns the caller's settings, or the scanner's own when s is null.
const tagSETTING& Source(const tagSETTING* s, const tagSETTING& own) { return s ? *s : own; }
} // namespace

BYTE CScanner::GetActuatorShadow()
{
    // The lock keeps the read from landing between SetActuatorBits' send and its shadow update.
    ActuatorLock lock;
    return g_actuatorShadow;
}

void CScanner::VendorIn(BYTE sub, DWORD param, CByteArray& data)
{
    // The transfer length is the array's current size, so the caller must size it before the call.
    CCDB cdb = VendorCdb(sub, param, DWORD(data.GetSize()));
    ReadArray(cdb, data);
}

void CScanner::VendorOut(BYTE sub, DWORD param, CByteArray& data)
{
    CCDB cdb = VendorCdb(sub, param, DWORD(data.GetSize()));
    WriteArray(cdb, data);
}

void CScanner::VendorNoData(BYTE sub)
{
    CCDB cdb = VendorCdb(sub, 0, 0);
    ExecuteNoData(cdb);
}

// ---- scan-mode and adjust pages

void CScanner::DefineScanMode()
{
    CCDB cdb(kDefineScanMode, sizeof(kDefineScanMode));
    CCDB_DefineScanModeData page;
    // The other bytes keep the page type's defaults; duplex puts 2 in byte 6.
    page.SetByte(6, bDuplex ? 2 : 0);
    BYTE options = page.GetByte(10);
    // Bit 0x20 is only ever added here, never cleared, while bit 0x10 tracks byScanFormat == 32
    // exactly.
    if (bScanModeFlag)
        options |= 0x20;
    if (byScanFormat == 32)
        options |= 0x10;
    else
        options &= BYTE(~0x10);
    page.SetByte(10, options);
    WriteArray(cdb, page);
}

void CScanner::RedefineScanMode()
{
    try
    {
        CCDB get(kGetScanMode, sizeof(kGetScanMode));
        CMsgBuffer page(20);
        // Reads the current page, overwrites byte 10 with byte 6 minus bit 0x40, and writes the
        // page back; any command error is dropped.
        ReadArray(get, page);
        page.SetByte(10, BYTE(page.GetByte(6) & ~0x40));
        CCDB set(kDefineScanMode, sizeof(kDefineScanMode));
        WriteArray(set, page);
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> drop(e);
    }
}

void CScanner::DefineFilterScanMode()
{
    CCDB cdb(kDefineScanMode, sizeof(kDefineScanMode));
    CCDB_DefineFilterScanModeData page;
    page.SetByte(7, byFilter);
    page.SetByte(11, byLampColour[SIDE_FRONT]);
    page.SetByte(12, byLampColour[SIDE_BACK]);
    page.SetByte(13, byDropoutColour[SIDE_FRONT]);
    page.SetByte(14, byDropoutColour[SIDE_BACK]);
    // With emphasis the byte is 64; without it, the byte repeats the drop-out colour just stored
    // at 13 or 14.
    page.SetByte(17, byEmphasis[SIDE_FRONT] ? 64 : page.GetByte(13));
    page.SetByte(18, byEmphasis[SIDE_BACK] ? 64 : page.GetByte(14));
    WriteArray(cdb, page);
}

void CScanner::DefineAddScanMode(BOOL keep)
{
    CCDB cdb(kDefineScanMode, sizeof(kDefineScanMode));
    CCDB_DefineAddScanModeData page;
    // With keep set, byte 6 stays at the page default.
    if (!keep)
        page.SetByte(6, nAdditionalPage ? 1 : 0);
    WriteArray(cdb, page);
}

void CScanner::DefineImprinterScanMode()
{
    CCDB cdb(kDefineImprinterScanMode, sizeof(kDefineImprinterScanMode));
    CCDB_DefineImprinterScanModeData page;
    // The field holds its terminator, so at most 63 characters reach the page.
    const size_t length = strnlen(szImprinterText, sizeof(szImprinterText) - 1);
    for (size_t i = 0; i < length; i++)
        page.SetByte(int(6 + i), BYTE(szImprinterText[i]));
    // Only the low 16 bits of the length are sent.
    page.SetWord(72, WORD(nImprinterLength & 0xFFFF));
    page.SetByte(74, bImprinterOn ? 0x20 : 0);
    page.SetByte(86, bImprinterScan ? 3 : 0);
    WriteArray(cdb, page);
}

void CScanner::DefineTimeDateScanMode()
{
    CCDB cdb(kDefineScanMode, sizeof(kDefineScanMode));
    CCDB_DefineTimeDateScanModeData page;
    SYSTEMTIME now;
    // Local time, with the year as a word at 6 and each later field as one byte.
    GetLocalTime(&now);
    page.SetWord(6, now.wYear);
    page.SetByte(8, BYTE(now.wMonth));
    page.SetByte(9, BYTE(now.wDay));
    page.SetByte(10, BYTE(now.wHour));
    page.SetByte(11, BYTE(now.wMinute));
    page.SetByte(12, BYTE(now.wSecond));
    WriteArray(cdb, page);
}

void CScanner::SetAdjustData(tagSETTING* s)
{
    const tagSETTING& src = Source(s, *this);
    CCDB cdb(kSetAdjustData, sizeof(kSetAdjustData));
    CCDB_AdjustData page;
    // Each side fills a 20-byte slice: gains at +0..2, offsets at +4..6 and LED words at +8..13,
    // so back green gain lands at byte 21. AFE values come from group 0, starting at the side's
    // red entry, and LED words come from wLedInUse.
    for (int side = 0; side < SIDES; side++)
    {
        const int base = side * 20;
        const int group = side == SIDE_FRONT ? AFE_FRONT_RED : AFE_BACK_RED;
        for (int c = 0; c < 3; c++)
        {
            page.SetByte(base + c, src.byGain[0][group + c]);
            page.SetByte(base + 4 + c, src.byOffset[0][group + c]);
            page.SetWord(base + 8 + 2 * c, src.wLedInUse[side][LED_RED + c]);
        }
    }
    WriteArray(cdb, page);
}

void CScanner::GetAdjustData(tagSETTING* s)
{
    // The mirror of SetAdjustData; a null s writes into the scanner's own settings.
    tagSETTING& dst = s ? *s : *this;
    CCDB cdb(kGetAdjustData, sizeof(kGetAdjustData));
    CCDB_AdjustData page;
    ReadArray(cdb, page);
    for (int side = 0; side < SIDES; side++)
    {
        const int base = side * 20;
        const int group = side == SIDE_FRONT ? AFE_FRONT_RED : AFE_BACK_RED;
        for (int c = 0; c < 3; c++)
        {
            dst.byGain[0][group + c] = page.GetByte(base + c);
            dst.byOffset[0][group + c] = page.GetByte(base + 4 + c);
            dst.wLedInUse[side][LED_RED + c] = page.GetWord(base + 8 + 2 * c);
        }
    }
}

void CScanner::WriteLightAdjustData(tagSETTING* s)
{
    const tagSETTING& src = Source(s, *this);

    LogPrintf("SAVE ADJUSTMENT DATA ----------------->\n");
    // The log shows the scanner object's own blocks and AFE values, while the block sent below
    // draws from src.
    const struct
    {
        LPCSTR name;
        const WORD (*block)[LED_WORDS];
    } modes[] = {
        {"\tGray\n", wLedGray},
        {"\tRedDropOut\n", wLedRedDropOut},
        {"\tGreenDropOut\n", wLedGreenDropOut},
        {"\tBlueDropOut\n", wLedBlueDropOut},
        {"\tRedEmphasis\n", wLedRedEmphasis},
        {"\tEmboss\n", wLedEmboss},
    };
    for (const auto& mode : modes)
    {
        LogPrintf("%s", mode.name);
        for (int side = 0; side < SIDES; side++)
        {
            LogPrintf(side == SIDE_FRONT ? "\t\tFront\n" : "\t\tBack\n");
            LogPrintf("\t\t\tRed = %d\n", mode.block[side][LED_RED]);
            LogPrintf("\t\t\tGreen = %d\n", mode.block[side][LED_GREEN]);
            LogPrintf("\t\t\tBlue = %d\n", mode.block[side][LED_BLUE]);
            // YG is printed from the low byte of the LED_EXTRA word.
            LogPrintf("\t\t\tYG = %d\n", mode.block[side][LED_EXTRA] & 0xFF);
        }
    }
    LogPrintf("\tGain Gray  Front (%d)\n", byGain[AFE_GROUP_GRAY][0]);
    LogPrintf("\tGain Gray  Back  (%d)\n", byGain[AFE_GROUP_GRAY][1]);
    LogPrintf("\tGain Red   Front (%d)\n", byGain[AFE_GROUP_RED][0]);
    LogPrintf("\tGain Green Front (%d)\n", byGain[AFE_GROUP_GREEN][0]);
    LogPrintf("\tGain Blue  Front (%d)\n", byGain[AFE_GROUP_BLUE][0]);
    LogPrintf("\tGain Red Emphasis Front (%d)\n", byGain[AFE_GROUP_RED_EMPHASIS][0]);
    LogPrintf("\tGain Emboss Front (%d)\n", byGain[AFE_GROUP_EMBOSS][0]);
    LogPrintf("\tOffset Gray  Front (%d)\n", byOffset[AFE_GROUP_GRAY][0]);
    LogPrintf("\tOffset Gray  Back  (%d)\n", byOffset[AFE_GROUP_GRAY][1]);
    LogPrintf("\tOffset Red   Front (%d)\n", byOffset[AFE_GROUP_RED][0]);
    LogPrintf("\tOffset Green Front (%d)\n", byOffset[AFE_GROUP_GREEN][0]);
    LogPrintf("\tOffset Blue  Front (%d)\n", byOffset[AFE_GROUP_BLUE][0]);
    LogPrintf("\tOffset Red Emphasis Front (%d)\n", byOffset[AFE_GROUP_RED_EMPHASIS][0]);
    LogPrintf("\tOffset Emboss Front (%d)\n", byOffset[AFE_GROUP_EMBOSS][0]);
    LogPrintf("SAVE ADJUSTMENT DATA <-----------------\n");

    CCDB_LightAdjMode block;
    // Per colour c, gray words go to 0+2c and 6+2c, emphasis to 56+2c, emboss to 116+2c, gains to
    // 32+4c and offsets to 44+4c. For blue (c = 2) these are 4, 10, 60, 120, 40 and 52.
    for (int c = 0; c < 3; c++)
    {
        block.SetWord(0 + 2 * c, src.wLedGray[SIDE_FRONT][LED_RED + c]);
        block.SetWord(6 + 2 * c, src.wLedGray[SIDE_BACK][LED_RED + c]);
        block.SetWord(56 + 2 * c, src.wLedRedEmphasis[SIDE_FRONT][LED_RED + c]);
        block.SetWord(116 + 2 * c, src.wLedEmboss[SIDE_FRONT][LED_RED + c]);
        block.SetByte(32 + 4 * c, src.byGain[AFE_GROUP_RED + c][0]);
        block.SetByte(44 + 4 * c, src.byOffset[AFE_GROUP_RED + c][0]);
    }
    block.SetByte(12, src.byGain[AFE_GROUP_GRAY][0]);
    block.SetByte(14, src.byGain[AFE_GROUP_GRAY][1]);
    block.SetByte(16, src.byOffset[AFE_GROUP_GRAY][0]);
    block.SetByte(18, src.byOffset[AFE_GROUP_GRAY][1]);
    // The drop-out words always come from the scanner object's own block.
    block.SetWord(20, wLedRedDropOut[SIDE_FRONT][LED_RED]);
    block.SetWord(22, wLedGreenDropOut[SIDE_FRONT][LED_GREEN]);
    block.SetWord(24, wLedBlueDropOut[SIDE_FRONT][LED_BLUE]);
    block.SetWord(26, wLedRedDropOut[SIDE_BACK][LED_RED]);
    block.SetWord(28, wLedGreenDropOut[SIDE_BACK][LED_GREEN]);
    block.SetWord(30, wLedBlueDropOut[SIDE_BACK][LED_BLUE]);
    block.SetByte(68, src.byGain[AFE_GROUP_RED_EMPHASIS][0]);
    block.SetByte(72, src.byOffset[AFE_GROUP_RED_EMPHASIS][0]);
    block.SetByte(128, src.byGain[AFE_GROUP_EMBOSS][0]);
    block.SetByte(132, src.byOffset[AFE_GROUP_EMBOSS][0]);
    // Only the low byte of each LED_EXTRA word is sent.
    block.SetByte(144, BYTE(src.wLedGray[SIDE_FRONT][LED_EXTRA] & 0xFF));
    block.SetByte(146, BYTE(src.wLedGray[SIDE_BACK][LED_EXTRA] & 0xFF));
    block.SetByte(160, BYTE(src.wLedRedEmphasis[SIDE_FRONT][LED_EXTRA] & 0xFF));

    // Written with sub 0x1F; ReadLightAdjustData reads the same layout with 0x1E.
    CCDB cdb = VendorCdb(0x1F, 0, DWORD(block.GetSize()));
    WriteArray(cdb, block);
}

void CScanner::ReadLightAdjustData(tagSETTING* s)
{
    tagSETTING& dst = s ? *s : *this;
    CCDB_LightAdjMode block;
    CCDB cdb = VendorCdb(0x1E, 0, DWORD(block.GetSize()));
    ReadArray(cdb, block);

    // Keeps the high byte of the stored word, so 0x1234 with yg 0x56 becomes 0x1256.
    auto setYG = [](WORD& extra, BYTE yg) { extra = WORD((extra & 0xFF00) | yg); };
    for (int c = 0; c < 3; c++)
    {
        dst.wLedGray[SIDE_FRONT][LED_RED + c] = block.GetWord(0 + 2 * c);
        dst.wLedGray[SIDE_BACK][LED_RED + c] = block.GetWord(6 + 2 * c);
        dst.wLedRedEmphasis[SIDE_FRONT][LED_RED + c] = block.GetWord(56 + 2 * c);
        dst.wLedEmboss[SIDE_FRONT][LED_RED + c] = block.GetWord(116 + 2 * c);
        dst.byGain[AFE_GROUP_RED + c][0] = block.GetByte(32 + 4 * c);
        dst.byOffset[AFE_GROUP_RED + c][0] = block.GetByte(44 + 4 * c);
    }
    dst.byGain[AFE_GROUP_GRAY][0] = block.GetByte(12);
    dst.byGain[AFE_GROUP_GRAY][1] = block.GetByte(14);
    dst.byOffset[AFE_GROUP_GRAY][0] = block.GetByte(16);
    dst.byOffset[AFE_GROUP_GRAY][1] = block.GetByte(18);
    dst.wLedRedDropOut[SIDE_FRONT][LED_RED] = block.GetWord(20);
    dst.wLedGreenDropOut[SIDE_FRONT][LED_GREEN] = block.GetWord(22);
    dst.wLedBlueDropOut[SIDE_FRONT][LED_BLUE] = block.GetWord(24);
    dst.wLedRedDropOut[SIDE_BACK][LED_RED] = block.GetWord(26);
    dst.wLedGreenDropOut[SIDE_BACK][LED_GREEN] = block.GetWord(28);
    dst.wLedBlueDropOut[SIDE_BACK][LED_BLUE] = block.GetWord(30);
    dst.byGain[AFE_GROUP_RED_EMPHASIS][0] = block.GetByte(68);
    dst.byOffset[AFE_GROUP_RED_EMPHASIS][0] = block.GetByte(72);
    dst.byGain[AFE_GROUP_EMBOSS][0] = block.GetByte(128);
    dst.byOffset[AFE_GROUP_EMBOSS][0] = block.GetByte(132);
    setYG(dst.wLedGray[SIDE_FRONT][LED_EXTRA], block.GetByte(144));
    setYG(dst.wLedGray[SIDE_BACK][LED_EXTRA], block.GetByte(146));
    // Offsets 148, 150, 152 and 166 are read here, though the write side fills only 144, 146 and
    // 160 of the YG bytes.
    setYG(dst.wLedRedDropOut[SIDE_FRONT][LED_EXTRA], block.GetByte(148));
    setYG(dst.wLedGreenDropOut[SIDE_FRONT][LED_EXTRA], block.GetByte(150));
    setYG(dst.wLedBlueDropOut[SIDE_FRONT][LED_EXTRA], block.GetByte(152));
    setYG(dst.wLedRedEmphasis[SIDE_FRONT][LED_EXTRA], block.GetByte(160));
    setYG(dst.wLedEmboss[SIDE_FRONT][LED_EXTRA], block.GetByte(166));

    // After the read, the current AFE group and wLedInUse are copied from the gray values.
    std::memcpy(dst.byGain[AFE_GROUP_CURRENT], dst.byGain[AFE_GROUP_GRAY], AFE_GROUP_BYTES);
    std::memcpy(dst.byOffset[AFE_GROUP_CURRENT], dst.byOffset[AFE_GROUP_GRAY], AFE_GROUP_BYTES);
    std::memcpy(dst.wLedInUse, dst.wLedGray, sizeof(dst.wLedInUse));
}

void CScanner::SendE9Command(WORD code, CMsgBuffer& data)
{
    CCDB cdb(kE9Command, sizeof(kE9Command));
    // The code goes as a word at byte 4, the length as three bytes at 6.
    cdb.SetWord(4, code);
    cdb.SetTriByte(6, DWORD(data.GetSize()));
    WriteArray(cdb, data);
}

void CScanner::RestartScanner()
{
    CMsgBuffer data(4);
    // Sends code 3 with four bytes of a new CMsgBuffer.
    SendE9Command(3, data);
}

void CScanner::StartShading()
{
    CCDB cdb(kStartShading, sizeof(kStartShading));
    ExecuteNoData(cdb);
}

DWORD CScanner::GetShadingStatus(DWORD* second)
{
    CCDB cdb(kShadingStatus, sizeof(kShadingStatus));
    CMsgBuffer data(8);
    ReadArray(cdb, data);
    // second is optional and takes the DWord at 4; the return value is the DWord at 0.
    if (second)
        *second = data.GetDWord(4);
    return data.GetDWord(0);
}

void CScanner::SendPairCommand(BOOL first)
{
    CCDB cdb(kPairCommand, sizeof(kPairCommand));
    // Byte 0 is 0xE2 for first and 0xE3 otherwise; the 2-byte payload is fixed.
    cdb.SetByte(0, first ? 0xE2 : 0xE3);
    CMsgBuffer data(2);
    data.SetByte(0, 0xC0);
    data.SetByte(1, 0xBF);
    WriteArray(cdb, data);
}

void CScanner::SendShadingBlock(CMsgBuffer& data, BYTE selector, int value)
{
    CCDB_SendShading cdb;
    // Selector 255 picks data type 0x90 and any other selector 0x91, the same two types
    // CScannerShading.cpp accepts.
    cdb.SetByte(2, selector == 255 ? 0x90 : 0x91);
    cdb.SetScaledParam(value);
    cdb.SetTriByte(6, DWORD(data.GetSize()));
    WriteArray(cdb, data);
}

// ---- vendor sub-codes

void CScanner::StopMainMotor()
{
    // Stopping is speed 0 with no flags on the same 0x50 sub-code StartMainMotor uses.
    CMsgBuffer data = MotorData(0, 0);
    VendorOut(0x50, 0, data);
}

void CScanner::StartMainMotor(WORD speed, BOOL reverse, BOOL colour)
{
    // Reverse sets bit 1 and colour bit 0, so both together give 3.
    CMsgBuffer data = MotorData(speed, BYTE((reverse ? 2 : 0) | (colour ? 1 : 0)));
    VendorOut(0x50, 0, data);
}

void CScanner::SetJogMotor(BOOL start, WORD speed, WORD second, BOOL flag)
{
    CMsgBuffer data(8);
    // Byte 0 is 0x11 to start and 0x12 otherwise; byte 7 holds the inverse of flag.
    data.SetByte(0, start ? 0x11 : 0x12);
    data.SetWord(2, speed);
    data.SetWord(4, second);
    data.SetByte(7, flag ? 0 : 1);
    VendorOut(0x5E, 0, data);
}

void CScanner::DrivePickMotor(WORD speed, BOOL reverse, BOOL colour)
{
    CMsgBuffer data = MotorData(speed, BYTE((reverse ? 2 : 0) | (colour ? 1 : 0)));
    VendorOut(0x5E, 0, data);
}

void CScanner::SwitchPickMotor(BOOL on, BOOL reverse, int mode)
{
    // The speed word is 1 or 0. Mode is shifted into bit 2 up, so reverse with mode 3 gives 2|12 =
    // 14, cut to a byte.
    CMsgBuffer data = MotorData(on ? 1 : 0, BYTE(((reverse ? 2 : 0) | (mode << 2)) & 0xFF));
    VendorOut(0x5E, 0, data);
}

void CScanner::SetActuatorBits(BYTE mask, BOOL on)
{
    // The lock spans the send, and the shadow changes only after VendorOut returns, so a thrown
    // error leaves the old value. Shadow 0x01 with mask 0x04 on sends 0x05.
    ActuatorLock lock;
    const BYTE value = on ? BYTE(g_actuatorShadow | mask) : BYTE(g_actuatorShadow & ~mask);
    CMsgBuffer data(1);
    data.SetByte(0, value);
    VendorOut(0x5F, 0, data);
    g_actuatorShadow = value;
}

void CScanner::DriveFlatBetMotor(BOOL on, BOOL a, BOOL b)
{
    CMsgBuffer data = MotorData(on ? 1 : 0, BYTE((a ? 1 : 0) | (b ? 2 : 0)));
    // Uses sub-code 0x5F like SetActuatorBits but leaves g_actuatorShadow untouched.
    VendorOut(0x5F, 0, data);
}

void CScanner::InitializeScanner() { VendorNoData(0xFC); }

void CScanner::SetLedState(BOOL f1, BOOL f2, BOOL f3, BOOL f4, BOOL f5, BOOL f6, BOOL, BOOL, BOOL, BOOL, BOOL,
                           BOOL, int value)
{
    // Maps f1..f6 to bits 6, 5, 4, 2, 1 and 0, so f1 with f6 gives 0x41; the unnamed flags are
    // ignored.
    auto bit = [](BOOL flag, int shift) { return (flag ? 1 : 0) << shift; };
    CMsgBuffer data(5);
    data.SetByte(0, BYTE(bit(f1, 6) | bit(f2, 5) | bit(f3, 4) | bit(f4, 2) | bit(f5, 1) | bit(f6, 0)));
    data.SetByte(2, value ? 1 : 0);
    VendorOut(0x53, 0, data);
}

void CScanner::SetLedOnOff(BOOL on)
{
    CMsgBuffer data(1);
    data.SetByte(0, on ? 1 : 0);
    VendorOut(0x53, 0, data);
}

void CScanner::SendVendor54(int value)
{
    CMsgBuffer data(1);
    // Zero sends 2, a positive value 1, a negative value 0.
    data.SetByte(0, value == 0 ? 2 : (value > 0 ? 1 : 0));
    VendorOut(0x54, 0, data);
}

void CScanner::ReadVendorCD(CByteArray& out)
{
    SizeZeroed(out, 1);
    VendorIn(0xCD, 0, out);
}

void CScanner::SetFan(BOOL on)
{
    CMsgBuffer data(1);
    data.SetByte(0, on ? 1 : 0);
    VendorOut(0xCE, 0, data);
}

void CScanner::SendCommandFA() { VendorNoData(0xFA); }
void CScanner::SendCommandFB() { VendorNoData(0xFB); }

void CScanner::ReadAdValues(CByteArray& out)
{
    SizeZeroed(out, 16);
    VendorIn(0x55, 0, out);
}

BYTE CScanner::ReadAdChannel3()
{
    CByteArray values;
    ReadAdValues(values);
    // Returns byte 3 of the 16 read by ReadAdValues.
    return values[3];
}

void CScanner::ReadImprinterStatus(tagIMPRINTERSTATUS* out)
{
    CMsgBuffer data(10);
    VendorIn(0xD6, 0, data);
    if (out)
    {
        // Both bits are active low: a clear bit means detected or present.
        out->bHeadDetected = (data.GetByte(3) & 0x20) ? 0 : 1;
        out->b16VPresent = (data.GetByte(2) & 0x80) ? 0 : 1;
    }
}

void CScanner::FlushImprinter(BYTE value)
{
    CMsgBuffer data(1);
    // The top bit is stripped before sending.
    data.SetByte(0, BYTE(value & 0x7F));
    VendorOut(0xCC, 0, data);
}

void CScanner::SetDfdAdjust(BOOL on)
{
    CMsgBuffer data(1);
    data.SetByte(0, on ? 1 : 0);
    VendorOut(0xC9, 0, data);
}

void CScanner::ReadUssData(CByteArray& out)
{
    SizeZeroed(out, 128);
    VendorIn(0x29, 0, out);
}

void CScanner::ReadSensorStatus(CByteArray& out)
{
    SizeZeroed(out, 4);
    VendorIn(0x52, 0, out);
}

void CScanner::ReadDfdData(CByteArray& out)
{
    SizeZeroed(out, 64);
    VendorIn(0x20, 0, out);
}

void CScanner::GetDfdPair(short* a, short* b)
{
    CMsgBuffer data(64);
    VendorIn(0x20, 0, data);
    // Each call reads the whole 64-byte block; offsets 2 and 4 are returned as signed shorts.
    if (a)
        *a = short(data.GetWord(2));
    if (b)
        *b = short(data.GetWord(4));
}

WORD CScanner::GetDfdWord6()
{
    CMsgBuffer data(64);
    VendorIn(0x20, 0, data);
    return data.GetWord(6);
}

void CScanner::WriteDfdData(const CMsgBuffer& data)
{
    CMsgBuffer block(64);
    // Copies at most 64 bytes; whatever CMsgBuffer(64) held remains past shorter input.
    const INT_PTR n = std::min<INT_PTR>(64, data.GetSize());
    if (n > 0)
        std::memcpy(block.GetData(), data.GetData(), size_t(n));
    VendorOut(0x21, 0, block);
}

void CScanner::WriteDfdValues(WORD a, WORD b, WORD c, WORD d)
{
    CMsgBuffer block(64);
    // The four words fill bytes 0 to 7 of a 64-byte block.
    block.SetWord(0, a);
    block.SetWord(2, b);
    block.SetWord(4, c);
    block.SetWord(6, d);
    VendorOut(0x21, 0, block);
}

void CScanner::ReadVendorData(BYTE sub, int param, void* out, int length)
{
    // The same length goes into the command and the raw transfer, so out must hold at least length
    // bytes.
    CCDB cdb = VendorCdb(sub, DWORD(param), DWORD(length));
    Read(cdb, out, length);
}

void CScanner::WriteVendorData(BYTE sub, int param, const void* data, int length)
{
    CCDB cdb = VendorCdb(sub, DWORD(param), DWORD(length));
    Write(cdb, data, length);
}

void CScanner::WriteVendorMotorData(const tagVENDORMOTORDATA& record)
{
    // Mode is masked to two bits at bits 2 and 3, and the sub-code comes from the record.
    CMsgBuffer data = MotorData(record.wSpeed, BYTE((record.bDirection ? 2 : 0) | ((record.nMode & 3) << 2)));
    WriteVendorData(record.bySubCode, 0, data.GetData(), int(data.GetSize()));
}

void CScanner::EnterBootMode() { VendorNoData(0x65); }
void CScanner::ChangeBootMode() { VendorNoData(0x66); }
void CScanner::Reselect() { VendorNoData(0xC7); }

void CScanner::GetFactoryScale(WORD* out)
{
    CMsgBuffer data(2);
    VendorIn(0x43, 0, data);
    if (out)
        *out = data.GetWord(0);
}

void CScanner::SetFactoryScale(WORD value)
{
    CMsgBuffer data(2);
    data.SetWord(0, value);
    VendorOut(0x44, 0, data);
}

void CScanner::GetResistData(int* a, int* b)
{
    CMsgBuffer data(4);
    VendorIn(0x47, 0, data);
    // Unsigned here, while the imprinter form sign-extends, so 0xFFFF gives 65535 here but -1
    // there.
    if (a)
        *a = data.GetWord(0);
    if (b)
        *b = data.GetWord(2);
}

void CScanner::SetResistData(WORD a, WORD b)
{
    // The log prints b before a.
    LogPrintf("Set Resist Data = %d - %d\n", b, a);
    CMsgBuffer data(4);
    data.SetWord(0, a);
    data.SetWord(2, b);
    VendorOut(0x48, 0, data);
}

void CScanner::GetImprinterResistData(int* a, int* b)
{
    CMsgBuffer data(4);
    // Param 1 selects the imprinter pair on the same 0x47 and 0x48 sub-codes.
    VendorIn(0x47, 0x0001, data);
    if (a)
        *a = short(data.GetWord(0));
    if (b)
        *b = short(data.GetWord(2));
}

void CScanner::SetImprinterResistData(WORD a, WORD b)
{
    LogPrintf("Set Imprinter Resist Data = %d - %d\n", b, a);
    CMsgBuffer data(4);
    data.SetWord(0, a);
    data.SetWord(2, b);
    VendorOut(0x48, 0x0001, data);
}

WORD CScanner::GetFeedSensorReference()
{
    CMsgBuffer data(2);
    VendorIn(0x4D, 0, data);
    return data.GetWord(0);
}

void CScanner::SetFeedSensorReference(WORD value)
{
    CMsgBuffer data(2);
    data.SetWord(0, value);
    VendorOut(0x4E, 0, data);
}

WORD CScanner::GetFeedSensorInitialValue()
{
    CMsgBuffer data(2);
    VendorIn(0x4F, 0, data);
    return data.GetWord(0);
}

void CScanner::SetDfdLight(BYTE value)
{
    CMsgBuffer data(1);
    data.SetByte(0, value);
    // Both directions use sub 0x80; param 0x51 writes and 0x50 reads.
    VendorOut(0x80, 0x51, data);
}

BYTE CScanner::GetDfdLight()
{
    CMsgBuffer data(1);
    VendorIn(0x80, 0x50, data);
    return data.GetByte(0);
}

void CScanner::WriteVendorDC(BYTE value)
{
    CMsgBuffer data(1);
    data.SetByte(0, value);
    VendorOut(0xDC, 0, data);
}

BYTE CScanner::ReadVendorDB()
{
    CMsgBuffer data(1);
    VendorIn(0xDB, 0, data);
    return data.GetByte(0);
}

void CScanner::GetCounter68AndResist(int* counter, int* resist)
{
    // The page holds the 128 bytes ReadServiceData copies; the counter is the DWord at 68.
    CMsgBuffer page;
    ReadServiceData(page);
    CMsgBuffer data(4);
    VendorIn(0x47, 0, data);
    if (counter)
        *counter = int(page.GetDWord(68));
    if (resist)
        *resist = short(data.GetWord(0));
}

void CScanner::SetCounter68AndResist(DWORD counter, WORD resist)
{
    // The page is read first so every other service field is written back unchanged. The resist
    // write comes after, so if it fails the counter is already stored.
    CServiceData page;
    ReadServiceData(page);
    page.SetDWord(68, counter);
    WriteServiceData(page);
    CMsgBuffer data(4);
    data.SetWord(0, resist);
    VendorOut(0x48, 0, data);
}

void CScanner::ReadServiceData(CByteArray& out)
{
    CCDB cdb(kReadServiceData, sizeof(kReadServiceData));
    CMsgBuffer page(128);
    // Reads a fixed 128 bytes and copies them, so out ends up the size of that page.
    ReadArray(cdb, page);
    out.Copy(page);
}

void CScanner::WriteServiceData(const CServiceData& page)
{
    CCDB cdb(kWriteServiceData, sizeof(kWriteServiceData));
    // The length sent is the page's own size.
    Write(cdb, page.GetData(), int(page.GetSize()));
}
