// The resource tables that res/ defines, one object per resource; the registry lists them.
#pragma once

#include "WinDialogTemplate.h"

// A namespace-scope const object has internal linkage unless an extern declaration of it is
// visible. The res/ sources include this header before defining these objects, which gives the
// definitions external linkage so the registry can take their addresses from another file.
extern const SXH_DLGTEMPLATE g_dlgControlSample;
extern const SXH_DLGTEMPLATE g_dlgSamplePage1;
extern const SXH_DLGTEMPLATE g_dlgSamplePage2;
extern const SXH_DLGTEMPLATE g_dlgSampleChild;

// Each resource kind has its own type and its own registry list: SXH_BITMAPRES objects go in
// kBitmaps, SXH_ICONRES in kIcons and SXH_ACCELRES in kAccelerators.
extern const SXH_BITMAPRES g_bmpSample;
extern const SXH_ICONRES g_icoSample;
extern const SXH_ACCELRES g_accSample;

// Defined in FrameResources.cpp, each exactly once; an object that the registry lists but that is
// never defined fails at link time.
extern const SXH_DLGTEMPLATE g_dlgAbout;
extern const SXH_DLGTEMPLATE g_dlgMain;
extern const SXH_DLGTEMPLATE g_dlgConfig;
extern const SXH_DLGTEMPLATE g_dlgPassword;
extern const SXH_DLGTEMPLATE g_dlgCounters;
extern const SXH_ICONRES g_icoMainFrame;
extern const SXH_BITMAPRES g_bmpImageSensor;
extern const SXH_ACCELRES g_accMain;
extern const SXH_DLGTEMPLATE g_dlgMecha;
// g_dlgMemoryDump, g_dlgHardware and g_dlgDumpSave are defined in MemoryResources.cpp.
extern const SXH_DLGTEMPLATE g_dlgMemoryDump;
extern const SXH_DLGTEMPLATE g_dlgHardware;
extern const SXH_DLGTEMPLATE g_dlgDumpSave;

// Declaring an object here does not make it findable; it must also be listed in
// ResourceRegistry.cpp.
extern const SXH_DLGTEMPLATE g_dlgSerialNumber;
extern const SXH_DLGTEMPLATE g_dlgSerialInput;
extern const SXH_DLGTEMPLATE g_dlgInputValue;
extern const SXH_DLGTEMPLATE g_dlgNetworkParam;
extern const SXH_BITMAPRES g_bmpDoneMark;
extern const SXH_BITMAPRES g_bmpWifiLed1Off;
extern const SXH_BITMAPRES g_bmpWifiLed1On;
extern const SXH_BITMAPRES g_bmpWifiLed2Off;
extern const SXH_BITMAPRES g_bmpWifiLed2On;
extern const SXH_DLGTEMPLATE g_dlgAdConMonitor;
extern const SXH_DLGTEMPLATE g_dlgGraphViewEasy;
extern const SXH_DLGTEMPLATE g_dlgAdjustment;
extern const SXH_BITMAPRES g_bmpAdjustmentPicture;
extern const SXH_DLGTEMPLATE g_dlgFeedSensorAdjustment;
extern const SXH_DLGTEMPLATE g_dlgAnalog;
extern const SXH_DLGTEMPLATE g_dlgAnalogUssEx;
extern const SXH_DLGTEMPLATE g_dlgAnalogUss;
extern const SXH_BITMAPRES g_bmpUssLampOff;
extern const SXH_BITMAPRES g_bmpUssLampOn;
extern const SXH_BITMAPRES g_bmpUssPhaseOff;
extern const SXH_BITMAPRES g_bmpUssPhaseOn;

// The two check bitmaps, like every bitmap, are reached by id only through kBitmaps.
extern const SXH_DLGTEMPLATE g_dlgFactoryWaitDevice;
extern const SXH_DLGTEMPLATE g_dlgCheckPageSample;
extern const SXH_DLGTEMPLATE g_dlgScannerCfg;
extern const SXH_DLGTEMPLATE g_dlgScannerCfgArray;
extern const SXH_DLGTEMPLATE g_dlgScannerCfgValue;
extern const SXH_BITMAPRES g_bmpCheckPass;
extern const SXH_BITMAPRES g_bmpCheckFail;

extern const SXH_DLGTEMPLATE g_dlgWait;
extern const SXH_DLGTEMPLATE g_dlgWaitDeviceArrival;
extern const SXH_DLGTEMPLATE g_dlgFirmLoad;
extern const SXH_DLGTEMPLATE g_dlgCmosMonitor;

extern const SXH_DLGTEMPLATE g_dlgDconCheck;
extern const SXH_DLGTEMPLATE g_dlgInfraredDfd;
// Declared in Set and Clear pairs; each half has its own object and its own kBitmaps entry, so
// both must be registered.
extern const SXH_BITMAPRES g_bmpDconClearStopSet;
extern const SXH_BITMAPRES g_bmpDconClearStopClear;
extern const SXH_BITMAPRES g_bmpDconStartSet;
extern const SXH_BITMAPRES g_bmpDconStartClear;
extern const SXH_BITMAPRES g_bmpDconStopSet;
extern const SXH_BITMAPRES g_bmpDconStopClear;
extern const SXH_BITMAPRES g_bmpDconPowerSet;
extern const SXH_BITMAPRES g_bmpDconPowerClear;
extern const SXH_BITMAPRES g_bmpDconKey1Set;
extern const SXH_BITMAPRES g_bmpDconKey1Clear;
extern const SXH_BITMAPRES g_bmpDconKey2Set;
extern const SXH_BITMAPRES g_bmpDconKey2Clear;
extern const SXH_BITMAPRES g_bmpDconKey3Set;
extern const SXH_BITMAPRES g_bmpDconKey3Clear;
extern const SXH_BITMAPRES g_bmpDconDoorSet;
extern const SXH_BITMAPRES g_bmpDconDoorClear;
extern const SXH_BITMAPRES g_bmpDconRegistSet;
extern const SXH_BITMAPRES g_bmpDconRegistClear;
extern const SXH_BITMAPRES g_bmpDconFeedSet;
extern const SXH_BITMAPRES g_bmpDconFeedClear;
extern const SXH_BITMAPRES g_bmpDconFlapperSet;
extern const SXH_BITMAPRES g_bmpDconFlapperClear;
extern const SXH_BITMAPRES g_bmpDconLoopSet;
extern const SXH_BITMAPRES g_bmpDconLoopClear;
extern const SXH_BITMAPRES g_bmpDconExSet;
extern const SXH_BITMAPRES g_bmpDconExClear;
extern const SXH_BITMAPRES g_bmpDconCoverSet;
extern const SXH_BITMAPRES g_bmpDconCoverClear;
extern const SXH_BITMAPRES g_bmpDconLeadSet;
extern const SXH_BITMAPRES g_bmpDconLeadClear;
extern const SXH_BITMAPRES g_bmpDconSensorCoverSet;
extern const SXH_BITMAPRES g_bmpDconSensorCoverClear;

// Declaration order here has no effect; only the order in kDialogs sets the index that
// SxhDialogTemplateAt uses.
extern const SXH_DLGTEMPLATE g_dlgCheckDevice;
extern const SXH_DLGTEMPLATE g_dlgCheckImprinter;
extern const SXH_DLGTEMPLATE g_dlgLongSize;
extern const SXH_DLGTEMPLATE g_dlgLedQuality;
extern const SXH_DLGTEMPLATE g_dlgAxisAdjustment;
extern const SXH_DLGTEMPLATE g_dlgFormalAxisAdjustment;

// Defined in RegistTestResources.cpp.
extern const SXH_DLGTEMPLATE g_dlgRegistData;
extern const SXH_DLGTEMPLATE g_dlgImprinterResist;
extern const SXH_DLGTEMPLATE g_dlgTest;
extern const SXH_DLGTEMPLATE g_dlgTempDescriptorId;

extern const SXH_DLGTEMPLATE g_dlgSetSleepMode;
extern const SXH_DLGTEMPLATE g_dlgMaxDocumentSize;
extern const SXH_DLGTEMPLATE g_dlgSetCounter;
extern const SXH_DLGTEMPLATE g_dlgStartSignal;

extern const SXH_DLGTEMPLATE g_dlgScalingControl;

extern const SXH_DLGTEMPLATE g_dlgScanning;
extern const SXH_DLGTEMPLATE g_dlgTabrinSetting;

extern const SXH_DLGTEMPLATE g_dlgPspSensorCheck;
extern const SXH_DLGTEMPLATE g_dlgPspUssCheck;
extern const SXH_DLGTEMPLATE g_dlgPspMotorCheck;
extern const SXH_DLGTEMPLATE g_dlgPspCmosCheck;
extern const SXH_DLGTEMPLATE g_dlgPspFirmwareCheck;
extern const SXH_DLGTEMPLATE g_dlgPspFinalPage;
// kBitmaps lists these sensor bitmaps in this same order, after the Dcon pairs.
extern const SXH_BITMAPRES g_bmpSensor137;
extern const SXH_BITMAPRES g_bmpSensor138;
extern const SXH_BITMAPRES g_bmpSensor139;
extern const SXH_BITMAPRES g_bmpSensor140;
extern const SXH_BITMAPRES g_bmpSensor141;
extern const SXH_BITMAPRES g_bmpSensor142;
extern const SXH_BITMAPRES g_bmpSensor143;
extern const SXH_BITMAPRES g_bmpSensor144;
extern const SXH_BITMAPRES g_bmpSensor157;
extern const SXH_BITMAPRES g_bmpSensor158;
extern const SXH_BITMAPRES g_bmpSensor211;
extern const SXH_BITMAPRES g_bmpSensor212;
extern const SXH_BITMAPRES g_bmpSensor213;
extern const SXH_BITMAPRES g_bmpSensor214;
extern const SXH_BITMAPRES g_bmpSensor215;
extern const SXH_BITMAPRES g_bmpSensor216;
extern const SXH_BITMAPRES g_bmpSensor223;
extern const SXH_BITMAPRES g_bmpSensor224;
extern const SXH_BITMAPRES g_bmpSensor225;
extern const SXH_BITMAPRES g_bmpSensor226;

// The factory QA dialog (CFactoryQAMode)
extern const SXH_DLGTEMPLATE g_dlgFactoryQA;
// The last two entries of kBitmaps, after the sensor bitmaps.
extern const SXH_BITMAPRES g_bmpQAWired;
extern const SXH_BITMAPRES g_bmpQAWireless;
