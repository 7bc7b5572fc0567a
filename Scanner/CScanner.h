// The one object through which the tool talks to the scanner: scan settings, transport choice,
// identity, registry-backed tuning values and every command method.
#pragma once

#include "CCDB.h"
#include "CCommandScript.h"
#include "CFlashMapPtr.h"
#include "CListT.h"
#include "CMessageQueue.h"
#include "COptions.h"
#include "CQozArchiveLong.h"
#include "CQozArchiveString.h"
#include "CRawBlockPool.h"
#include "CSTIIF.h"
#include "CScsi.h"
#include "CSetting.h"
#include "CSumBuf.h"
#include "CStdioFile.h"
#include "CString.h"
#include "tagADJUSTPARAMETERS.h"

class CAddressData;
class CAdjustDataWriter;
class CCmdError;
class CImage;
class CMessageAny;
class CMessageImage;
class CScannerCfgList;
class CServiceData;
class CServiceUserData;
class CWinThread;

// The imprinter status words that the imprinter check reads; the first is the caller's.
struct tagIMPRINTERSTATUS
{
    int nReserved;
    int bHeadDetected;
    int b16VPresent;
};

// A motor record for the vendor data path.
struct tagVENDORMOTORDATA
{
    BYTE bySubCode;
    WORD wSpeed;
    BOOL bDirection;
    int nMode;
};

// Entries 9 to 33 of the registry-backed values, one array.
enum
{
    REG_SP1_MAX = 0,
    REG_SP1_MIN,
    REG_GAIN_MAX,
    REG_GAIN_MIN,
    REG_OFFSET_MAX,
    REG_OFFSET_MIN,
    REG_SP1_DEFAULT,
    REG_GAIN_DEFAULT,
    REG_OFFSET_DEFAULT,
    REG_LED_DEFAULT,
    REG_RESIST_MAX,
    REG_RESIST_DETECT_HEIGHT,
    REG_XRESOLUTION,
    REG_YRESOLUTION,
    REG_WINDOW_WIDTH_DEFAULT,
    REG_WINDOW_LENGTH_DEFAULT,
    REG_SCANNING_SIDE,
    REG_SPP_DEFAULT,
    REG_COMPO_DEFAULT,
    REG_RGB_DEFAULT,
    REG_DFD_TARGET,
    REG_DFD_THICKNESS,
    REG_DFD_PAPER,
    REG_DFD_RECEIVE_LIGHT,
    REG_DFD_TARGET_LIGHT_RANGE,
    REG_VALUE_COUNT,
    REG_SAVED_COUNT = REG_RGB_DEFAULT + 1 // the double-feed defaults are never written back
};

// Shows an operator message of the scan reader; the window layer installs it.
typedef void (*SCAN_MESSAGE_PROC)(LPCSTR text, LPCSTR caption);
void SetScanMessageProc(SCAN_MESSAGE_PROC proc);
SCAN_MESSAGE_PROC GetScanMessageProc();

class CScanner : public CSetting, public COptions, public virtual CScsi, public virtual CSTIIF
{
public:
    ~CScanner() override;

    // Primary side.
    virtual void OnCommandError(CCmdError* e);
    virtual BOOL SelectDevice(LPCSTR name);

    // The command object, forwarded to the transport of the selector.
    const char* GetDeviceName(int index) override;
    BOOL OpenDevice() override;
    void CloseDevice() override;
    int ReadArray(CCDB& cdb, CByteArray& data) override;
    int Read(CCDB& cdb, void* data, int size) override;
    int WriteArray(CCDB& cdb, CByteArray& data) override;
    int Write(CCDB& cdb, const void* data, int size) override;
    int ExecuteNoData(CCDB& cdb) override;
    void Reconnect() override;
    DWORD GetDeviceValue() override;
    // The open transport's largest data length of one command (0: none known).
    DWORD GetMaxTransfer() const;

    BOOL Open(int mode);
    BOOL OpenByName(LPCSTR name);
    // Open after a restart: a unit takes its time to come back on the bus, so the open is tried
    // again for up to kReopenWaitMs; a unit still away then is a CCmdError with kNotBackText, in
    // place of whatever error the next command would give.
    void ReopenAfterRestart(int mode);
    static constexpr DWORD kReopenWaitMs = 10000;
    static constexpr const char* kNotBackText =
        "The scanner did not come back after its restart.\nCheck its cable and power, then try again.";
    // Never throws; errors leave the identity empty or the block at its reset values.
    void Initialize(int mode);

    // Registry-backed values.
    void LoadSettings();
    void SerializeSettings(BOOL load);
    void SaveSettings();
    int CopySettings(tagSETTING* dst);
    tagSETTING* ApplyDefaultAdjustValues(tagSETTING* s);
    tagSETTING* TryApplyDefaultAdjustValues();

    void CreateFlashMap();
    CFlashMap* GetFlashMap() const { return m_flashMap.Get(); }

    // Scanner memory (3B reads, 3C writes; multi-byte values big-endian) and flash (2C erases the
    // block that starts at the address, 2D writes and 2E reads in pieces of at most 1024 bytes).
    // Reads and writes go in pieces at consecutive addresses where the transport carries less.
    void ReadBuffer(DWORD address, CMsgBuffer& buf);
    void WriteBuffer(DWORD address, CMsgBuffer& buf);
    BYTE ReadBufferByte(DWORD address);
    WORD ReadBufferWord(DWORD address);
    DWORD ReadBufferDword(DWORD address);
    void WriteBufferByte(DWORD address, BYTE value);
    void WriteBufferWord(DWORD address, WORD value);
    void WriteBufferDword(DWORD address, DWORD value);
    void EraseFlashBlock(DWORD address);
    void EraseFlashBlock(CAddressData& block);
    void WriteMemory(DWORD address, const CMsgBuffer& data);
    // Both post a progress text after each piece.
    void WriteFlash(CAddressData& block);
    void ReadFlash(CAddressData& block);
    void EraseAndWriteFlash(CAddressData& block);

    // Posts a status text (code 56) on the status list and logs it.
    void SetStatusText(const char* text);

    // Model tests of the application's scanner object.
    static BOOL IsModelH480();
    static BOOL CheckModelH480();
    static BOOL IsModelH390Group();
    static BOOL IsModelH365Group();
    static BOOL IsModel7840Group();

    int GetBytesPerLine(int pixels) const;
    int GetBytesPerLine() const { return GetBytesPerLine(nPixelsPerLine); }
    void SetPixelsPerLine(int pixels);
    int GetPixelsPerLine() const { return nPixelsPerLine; }
    void SetLineCount(int lines);
    int GetLineCount() const { return nLines; }
    void SetResolution(WORD x, WORD y);
    void SetResolution(WORD r) { SetResolution(r, r); }
    void SetOffset(const POINT& pt);
    BOOL HasDeviceName() const { return !m_strDeviceName.IsEmpty(); }
    CString GetScannerDeviceName() const { return m_strDeviceName; }

    // Adds a decimal digit string into another; the sum never grows longer.
    static BOOL AddDecimalStrings(CString& sum, LPCSTR addend);

    int ReadDfdValue();

    // Identity from INQUIRY.
    const CString& GetInquiryText() const { return m_strInquiry; }
    const CString& GetRevision() const { return m_strRevision; }
    const CString& GetModel() const { return m_strModel; }
    BOOL IsBootMode() const { return m_bBootMode; }
    void SetBootMode(BOOL boot) { m_bBootMode = boot; }
    BOOL IsNormalFirmware() const { return m_bNormalFirmware; }
    BOOL IsEndOfData() const { return m_bEndOfData; }

    // Standard commands.
    void TestUnitReady();
    void TryTestUnitReady();
    void ObjectPosition(int type);
    int TryObjectPosition(int type);
    void FeedPaper();
    void EjectPaper();
    int TryLoadPaper();
    int TryPositionPaper();
    int TryFeedPaper();
    int TryEjectPaper();
    void SetMeasurementUnit(WORD divisor);
    void SetWindow(BYTE windowId, tagSETTING* s);
    void Inquiry(CByteArray& out, int length);
    void ReadVitalData();
    void Scan(BOOL duplex, int window);
    void StartScan();
    void ReadImageData(CMsgBuffer& buf);
    CMsgBuffer* ReadImageBlock();
    void ReadImageToQueue(CMessageQueue& q);
    void ReadScanStatus(CMsgBuffer& buf);
    void ReadScanStatusBlock(CByteArray& out);
    BOOL ReadStatusBit8B();
    void ReadDfdBlock(CByteArray& out);
    BOOL IsPaperEjected();
    void BlinkPowerLed(BOOL on);
    void FlushEventData();
    void OnScanMessage(CMessageAny* msg);

    // Scan-mode and adjust pages.
    void DefineScanMode();
    void RedefineScanMode();
    void DefineFilterScanMode();
    void DefineAddScanMode(BOOL keep);
    void DefineImprinterScanMode();
    void DefineTimeDateScanMode();
    void SetAdjustData(tagSETTING* s);
    void GetAdjustData(tagSETTING* s);
    void WriteLightAdjustData(tagSETTING* s);
    void ReadLightAdjustData(tagSETTING* s);
    void SendE9Command(WORD code, CMsgBuffer& data);
    void RestartScanner();
    void StartShading();
    DWORD GetShadingStatus(DWORD* second);
    void SendPairCommand(BOOL first);
    void SendShadingBlock(CMsgBuffer& data, BYTE selector, int value);
    void SendShadingData(const CSumBuf& sums, BYTE dataType, BYTE param, int value);
    void ReceiveShadingData(CSumBuf& sums, BYTE dataType, BYTE param, int value);

    // Vendor sub-codes.
    void StopMainMotor();
    void StartMainMotor(WORD speed, BOOL reverse, BOOL colour);
    void SetJogMotor(BOOL start, WORD speed, WORD second, BOOL flag);
    void StartJogMotor(WORD speed, WORD second, BOOL flag) { SetJogMotor(TRUE, speed, second, flag); }
    void StopJogMotor(WORD speed, WORD second, BOOL flag) { SetJogMotor(FALSE, speed, second, flag); }
    void DrivePickMotor(WORD speed, BOOL reverse, BOOL colour);
    void StartPickMotor(WORD speed, BOOL reverse, BOOL colour) { DrivePickMotor(speed, reverse, colour); }
    void StopPickMotor() { DrivePickMotor(0, FALSE, FALSE); }
    void SwitchPickMotor(BOOL on, BOOL reverse, int mode);
    void SetActuatorBits(BYTE mask, BOOL on);
    void FlapperOn() { SetActuatorBits(4, TRUE); }
    void FlapperOff() { SetActuatorBits(4, FALSE); }
    void ShutterOn() { SetActuatorBits(2, TRUE); }
    void ShutterOff() { SetActuatorBits(2, FALSE); }
    void ClutchOn() { SetActuatorBits(1, TRUE); }
    void ClutchOff() { SetActuatorBits(1, FALSE); }
    static BYTE GetActuatorShadow();
    void DriveFlatBetMotor(BOOL on, BOOL a, BOOL b);
    void StartFlatBetMotor(BOOL a, BOOL b) { DriveFlatBetMotor(TRUE, a, b); }
    void StopFlatBetMotor() { DriveFlatBetMotor(FALSE, FALSE, FALSE); }
    void InitializeScanner();
    void SetLedState(BOOL f1, BOOL f2, BOOL f3, BOOL f4, BOOL f5, BOOL f6, BOOL f7, BOOL f8, BOOL f9, BOOL f10,
                     BOOL f11, BOOL f12, int value);
    void SetLedOnOff(BOOL on);
    void SendVendor54(int value);
    void ReadVendorCD(CByteArray& out);
    void SetFan(BOOL on);
    void SendCommandFA();
    void SendCommandFB();
    void ReadAdValues(CByteArray& out);
    BYTE ReadAdChannel3();
    void ReadImprinterStatus(tagIMPRINTERSTATUS* out);
    void FlushImprinter(BYTE value);
    void SetDfdAdjust(BOOL on);
    void ReadUssData(CByteArray& out);
    void ReadSensorStatus(CByteArray& out);
    void ReadDfdData(CByteArray& out);
    void GetDfdPair(short* a, short* b);
    WORD GetDfdWord6();
    void WriteDfdData(const CMsgBuffer& data);
    void WriteDfdValues(WORD a, WORD b, WORD c, WORD d);
    void ReadVendorData(BYTE sub, int param, void* out, int length);
    void WriteVendorData(BYTE sub, int param, const void* data, int length);
    void WriteVendorMotorData(const tagVENDORMOTORDATA& record);
    void EnterBootMode();
    void ChangeBootMode();
    void Reselect();
    void GetFactoryScale(WORD* out);
    void SetFactoryScale(WORD value);
    void GetResistData(int* a, int* b);
    void SetResistData(WORD a, WORD b);
    void GetImprinterResistData(int* a, int* b);
    void SetImprinterResistData(WORD a, WORD b);
    WORD GetFeedSensorReference();
    void SetFeedSensorReference(WORD value);
    WORD GetFeedSensorInitialValue();
    void SetDfdLight(BYTE value);
    BYTE GetDfdLight();
    void WriteVendorDC(BYTE value);
    BYTE ReadVendorDB();
    void GetCounter68AndResist(int* counter, int* resist);
    void SetCounter68AndResist(DWORD counter, WORD resist);

    // The service data page transfers that the counter commands above use.
    void ReadServiceData(CByteArray& out);
    void WriteServiceData(const CServiceData& page);

    // Service data pages: transfers of the user page and one read-modify-write per field.
    void ReadServiceUserData(CByteArray& out);
    void WriteServiceUserData(const CServiceUserData& page);
    DWORD GetTotalCount();
    void SetTotalCount(DWORD value);
    void ClearServiceCounters();
    BYTE GetServiceDataByte28();
    void SetServiceDataByte28(BYTE value);
    void SetServiceCounter8(DWORD value);
    void SetServiceCounter64(DWORD value);
    void GetImageSensorType(BYTE* front, BYTE* back);
    void SetImageSensorType(BYTE front, BYTE back);
    BYTE GetFrontImageSensorType();
    void SetFrontImageSensorType(BYTE value);
    BYTE GetBackImageSensorType();
    void SetBackImageSensorType(BYTE value);
    void SetSerialNumber(const CMsgBuffer& text);
    void GetSerialNumber(CString& out);
    void ReadSerialNumberBytes(CByteArray& out);
    DWORD GetSleepTime();
    void SetSleepTime(DWORD value);
    static DWORD GetDefaultSleepTime();
    DWORD GetMaxDocumentLength();
    void SetMaxDocumentLength(DWORD value);
    void GetMaxDocumentLengthRange(int* value, int* min, int* max);
    DWORD GetMaxDocumentLengthLimit();
    DWORD GetMinDocumentLengthLimit();
    void GetUserScale(WORD* out);
    void SetUserScale(WORD value);

    // The device and wireless parameter blocks (data type 0xB1) and the network memory (0xB0).
    void ReadDeviceParams(CByteArray& out);
    void WriteDeviceParams(CByteArray& block);
    void ReadWirelessParams(CByteArray& out);
    void ReadNetworkMemory(CByteArray& out, BOOL upper);
    // data must hold the whole 32 KiB; anything else is refused before a byte is sent.
    void WriteNetworkMemory(const CByteArray& data, BOOL upper);

    // FALSE at the end of the list (all zero) or on a command error, which is deleted.
    BOOL ReadDeviceVersion(int index, CString& name, CString& version);
    BOOL ReadModuleVersion(int index, CString& name, CString& version);
    CString GetBoardPartNumber(LPCSTR board);

    // The default security key of a scanner from the six digits that end its SSID and the
    // installation's key piece; FALSE (key untouched) for another SSID or without a valid piece.
    static BOOL MakeWirelessKey(CString ssid, CString* key);
    // The program path with the extension "wkey" (a test program's $SXH_WIRELESS_KEY_PIECE when set):
    // a file of the installation whose first line holds the 8-digit piece. Its value is never logged.
    static CString GetWirelessKeyPieceFile();
    static BOOL IsWirelessKeyPieceInstalled();

    // Sends one command file; FALSE when it holds nothing to send (nothing is sent then). A file
    // that cannot be opened throws a CFileException; command errors pass to the caller.
    // pRefusedLine, when given, gets the line where a file was refused (0 when it was sent).
    BOOL SendCommandScript(LPCSTR path, COMMAND_LINE_FILTER filter, void* context, int* pRefusedLine = NULL);
    // Scan pipeline: the reader thread moves the requested pages from the device into the raw-data
    // queue, the builder thread turns them into images in the images queue.
    void StartReaderThreads();
    BOOL IsReaderBusy();
    // Lifts the images queue's depth bound first, so a consumer that has stopped taking images
    // cannot hold the builder, and with it the reader, for ever.
    void WaitReaderThreads();
    static UINT ScanReadThread(LPVOID scanner);
    static UINT ImageBuildThread(LPVOID scanner);
    UINT ScanReadProc();
    UINT ImageBuildProc();
    virtual BOOL BeginScan(CMessageQueue& out);
    virtual int BeginScanPage(CMessageQueue& out);
    virtual int EndScanPage(CMessageQueue& out);
    virtual int EndScan(CMessageQueue& out);
    // The settings' stop flag, written and read atomically; setting it wakes a reader that waits
    // for requests.
    void SetStopFlag(BOOL stop);
    BOOL IsStopFlagSet();

    // Data blocks and images held in flight between the pipeline's stages.
    enum
    {
        RAW_DATA_DEPTH = 8,
        IMAGES_DEPTH = 8
    };

    // Line utilities, registration, double feed and scale rate adjustments.
    // 16-bit lines of colour planes into R, G, B triplets by the duplex flag; both pointers
    // advance by stride bytes a line.
    void LineToPixel(WORD* out, const WORD* in, int stride, int pixels, int lines);
    // Moves the colour samples of each line together from the lines Y resolution / 150 and twice
    // that further on, and drops that many lines from the count; nothing with skip set.
    void AlignColorBlock(WORD* data, int* lines, int stride, int count, BOOL skip);
    // Feeds and scans one sheet; the old regist words are written back when it fails.
    void RegistDFDAdjustment(BOOL regist, BOOL dfd);
    void RegistAdjustment() { RegistDFDAdjustment(TRUE, FALSE); }
    void DFDAdjustment() { RegistDFDAdjustment(FALSE, TRUE); }
    void RegistAndDFDAdjustment() { RegistDFDAdjustment(TRUE, TRUE); }
    // Measures the scale chart on the U-turn path and stores the factory scale; a refused or
    // failed measurement throws, with the old factory scale written back.
    void ScaleRateAdjustment();

    // Analog front end offset and gain, and the LED light adjustment.
    void AnaproAdjustment();
    void GainOffsetLoop();
    void OffsetAdjustmentStep();
    void GainAdjustmentStep();
    void OffsetAdjsutment(int trialOffset, int ignored);
    void OffsetAdjsutment();
    void GainAdjsutment(int minGain, int maxGain);
    void GainAdjsutment();
    int GetTargetLevel();
    int OffsetAdjustment();
    int GainAdjustment();
    void DumpAnaproRegisters();
    void LogAnaproData();
    void LEDAdjustment();
    void AdjustLED();
    void LEDStepSearch(int frontTarget, int backTarget, int frontID, int backID);
    void CISLEDAdjustment(int frontTarget, int backTarget);
    void LEDArrayAdjustment(int frontTarget, int backTarget);
    void CISLED_and_LEDArrayAdjustment(int frontTarget, int backTarget);
    void StoreLEDTriples();
    int LightAdjustment();
    int AdjustLampAnapro();
    // Feed sensor adjustment: the stored reference becomes the mean of ten readings of A/D
    // channel 2 (tray empty). 0 when written; on a command error the operator is told, the old
    // reference is put back when the write had begun, and -1 is answered. Never throws.
    int FeedSensorAdjustment();

private:
    void InitRegistryValues();
    void VendorIn(BYTE sub, DWORD param, CByteArray& data);
    void VendorOut(BYTE sub, DWORD param, CByteArray& data);
    void VendorNoData(BYTE sub);

    // Members in the order they are built; destruction runs the other way.
    CString m_strDeviceName;
    CStringList m_DeviceNames{10};
    CFlashMapPtr m_flashMap;

public:
    int m_bDump = 0; // the data level check writes its sums as text files
    int m_nLastMinLevels[3] = {0, 0, 0};
    int m_nSensorSubType = 0;

private:
    int m_bEndOfData = 0;

public:
    // Registry-backed values, read and changed by the dialogs and the engine.
    CQozArchiveLong m_SP1Target2;
    CQozArchiveLong m_GainTarget2;
    CQozArchiveLong m_GainTarget1;
    CQozArchiveLong m_OffsetTarget;
    CQozArchiveLong m_SensorCheckLevelA;
    CQozArchiveLong m_SensorCheckLevelB;
    CQozArchiveString m_LogFile;
    CQozArchiveString m_CheckerLogFile;
    CQozArchiveLong m_Values[REG_VALUE_COUNT];
    CString m_strSection;

private:
    CStdioFile m_TextFile;
    CString m_strInquiry;
    CString m_strRevision;
    int m_bBootMode = 0;
    int m_bNormalFirmware = 0;
    int m_bThreadsStarted = 0;

public:
    // Non-owning: the pipeline and the adjustment procedures hand their messages on.
    CMessageQueue m_CommandList{FALSE};
    CMessageQueue m_RawData{FALSE};
    CMessageQueue m_Images{FALSE};
    CMessageQueue m_StatusList{FALSE};

    // The ninth holds the black and the tenth the white sums of the data level check, the eleventh
    // and twelfth kept copies of white and black, the thirteenth to fifteenth white planes; the first
    // eight are not used.
    CSumBuf m_SumBufs[15];

private:
    CWinThread* m_pImageBuildThread = NULL;
    CWinThread* m_pScanReadThread = NULL;
    // What the builder starts from, taken before either thread runs.
    CSetting m_BuildSettings;
    int m_nBuildSubType = 0;
    // The raw queue's blocks, back from the builder: as many as can be in flight at once.
    CRawBlockPool m_RawBlocks{RAW_DATA_DEPTH + 2};

private:
    CString m_strModel;

public:
    // The second holds the length of the last translated error text.
    int m_nScratch[3] = {0, 0, 0};

public:
    // Measuring scans, adjustment modes, progress texts and the engine's small utilities.
    // Failures are thrown as CCmdError pointers.
    int MeasureLines(CSumBuf& sums, BOOL setup, int flags);
    void MeasureAdjustLines(CSumBuf& sums);
    void MeasurePixelSums(CSumBuf& sums);
    void MeasureSaturateLevels(int* front, int* back);
    // Lights only the red, green and blue pairs; logs the minima and gives the maxima.
    void MeasureSaturateMaxLevels(int* frontMax, int* backMax);
    void MeasureMinLevels(int frontOffset, int backOffset, int* front, int* back);
    void GetMinLevels(int frontOffset, int backOffset, int* front, int* back);
    void ReadLineSums(CSumBuf& sums);
    // A measurement less another buffer; unless all cells are asked for, the first half only.
    void MeasureLinesLess(CSumBuf& sums, const CSumBuf& other, BOOL allCells = FALSE);
    enum
    {
        LIGHT_IN_USE = 0,   // the LED values in use
        LIGHT_GRAY_FULL = 1,
        LIGHT_COLOUR_FULL = 2
    };
    void MeasureLightLevels(int kind, int* front, int* back);
    // Kind 0, also giving the largest red, green and blue level of each side (3 values each).
    void MeasureLightLevels(int* front, int* back, int* frontRGB, int* backRGB);
    void ApplyColourSwitches();
    static int MinWithoutDropout(int r, int g, int b, int dropout);
    // Dummy-pixel removal: (keep, remove) pairs ended by (0, 0), applied to each of the segments
    // (sides x channels) in turn. The table for a model and resolution, or NULL when there is none.
    static const int* GetDummyPixelTable(BOOL h390SubType2, int xResolution);
    static void RemoveDummyPixels(CSumBuf& sums, const int* table, int segments);

    void SelectAdjustMode(int channels, int bits, int dpi);
    // 600 dpi, the full width, 100 lines centred in the length.
    void SelectMeasureWindow();
    // Applies one setting update {id, value} to the scan settings.
    void SetSettingValue(int id, int value);
    void SetAllLEDsOff();
    void GetAdjustParameters(tagADJUSTPARAMETERS& out) const;
    void SetAdjustParameters(const tagADJUSTPARAMETERS& in);
    void SetAdjustLEDParameters(const tagADJUSTPARAMETERS& in);
    void SnapshotAdjustParameters(void* out) const; // 46 bytes
    void LogAdjustParameters(const char* step) const;
    void CopySettingsFrom(const CSetting* src);
    void SetSensorSubType(int type);

    void PostStatusMessage(CMessage* msg);
    CMessage* PopStatusMessage();
    void ResetMessageLists();
    static void ResetMessageList(CMessageQueue& list);

    // An engine tuning value of the scanner object's profile section; nothing is written back.
    int GetAdjustProfileInt(LPCSTR key, int def) const;
    // The program INI file beside the executable; 1 in every case, the default in the buffer when
    // nothing could be read.
    static int ReadIniString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size);
    static int ReadProgramIniInt(LPCSTR section, LPCSTR key, LPCSTR def);

    // Throws an integer 0 when the image cannot be made or filled.
    void ImprinterTestScanSetup(CImage& image, BOOL print, const char* text);
    static int CountImprinterChars(const char* text);
    void MoveImprinterCartridge();
    BOOL IsWirelessConnected() const;
    void WaitShading();

    // Sensor connection check: a side below its limit shows a message and throws.
    void CheckSensorConnected();

public:
    // Scan settings transfer, data level check and image scans, adjustment data file.
    void BeginReading();
    // The scanner offers no configurable items: the list stays as it is.
    void FillConfigList(CScannerCfgList& list);
    void WriteAdjustRecord(CAdjustDataWriter& writer, int channels, int bits, int dpi);
    // Puts the file into flash from ADJUST_DATA_ADDRESS and reads it back to compare. A file that
    // cannot be read or is longer than ADJUST_DATA_MAX_SIZE is refused before anything is sent.
    void WriteAdjustDataToScanner(CString path);
    enum : DWORD
    {
        ADJUST_DATA_ADDRESS = 0x10080000,
        ADJUST_DATA_MAX_SIZE = 0x80000
    };
    // Data level check and image scans.
    void BitAdjustment();
    void DataLevelCheck();
    // 1 when every cell of the range lies within min..max; a negative length runs to the end.
    int CheckRange(UINT max, int length, int start, CSumBuf& sums, UINT min);
    void SaveRawAndShadingImage(LPCSTR tiffPath);
    void SaveRawImage(const WORD* data, int bytesPerLine, int lines, int samplesPerLine);
    // One page of the image list, or NULL when the scan ended without one.
    CMessageImage* BuildImageMessage(CSetting& settings);
    void ScanImage(CImage& out);
    void ScanImageFrontBack(CImage& front, CImage& back, int xOffset, int yOffset, int pixels, int lines, WORD xRes,
                            WORD yRes, BOOL toEnd, BOOL split);

public:
    // Light correction and the full adjustment sequences. Failures are thrown as CCmdError pointers.
    // The light correction by the feeder between its two status texts.
    void DokotaiAdjustment();
    // LED, front end and data level adjustment of the mode the settings hold; nothing is stored.
    void SensorAdjustmentCurrentMode();
    // The same for the fixed modes, recorded in "HolmiData.dat" and written into the flash.
    void SensorAdjustment();
    // The sensor adjustment, then a reconnect, the wait until the shading sheet is taken out and
    // a restart of the scanner.
    void ShadingPaperAdjustment();
    // Scale rate, sensor connection, registration, feed sensor and light adjustment as the model
    // needs them, then the service counters cleared.
    void AdjustmentSequence();
    // The long document length dialog: the limits read when it opened, for its apply step.
    int m_nLongSizeMin = 0;
    int m_nLongSizeMax = 0;

protected:
    CScanner();
};
