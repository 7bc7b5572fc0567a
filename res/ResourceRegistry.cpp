// The one list of every resource of the program; a new template or picture is added here.
#include "ResourceTables.h"

namespace
{
// Order matters only to SxhDialogTemplateAt, which indexes this array. Lookups by id scan it front
// to back, so with duplicate ids the first entry wins. A new template needs its extern declaration
// in ResourceTables.h and an entry here, or no lookup finds it.
const SXH_DLGTEMPLATE* const kDialogs[] = {
    &g_dlgControlSample,
    &g_dlgSamplePage1,
    &g_dlgSamplePage2,
    &g_dlgSampleChild,
    &g_dlgAbout,
    &g_dlgMain,
    &g_dlgConfig,
    &g_dlgPassword,
    &g_dlgCounters,
    &g_dlgMecha,
    &g_dlgMemoryDump,
    &g_dlgHardware,
    &g_dlgDumpSave,
    &g_dlgSerialNumber,
    &g_dlgSerialInput,
    &g_dlgInputValue,
    &g_dlgNetworkParam,
    &g_dlgAdConMonitor,
    &g_dlgGraphViewEasy,
    &g_dlgAdjustment,
    &g_dlgFeedSensorAdjustment,
    &g_dlgAnalog,
    &g_dlgAnalogUssEx,
    &g_dlgAnalogUss,
    &g_dlgFactoryWaitDevice,
    &g_dlgCheckPageSample,
    &g_dlgScannerCfg,
    &g_dlgScannerCfgArray,
    &g_dlgScannerCfgValue,
    &g_dlgWait,
    &g_dlgWaitDeviceArrival,
    &g_dlgFirmLoad,
    &g_dlgCmosMonitor,
    &g_dlgDconCheck,
    &g_dlgInfraredDfd,
    &g_dlgCheckDevice,
    &g_dlgCheckImprinter,
    &g_dlgLongSize,
    &g_dlgLedQuality,
    &g_dlgAxisAdjustment,
    &g_dlgFormalAxisAdjustment,
    &g_dlgRegistData,
    &g_dlgImprinterResist,
    &g_dlgTest,
    &g_dlgTempDescriptorId,
    &g_dlgSetSleepMode,
    &g_dlgMaxDocumentSize,
    &g_dlgSetCounter,
    &g_dlgStartSignal,
    &g_dlgScalingControl,
    &g_dlgScanning,
    &g_dlgTabrinSetting,
    &g_dlgPspSensorCheck,
    &g_dlgPspUssCheck,
    &g_dlgPspMotorCheck,
    &g_dlgPspCmosCheck,
    &g_dlgPspFirmwareCheck,
    &g_dlgPspFinalPage,
    // The factory QA dialog (CFactoryQAMode)
    &g_dlgFactoryQA,
};

// Searched by SxhFindBitmapResource; a bitmap left out of this list cannot be found by id even
// though it is defined.
const SXH_BITMAPRES* const kBitmaps[] = {
    &g_bmpSample,
    &g_bmpImageSensor,
    &g_bmpDoneMark,
    &g_bmpWifiLed1Off,
    &g_bmpWifiLed1On,
    &g_bmpWifiLed2Off,
    &g_bmpWifiLed2On,
    &g_bmpAdjustmentPicture,
    &g_bmpUssLampOff,
    &g_bmpUssLampOn,
    &g_bmpUssPhaseOff,
    &g_bmpUssPhaseOn,
    &g_bmpCheckPass,
    &g_bmpCheckFail,
    &g_bmpDconClearStopSet,
    &g_bmpDconClearStopClear,
    &g_bmpDconStartSet,
    &g_bmpDconStartClear,
    &g_bmpDconStopSet,
    &g_bmpDconStopClear,
    &g_bmpDconPowerSet,
    &g_bmpDconPowerClear,
    &g_bmpDconKey1Set,
    &g_bmpDconKey1Clear,
    &g_bmpDconKey2Set,
    &g_bmpDconKey2Clear,
    &g_bmpDconKey3Set,
    &g_bmpDconKey3Clear,
    &g_bmpDconDoorSet,
    &g_bmpDconDoorClear,
    &g_bmpDconRegistSet,
    &g_bmpDconRegistClear,
    &g_bmpDconFeedSet,
    &g_bmpDconFeedClear,
    &g_bmpDconFlapperSet,
    &g_bmpDconFlapperClear,
    &g_bmpDconLoopSet,
    &g_bmpDconLoopClear,
    &g_bmpDconExSet,
    &g_bmpDconExClear,
    &g_bmpDconCoverSet,
    &g_bmpDconCoverClear,
    &g_bmpDconLeadSet,
    &g_bmpDconLeadClear,
    &g_bmpDconSensorCoverSet,
    &g_bmpDconSensorCoverClear,
    &g_bmpSensor137,
    &g_bmpSensor138,
    &g_bmpSensor139,
    &g_bmpSensor140,
    &g_bmpSensor141,
    &g_bmpSensor142,
    &g_bmpSensor143,
    &g_bmpSensor144,
    &g_bmpSensor157,
    &g_bmpSensor158,
    &g_bmpSensor211,
    &g_bmpSensor212,
    &g_bmpSensor213,
    &g_bmpSensor214,
    &g_bmpSensor215,
    &g_bmpSensor216,
    &g_bmpSensor223,
    &g_bmpSensor224,
    &g_bmpSensor225,
    &g_bmpSensor226,
    // The factory QA dialog (CFactoryQAMode)
    &g_bmpQAWired,
    &g_bmpQAWireless,
};

// Icons and accelerators each have their own list, and each lookup scans only its own table, so an
// id has to be unique only within its own kind of resource.
const SXH_ICONRES* const kIcons[] = {
    &g_icoSample,
    &g_icoMainFrame,
};

const SXH_ACCELRES* const kAccelerators[] = {
    &g_accSample,
    &g_accMain,
};

// A linear scan that returns the first entry whose id matches, or NULL when none does. Every entry
// is dereferenced, so no slot may be null, and T needs an id member comparable with a WORD.
template <class T, size_t N> const T* FindById(const T* const (&table)[N], WORD id)
{
    for (const T* r : table)
        if (r->id == id)
            return r;
    return NULL;
}
} // namespace

// Looks up a dialog template by resource id, giving NULL if no listed template has it.
const SXH_DLGTEMPLATE* SxhFindDialogTemplate(WORD id) { return FindById(kDialogs, id); }

// Computed from the array size, so it tracks entries added to kDialogs.
int SxhDialogTemplateCount() { return int(sizeof(kDialogs) / sizeof(kDialogs[0])); }

// Returns NULL for a negative index or one at or past the count, so callers can walk 0 to
// SxhDialogTemplateCount() - 1 to enumerate every template.
const SXH_DLGTEMPLATE* SxhDialogTemplateAt(int index)
{
    return index >= 0 && index < SxhDialogTemplateCount() ? kDialogs[index] : NULL;
}

// Uses the same first-match scan as the dialog lookup, over kBitmaps only.
const SXH_BITMAPRES* SxhFindBitmapResource(WORD id) { return FindById(kBitmaps, id); }

const SXH_ICONRES* SxhFindIconResource(WORD id) { return FindById(kIcons, id); }

const SXH_ACCELRES* SxhFindAcceleratorResource(WORD id) { return FindById(kAccelerators, id); }
