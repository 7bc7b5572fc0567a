// Adjustment modes, the adjustment values as one block, progress texts, the message lists and the
// engine's profile and program INI values.
#include <cstdlib>
#include <cstring>

#include "CEventHolder.h"
#include "CMessageLong.h"
#include "CMessageString.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"

namespace
{
// kShadingBusy is the bit of the shading status that keeps WaitShading polling, once every
// kShadingPollMs milliseconds.
const DWORD kShadingBusy = 0x2000000;
const DWORD kShadingPollMs = 1000;
} // namespace

// Wraps the id and value in a CMessageLong on the stack and applies it through the same path as a
// queued message.
void CScanner::SetSettingValue(int id, int value)
{
    CMessageLong setting(id, value);
    ApplyMessage(&setting);
}

// The channel count goes to id 9, the bits to id 8 and the dpi to both ids 2 and 3, with the
// feeder format 16 forced. nComposition becomes 2 for one channel and 5 for three; any other
// channel count leaves it unchanged.
void CScanner::SelectAdjustMode(int channels, int bits, int dpi)
{
    SetSettingValue(9, channels);
    byScanFormat = 16;
    SetSettingValue(8, bits);
    if (channels == 1)
        nComposition = 2;
    else if (channels == 3)
        nComposition = 5;
    SetSettingValue(2, dpi);
    SetSettingValue(3, dpi);
}

// Sets a fixed 600 dpi on ids 2 and 3 together with the window values -1, 100 and -1 on ids 4, 5
// and 7.
void CScanner::SelectMeasureWindow()
{
    SetSettingValue(2, 600);
    SetSettingValue(3, 600);
    SetSettingValue(4, -1);
    SetSettingValue(5, 100);
    SetSettingValue(7, -1);
}

void CScanner::SetAllLEDsOff()
{
    // Sets each of these 14 setting ids to 0, in the order listed.
    static const int kIds[] = {23, 25, 27, 24, 26, 28, 29, 31, 33, 30, 32, 34, 39, 42};
    for (int id : kIds)
        SetSettingValue(id, 0);
}

// Gathers both sides' in-use LED tables and the current AFE group's gain and offset bytes into one
// block, with each copy sized by the block's own field.
void CScanner::GetAdjustParameters(tagADJUSTPARAMETERS& out) const
{
    std::memcpy(out.wLedFront, wLedInUse[SIDE_FRONT], sizeof(out.wLedFront));
    std::memcpy(out.wLedBack, wLedInUse[SIDE_BACK], sizeof(out.wLedBack));
    std::memcpy(out.byGain, byGain[AFE_GROUP_CURRENT], sizeof(out.byGain));
    std::memcpy(out.byOffset, byOffset[AFE_GROUP_CURRENT], sizeof(out.byOffset));
}

// The LEDs are set first and then the current group's gain and offset bytes, the reverse of the
// order in which GetAdjustParameters reads them.
void CScanner::SetAdjustParameters(const tagADJUSTPARAMETERS& in)
{
    SetAdjustLEDParameters(in);
    std::memcpy(byGain[AFE_GROUP_CURRENT], in.byGain, sizeof(in.byGain));
    std::memcpy(byOffset[AFE_GROUP_CURRENT], in.byOffset, sizeof(in.byOffset));
}

void CScanner::SetAdjustLEDParameters(const tagADJUSTPARAMETERS& in)
{
    std::memcpy(wLedInUse[SIDE_FRONT], in.wLedFront, sizeof(in.wLedFront));
    std::memcpy(wLedInUse[SIDE_BACK], in.wLedBack, sizeof(in.wLedBack));
}

void CScanner::SnapshotAdjustParameters(void* out) const
{
    // A null target is ignored; otherwise the whole parameter block is copied as raw bytes.
    if (!out)
        return;
    tagADJUSTPARAMETERS block;
    GetAdjustParameters(block);
    std::memcpy(out, &block, sizeof(block));
}

void CScanner::LogAdjustParameters(const char* step) const
{
    const char* name = step ? step : "???";
    const WORD* front = wLedInUse[SIDE_FRONT];
    const WORD* back = wLedInUse[SIDE_BACK];
    LogPrintf("\t%s result------------------->\n", name);
    LogPrintf("\t\tGain Front : %d, Back %d\n", byGain[AFE_GROUP_CURRENT][AFE_FIRST0],
              byGain[AFE_GROUP_CURRENT][AFE_FIRST1]);
    LogPrintf("\t\tOffset Front : %d, Back %d\n", byOffset[AFE_GROUP_CURRENT][AFE_FIRST0],
              byOffset[AFE_GROUP_CURRENT][AFE_FIRST1]);
    LogPrintf("\t\tLED Front : (%d, %d, %d), Back : (%d, %d, %d)\n", front[LED_RED], front[LED_GREEN],
              front[LED_BLUE], back[LED_RED], back[LED_GREEN], back[LED_BLUE]);
    LogPrintf("\t%s result <-------------------\n", name);
}

void CScanner::CopySettingsFrom(const CSetting* src)
{
    // Builds a full CSetting from src first and then assigns only the tagSETTING base part of this
    // object, so the rest of CScanner's members keep their values.
    const CSetting copy(src);
    static_cast<tagSETTING&>(*this) = copy;
}

void CScanner::SetSensorSubType(int type)
{
    // Sub types outside 0 to 3 are ignored and leave the current value in place.
    if (type >= 0 && type <= 3)
        m_nSensorSubType = type;
}

void CScanner::SetStatusText(const char* text)
{
    // A null text is posted as an empty line; each line is both queued and logged.
    const CString line(text ? text : "");
    m_StatusList.Put(new CMessageString(MSGCODE_STATUS_TEXT, line));
    LogPrintf("%s\n", (LPCSTR)line);
}

void CScanner::PostStatusMessage(CMessage* msg)
{
    if (!msg)
        return;
    // The text is copied before Put hands the message to the queue, so the log line does not touch
    // msg afterwards. Only string messages are logged.
    const CMessageString* text = msg->GetType() == MSGTYPE_STRING ? dynamic_cast<CMessageString*>(msg) : NULL;
    const CString line = text ? text->GetText() : CString();
    m_StatusList.Put(msg);
    if (text)
        LogPrintf("%s\n", (LPCSTR)line);
}

CMessage* CScanner::PopStatusMessage() { return m_StatusList.Get(FALSE); }

void CScanner::ResetMessageLists()
{
    // Waits for the reader threads before clearing, so no thread is still filling a list while it
    // is being emptied.
    WaitReaderThreads();
    ResetMessageList(m_Images);
    ResetMessageList(m_RawData);
    ResetMessageList(m_CommandList);
    ResetMessageList(m_StatusList);
}

void CScanner::ResetMessageList(CMessageQueue& list) { list.RemoveAll(); }

int CScanner::GetAdjustProfileInt(LPCSTR key, int def) const
{
    CQozArchiveLong value;
    // An empty section name falls back to the "Scanner" section.
    return int(ReadArchiveLong(value, m_strSection.IsEmpty() ? "Scanner" : (LPCSTR)m_strSection, key, def));
}

int CScanner::ReadIniString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size)
{
    return GetProgramIniString(section, key, def, buffer, size);
}

int CScanner::ReadProgramIniInt(LPCSTR section, LPCSTR key, LPCSTR def)
{
    // With a 64-byte buffer, a missing, empty or non-numeric value reads as 0 through atoi.
    char buffer[64] = "";
    ReadIniString(section, key, def, buffer, sizeof(buffer));
    return std::atoi(buffer);
}

// Reports a wireless connection from bit 0x10 of byCapability2.
BOOL CScanner::IsWirelessConnected() const { return (byCapability2 & 0x10) ? TRUE : FALSE; }

// Moves the object to position 5, starts shading and polls once a second for as long as the busy
// bit is set, with no time limit, then moves to position 4.
void CScanner::WaitShading()
{
    RedefineScanMode();
    ObjectPosition(5);
    StartShading();
    while (GetShadingStatus(NULL) & kShadingBusy)
    {
        LogPrintf("Shading ...\n");
        CEventHolder pause;
        pause.Wait(kShadingPollMs);
    }
    ObjectPosition(4);
}
