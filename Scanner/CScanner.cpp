/*
 * Carries the scanner object's transport forwarding, opening and identification, model tests and
 * small line and string helpers. Read, Write and ExecuteNoData choose the still-image or SCSI
 * transport by IsStillImage. Each sends a thrown CCmdError through OnCommandError, which may add a
 * diagnostic detail and throws the error on. Open tries the still-image transport before SCSI,
 * then Initialize reads the identity and, outside boot mode, the settings. The model tests ask the
 * application's scanner object, not this one.
 */
#include "CScanner.h"

#include <atomic>
#include <memory>

#include "CCmdError.h"
#include "CHolmiFlash.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "CScannerZelto.h"

namespace
{
// Sent as given: Initialize reads 30 bytes with the first, OnCommandError 8 with the second.
const BYTE kVitalDataProbe[6] = {0x12, 0x01, 0xF0, 0x00, 0x1E, 0x00};
const BYTE kReceiveDiagnostic[6] = {0x1C, 0x00, 0x00, 0x00, 0x08, 0x00};

// Keeps the diagnostic read from diagnosing its own failure.
std::atomic<bool> g_diagnosing{false};

// Empty without an application scanner object, so every model test is FALSE then.
CString ModelOfApplication()
{
    CScannerZelto* scanner = GetScanner();
    return scanner ? scanner->GetModel() : CString();
}
} // namespace

// Starts on SCSI; Open sets the transport again as it probes.
CScanner::CScanner()
{
    nTransport = TRANSPORT_ASPI;
    ClearSettings();
    InitRegistryValues();
}

CScanner::~CScanner()
{
    // Threads left running would use the object after it is gone.
    if (IsReaderBusy())
    {
        // The stop flag is set before the wait, so the threads can leave their loops.
        SetStopFlag(TRUE);
        WaitReaderThreads();
    }
}

// ---- forwarding to the transport of the selector

const char* CScanner::GetDeviceName(int index)
{
    // An index out of range gives an empty name.
    if (index < 0 || index >= m_DeviceNames.GetCount())
        return "";
    POSITION pos = m_DeviceNames.FindIndex(index);
    return pos ? (LPCSTR)m_DeviceNames.GetAt(pos) : "";
}

BOOL CScanner::OpenDevice()
{
    return IsStillImage() ? CSTIIF::OpenDevice() : CScsi::OpenDevice();
}

void CScanner::CloseDevice()
{
    if (IsStillImage())
        CSTIIF::CloseDevice();
    else
        CScsi::CloseDevice();
}

int CScanner::ReadArray(CCDB& cdb, CByteArray& data) { return Read(cdb, data.GetData(), int(data.GetSize())); }

// The 0 after the catch is reached only when an override of OnCommandError returns instead of
// throwing.
int CScanner::Read(CCDB& cdb, void* data, int size)
{
    try
    {
        return IsStillImage() ? CSTIIF::Read(cdb, data, size) : CScsi::Read(cdb, data, size);
    }
    catch (CCmdError* e)
    {
        OnCommandError(e);
    }
    return 0;
}

int CScanner::WriteArray(CCDB& cdb, CByteArray& data) { return Write(cdb, data.GetData(), int(data.GetSize())); }

int CScanner::Write(CCDB& cdb, const void* data, int size)
{
    try
    {
        return IsStillImage() ? CSTIIF::Write(cdb, data, size) : CScsi::Write(cdb, data, size);
    }
    catch (CCmdError* e)
    {
        OnCommandError(e);
    }
    return 0;
}

int CScanner::ExecuteNoData(CCDB& cdb)
{
    try
    {
        return IsStillImage() ? CSTIIF::ExecuteNoData(cdb) : CScsi::ExecuteNoData(cdb);
    }
    catch (CCmdError* e)
    {
        OnCommandError(e);
    }
    return 0;
}

void CScanner::Reconnect()
{
    if (IsStillImage())
        CSTIIF::Reconnect();
    else
        CScsi::Reconnect();
}

// SCSI has no device value and answers 0xFFFF.
DWORD CScanner::GetDeviceValue() { return IsStillImage() ? CSTIIF::GetDeviceValue() : 0xFFFF; }

DWORD CScanner::GetMaxTransfer() const
{
    return IsStillImage() ? CSTIIF::GetMaxTransfer() : CScsi::GetMaxTransfer();
}

void CScanner::OnCommandError(CCmdError* e)
{
    // Only an error matching IsSense(4, 0x80, 0x04) starts the diagnostic read. exchange lets one
    // run at a time, so an error raised by the read itself passes on unchanged.
    if (e && e->IsSense(4, 0x80, 0x04) && !g_diagnosing.exchange(true))
    {
        // Clears the flag however the block is left.
        struct Release
        {
            ~Release() { g_diagnosing = false; }
        } release;
        CMsgBuffer result(8);
        try
        {
            CCDB cdb(kReceiveDiagnostic, sizeof(kReceiveDiagnostic));
            ReadArray(cdb, result);
        }
        catch (CCmdError* failed)
        {
            // A failed read is deleted and the result zeroed, so the code is 0 and no detail text
            // is set.
            std::unique_ptr<CCmdError> drop(failed);
            result.Fill(0);
        }
        // The code is the DWORD at 4 of the 8 bytes read. An unlisted code becomes hex text, e.g.
        // 0xE50 gives "E50".
        switch (DWORD code = result.GetDWord(4))
        {
        case 0: break;
        case 0xE20: e->SetDetailText(LocGetString("Main Motor Error")); break;
        case 0xE30: e->SetDetailText(LocGetString("Pickup Motor Error")); break;
        case 0xE35: e->SetDetailText(LocGetString("FlatBet Motor Error")); break;
        case 0xE44: e->SetDetailText(LocGetString("USS Non Response Error")); break;
        default:
        {
            CString hex;
            hex.Format("%X", unsigned(code));
            e->SetDetailText(hex);
            break;
        }
        }
    }
    // Thrown in every case, with or without a detail text.
    throw e;
}

BOOL CScanner::SelectDevice(LPCSTR name)
{
    m_DeviceNames.RemoveAll();
    // While presence is checked the list holds only this name; on failure it is left empty.
    m_DeviceNames.AddTail(CString(name));
    if (CSTIIF::IsDevicePresent())
        return TRUE;
    m_DeviceNames.RemoveAll();
    return FALSE;
}

// ---- opening

BOOL CScanner::Open(int mode)
{
    nTransport = TRANSPORT_STI;
    // On failure SCSI is tried with the same device list.
    if (OpenDevice())
        m_strDeviceName = CSTIIF::GetOpenedDeviceName();
    else
    {
        nTransport = TRANSPORT_ASPI;
        if (!OpenDevice())
            return FALSE;
        m_strDeviceName = CScsi::GetOpenedDeviceName();
    }
    // Reached only after a transport opened, so a FALSE return leaves the settings alone.
    Initialize(mode);
    return TRUE;
}

BOOL CScanner::OpenByName(LPCSTR name)
{
    // Appends without clearing, so names from earlier calls stay in the list.
    m_DeviceNames.AddTail(CString(name));
    return Open(0);
}

void CScanner::ReopenAfterRestart(int mode)
{
    const DWORD kPollMs = 250;
    const DWORD start = GetTickCount();
    while (!Open(mode))
    {
        // The unsigned subtraction stays right across a GetTickCount wrap. With 250 ms polls and
        // 10000 ms, about 40 opens are tried.
        if (GetTickCount() - start >= kReopenWaitMs)
            throw new CCmdError(LPCSTR(LocGetString(kNotBackText)));
        Sleep(kPollMs);
    }
}

void CScanner::Initialize(int mode)
{
    TryTestUnitReady();
    // Bit 0 skips identification and bit 1 then gives the boot flag: mode 3 sets boot mode, mode 1
    // clears it.
    if (mode & 1)
        m_bBootMode = (mode >> 1) & 1;
    else
    {
        // A unit that cannot answer INQUIRY keeps an empty identity; later commands report it.
        try
        {
            CByteArray data;
            Inquiry(data, 36);
            // Bytes 8 to 35 are the inquiry text and 32 to 35 the revision. The model is 8
            // characters from offset 8 of that text, i.e. bytes 16 to 23, trimmed.
            m_strInquiry = CString((LPCSTR)data.GetData() + 8, 28);
            m_strRevision = CString((LPCSTR)data.GetData() + 32, 4);
            m_strModel = m_strInquiry.Mid(8, 8);
            m_strModel.Trim();
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> drop(e);
            m_strInquiry.Empty();
            m_strRevision.Empty();
            m_strModel.Empty();
        }
        // Also after a failed INQUIRY, so no flag of the previous open survives.
        const BOOL boot = m_strRevision.GetLength() > 0 && m_strRevision[0] == 'B';
        // A revision beginning with 'B' sets boot mode and clears the normal-firmware flag.
        m_bBootMode = boot;
        m_bNormalFirmware = !boot;
        try
        {
            CCDB cdb(kVitalDataProbe, sizeof(kVitalDataProbe));
            CByteArray probe;
            probe.SetSize(30);
            ReadArray(cdb, probe);
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> drop(e);
            // A failed probe forces boot mode whatever the revision said.
            m_bBootMode = TRUE;
        }
    }
    try
    {
        // Reset first, so a failure part way leaves reset values, not those of an earlier device.
        ClearSettings();
        wRecordSize = SETTING_RECORD_SIZE;
        CreateFlashMap();
        // Vital data, default adjust values and the measurement unit are read only outside boot
        // mode.
        if (!m_bBootMode)
        {
            ReadVitalData();
            TryApplyDefaultAdjustValues();
            SetMeasurementUnit(1200);
            CopySettings(NULL);
        }
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> drop(e);
    }
}

void CScanner::CreateFlashMap() { m_flashMap.Reset(new CHolmiFlash); }

// ---- model and geometry

BOOL CScanner::IsModelH480() { return ModelOfApplication() == "SX-H480"; }

BOOL CScanner::CheckModelH480() { return IsModelH480() ? TRUE : FALSE; }

BOOL CScanner::IsModelH390Group()
{
    const CString model = ModelOfApplication();
    return model == "SX-H390" || model == "SX-H380";
}

BOOL CScanner::IsModelH365Group()
{
    const CString model = ModelOfApplication();
    return model == "SX-780" || model == "SX-H365";
}

BOOL CScanner::IsModel7840Group()
{
    const CString model = ModelOfApplication();
    return model == "SX-7840M" || model == "SX-7340M" || model == "SX-H390" || model == "SX-H380";
}

int CScanner::GetBytesPerLine(int pixels) const
{
    const int sides = bDuplex ? 2 : 1;
    // The bits of all sides are rounded up to a multiple of 16, then multiplied by channels before
    // /8. For 1 side, 8 bits and 1001 pixels, 8008 bits become 8016, and 3 channels give 3006
    // bytes.
    return int(wChannels) * (((sides * int(wBitsPerSample) * pixels) + 15) & ~15) / 8;
}

void CScanner::SetPixelsPerLine(int pixels)
{
    nPixelsPerLine = pixels;
    nBytesPerLine = GetBytesPerLine(pixels);
}

void CScanner::SetLineCount(int lines) { nLines = lines; }

void CScanner::SetResolution(WORD x, WORD y)
{
    wXResolution = x;
    wYResolution = y;
    // Pixels and lines reset to the maximum for the resolution, so call this before any narrower
    // SetPixelsPerLine.
    SetPixelsPerLine(GetMaxPixels());
    SetLineCount(GetMaxLines());
}

void CScanner::SetOffset(const POINT& pt)
{
    nXOffset = 0;
    nYOffset = pt.y;
}

BOOL CScanner::AddDecimalStrings(CString& sum, LPCSTR addend)
{
    const CString add(addend);
    if (add.IsEmpty())
        return TRUE;
    // A longer addend pads sum with leading zeros.
    if (add.GetLength() > sum.GetLength())
        sum = CString('0', add.GetLength() - sum.GetLength()) + sum;

    int i = sum.GetLength() - 1;
    int carry = 0;
    for (int j = add.GetLength() - 1; j >= 0; j--, i--)
    {
        char digit = sum[i];
        // Example: with "95" + "17", 5+7 leaves 2 and a carry; the carry wraps 9 to 0, and adding
        // 1 gives "12".
        if (carry)
        {
            // The carry wraps a 9 to 0 without carrying on: the stored keys depend on it.
            digit = char('0' + (digit - '0' + 1) % 10);
            carry = 0;
        }
        digit = char(digit + (add[j] - '0'));
        if (digit > '9')
        {
            digit = char(digit - 10);
            carry = 1;
        }
        sum.SetAt(i, digit);
    }
    // A carry left after the addend ripples leftward and is dropped past the first digit.
    for (; carry && i >= 0; i--)
    {
        char digit = char(sum[i] + 1);
        carry = 0;
        if (digit > '9')
        {
            digit = char(digit - 10);
            carry = 1;
        }
        sum.SetAt(i, digit);
    }
    return TRUE;
}

int CScanner::ReadDfdValue()
{
    CMsgBuffer block;
    ReadDfdBlock(block);
    // String comparison: an empty revision or one below "0.13" takes GetWord(3), all others
    // GetWord(7).
    return m_strRevision.Compare("0.13") < 0 ? block.GetWord(3) : block.GetWord(7);
}
