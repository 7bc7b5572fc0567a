/*
 * Ties each stored scanner setting to an archive entry under m_strSection and moves values between
 * that table and the current scan settings. Binding gives every value its default and location.
 * Loading reads each entry and replaces a non-positive geometry value with its default. Saving
 * first copies the live resolution, window, side, composition and format into the table, then
 * writes it. The table also feeds the default scan settings and the default gain, offset and LED
 * values.
 */
#include <cstring>
#include <memory>

#include "CCmdError.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "SettingsArchive.h"

namespace
{
struct RegEntry
{
    LPCSTR entry;
    LONG def;
};

// One entry per m_Values index, in index order, so each REG_ constant must name the right
// position. Only the first REG_SAVED_COUNT entries are written back on save.
const RegEntry kValues[REG_VALUE_COUNT] = {
    {"SP1 Max", 852},
    {"SP1 Min", 113},
    {"Gain Max", 255},
    {"Gain Min", 0},
    {"Offset Max", 255},
    {"Offset Min", 10},
    {"SP1 Default", 434},
    {"Gain Default", 15},
    {"Offset Default", 3},
    {"LED Default", 1023},
    {"Resist Max", 200},
    {"Resist Detect Height", 10},
    {"XResolution", 600},
    {"YResolution", 600},
    {"Window Width Default", 5104},
    {"Window Length Default", 1000},
    {"Scanning Side", 1},
    {"Spp Default Value", 1},
    {"Compo Default Value", 2},
    {"RGB Defalut Value", 16},
    {"DFD Default Target", 96},
    {"DFD Default Thickness", 100},
    {"DFD Default Paper", 150},
    {"DFD Default Receive Light", 107},
    {"DFD Default Target Light Range", 2},
};

// Defaults for the six target and level values bound outside the table.
const LONG kSP1Target2 = 3072;
const LONG kGainTarget2 = 3904;
const LONG kGainTarget1 = 3904;
const LONG kOffsetTarget = 70;
const LONG kSensorCheckLevelA = 2000;
const LONG kSensorCheckLevelB = 600;

// Geometry values that divide or size buffers: a stored value of 0 or less would break every scan.
bool MustBePositive(int index)
{
    return index == REG_XRESOLUTION || index == REG_YRESOLUTION || index == REG_WINDOW_WIDTH_DEFAULT ||
           index == REG_WINDOW_LENGTH_DEFAULT;
}
} // namespace

void CScanner::InitRegistryValues()
{
    // Each value starts at its default and keeps its archive location, so the writes in
    // SerializeSettings need no entry name.
    auto bind = [this](CQozArchiveLong& value, LPCSTR entry, LONG def) {
        value = CQozArchiveLong(def);
        value.SetLocation(m_strSection, entry);
    };
    bind(m_SP1Target2, "SP1Target2", kSP1Target2);
    bind(m_GainTarget2, "GainTarget2", kGainTarget2);
    bind(m_GainTarget1, "GainTarget1", kGainTarget1);
    bind(m_OffsetTarget, "OffsetTarget", kOffsetTarget);
    bind(m_SensorCheckLevelA, "SensorCheckLevelA", kSensorCheckLevelA);
    bind(m_SensorCheckLevelB, "SensorCheckLevelB", kSensorCheckLevelB);
    m_LogFile.SetLocation(m_strSection, "Log File");
    m_CheckerLogFile.SetLocation(m_strSection, "Checker Log File");
    for (int i = 0; i < REG_VALUE_COUNT; i++)
        bind(m_Values[i], kValues[i].entry, kValues[i].def);
}

void CScanner::LoadSettings()
{
    m_strSection = "Scanner";
    // The section is set before reading, so every entry is looked up under this name.
    SerializeSettings(TRUE);
}

void CScanner::SerializeSettings(BOOL load)
{
    if (load)
    {
        ReadArchiveString(m_LogFile, m_strSection, "Log File", "");
        ReadArchiveLong(m_OffsetTarget, m_strSection, "OffsetTarget", kOffsetTarget);
        ReadArchiveLong(m_GainTarget1, m_strSection, "GainTarget1", kGainTarget1);
        ReadArchiveLong(m_GainTarget2, m_strSection, "GainTarget2", kGainTarget2);
        ReadArchiveLong(m_SP1Target2, m_strSection, "SP1Target2", kSP1Target2);
        ReadArchiveString(m_CheckerLogFile, m_strSection, "Checker Log File", "");
        ReadArchiveLong(m_SensorCheckLevelA, m_strSection, "SensorCheckLevelA", kSensorCheckLevelA);
        ReadArchiveLong(m_SensorCheckLevelB, m_strSection, "SensorCheckLevelB", kSensorCheckLevelB);
        for (int i = 0; i < REG_VALUE_COUNT; i++)
        {
            // A geometry entry stored as 0 or less is logged and reset. XResolution stored as 0,
            // for example, becomes 600.
            const LONG value = ReadArchiveLong(m_Values[i], m_strSection, kValues[i].entry, kValues[i].def);
            if (MustBePositive(i) && value <= 0)
            {
                LogPrintf("Scanner setting \"%s\" = %d replaced by %d\n", kValues[i].entry, int(value),
                          int(kValues[i].def));
                m_Values[i].SetValue(kValues[i].def);
            }
        }
        return;
    }
    WriteArchiveString(m_LogFile);
    WriteArchiveString(m_CheckerLogFile);
    WriteArchiveLong(m_OffsetTarget);
    WriteArchiveLong(m_GainTarget1);
    WriteArchiveLong(m_GainTarget2);
    WriteArchiveLong(m_SP1Target2);
    WriteArchiveLong(m_SensorCheckLevelA);
    WriteArchiveLong(m_SensorCheckLevelB);
    // Entries beyond REG_SAVED_COUNT are loaded but never written.
    for (int i = 0; i < REG_SAVED_COUNT; i++)
        WriteArchiveLong(m_Values[i]);
}

void CScanner::SaveSettings()
{
    // Live values go into the table first, so the save records the current scan settings.
    m_StatusList.RemoveAll();
    m_Values[REG_XRESOLUTION].SetValue(wXResolution);
    m_Values[REG_YRESOLUTION].SetValue(wYResolution);
    m_Values[REG_WINDOW_WIDTH_DEFAULT].SetValue(nPixelsPerLine);
    m_Values[REG_WINDOW_LENGTH_DEFAULT].SetValue(nLines);
    m_Values[REG_SCANNING_SIDE].SetValue(bDuplex);
    m_Values[REG_COMPO_DEFAULT].SetValue(nComposition);
    m_Values[REG_RGB_DEFAULT].SetValue(byScanFormat);
    SerializeSettings(FALSE);
}

int CScanner::CopySettings(tagSETTING* dst)
{
    // With a destination, the current settings are copied out and 0 is returned. Without one, this
    // object is rebuilt from the table and the result tells whether the model is H480.
    if (dst)
    {
        *dst = *this;
        return 0;
    }
    wXResolution = WORD(m_Values[REG_XRESOLUTION].GetValue());
    wYResolution = WORD(m_Values[REG_YRESOLUTION].GetValue());
    nPixelsPerLine = m_Values[REG_WINDOW_WIDTH_DEFAULT].GetValue();
    nLines = m_Values[REG_WINDOW_LENGTH_DEFAULT].GetValue();
    // Pixels rounded up to even: 5103 gives 5104, and 5104 stays 5104.
    nBytesPerLine = (nPixelsPerLine + 1) & ~1;
    bDuplex = m_Values[REG_SCANNING_SIDE].GetValue();
    nComposition = m_Values[REG_COMPO_DEFAULT].GetValue();
    nReserved1[0] = nReserved1[1] = 0;
    byLampColour[SIDE_FRONT] = byLampColour[SIDE_BACK] = 0;
    byDropoutColour[SIDE_FRONT] = byDropoutColour[SIDE_BACK] = 0;
    wBitsPerSample = 12;
    wChannels = 1;
    byScanFormat = 16;
    const BOOL h480 = IsModelH480();
    if (h480)
        m_nSensorSubType = 3;
    return h480;
}

tagSETTING* CScanner::ApplyDefaultAdjustValues(tagSETTING* s)
{
    tagSETTING& target = s ? *s : *this;
    // Each default is masked to its field's width. A stored gain of 300 would become 44.
    const BYTE gain = BYTE(m_Values[REG_GAIN_DEFAULT].GetValue() & 0xFF);
    const BYTE offset = BYTE(m_Values[REG_OFFSET_DEFAULT].GetValue() & 0xFF);
    const WORD led = WORD(m_Values[REG_LED_DEFAULT].GetValue() & 0xFFFF);
    target.byGain[0][0] = target.byGain[0][1] = target.byGain[0][2] = gain;
    target.byOffset[0][0] = target.byOffset[0][1] = offset;
    for (int side = 0; side < SIDES; side++)
        target.wLedGray[side][LED_RED] = target.wLedGray[side][LED_GREEN] = target.wLedGray[side][LED_BLUE] = led;
    // wLedInUse is copied from wLedGray after the defaults are set, so both arrays hold the same
    // values.
    std::memcpy(target.wLedInUse, target.wLedGray, sizeof(target.wLedInUse));
    // Returns the argument, so a NULL call returns NULL even though this object was changed.
    return s;
}

tagSETTING* CScanner::TryApplyDefaultAdjustValues()
{
    try
    {
        return ApplyDefaultAdjustValues(NULL);
    }
    catch (CCmdError* e)
    {
        // A CCmdError is freed here and NULL returned in its place.
        std::unique_ptr<CCmdError> drop(e);
        return NULL;
    }
}
