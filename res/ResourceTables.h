// The resource tables that res/ defines, one object per resource; the registry lists them.
#pragma once

#include "WinDialogTemplate.h"

extern const SXH_DLGTEMPLATE g_dlgControlSample;
extern const SXH_DLGTEMPLATE g_dlgSamplePage1;
extern const SXH_DLGTEMPLATE g_dlgSamplePage2;
extern const SXH_DLGTEMPLATE g_dlgSampleChild;

extern const SXH_BITMAPRES g_bmpSample;
extern const SXH_ICONRES g_icoSample;
extern const SXH_ACCELRES g_accSample;

extern const SXH_DLGTEMPLATE g_dlgAbout;
extern const SXH_DLGTEMPLATE g_dlgMain;
extern const SXH_DLGTEMPLATE g_dlgConfig;
extern const SXH_DLGTEMPLATE g_dlgPassword;
extern const SXH_DLGTEMPLATE g_dlgCounters;
extern const SXH_ICONRES g_icoMainFrame;
extern const SXH_BITMAPRES g_bmpImageSensor;
extern const SXH_ACCELRES g_accMain;
extern const SXH_DLGTEMPLATE g_dlgMecha;
extern const SXH_DLGTEMPLATE g_dlgMemoryDump;
extern const SXH_DLGTEMPLATE g_dlgHardware;
extern const SXH_DLGTEMPLATE g_dlgDumpSave;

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
