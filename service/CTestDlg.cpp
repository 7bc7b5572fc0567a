/*
 * Service test panel where each button runs one scanner command or job and reports a CCmdError
 * through ShowCmdError. Restart buttons reselect the device or enter boot mode, close it, wait and
 * reopen it. The serial number is a 16-byte field inside the service data page; it is read when
 * the dialog opens and written back in place. The EEPROM is read by driving select, clock and data
 * bits in the register at kEepromRegister, one bit at a time with 10 ms half clocks. That read
 * runs as a CWaitDialog job that fills m_Eeprom, with the dialog passed as the job argument.
 */
#include "CTestDlg.h"

#include <cstring>

#include "CCmdError.h"
#include "CFile.h"
#include "CFileDialog.h"
#include "CmdErrorBox.h"
#include "CMsgBuffer.h"
#include "CRegistDataDlg.h"
#include "CScannerZelto.h"
#include "CServiceData.h"
#include "CTempDescriptorIDDlg.h"
#include "CWaitDeviceArrival.h"
#include "CWaitDialog.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "WinTime.h"
#include "resource.h"

namespace
{
// Survives the dialog: the lamp keeps blinking after it closes.
BYTE g_byBlinkState = 0;

// These are bit masks in the register at CTestDlg::kEepromRegister; each helper reads the
// register, changes only its own bits and writes it back.
const DWORD kEepromSelect = 0x80;
const DWORD kEepromClock = 0x40;
const DWORD kEepromDataIn = 0x20;
const DWORD kEepromDataOut = 0x10;
// Each clock phase sleeps this long, so one bit takes 20 ms and a 32-bit word transfer with select
// and deselect takes about 660 ms.
const DWORD kEepromHalfClockMs = 10;

const DWORD kReadBufferAddress = 0x10000000;
// These caps are applied to typed values in the read-buffer test and also set the spin ranges.
const UINT kMaxReadSize = 0x200000;
const UINT kMaxReadCount = 10000;

// This is the inclusive range of factory scale values that may be written; other values are
// refused with a message.
const int kScaleMin = 31784;
const int kScaleMax = 33752;

// The serial number occupies bytes 108 to 123 of the service data page.
const int kSerialOffset = 108;
const int kSerialLength = 16;

const DWORD kEraseAddress = 0x30018DE8;

// Read-modify-write keeps the register's other bits, and each call costs two scanner commands.
void SetLines(DWORD bits)
{
    CScannerZelto* s = GetScanner();
    s->WriteBufferDword(CTestDlg::kEepromRegister, s->ReadBufferDword(CTestDlg::kEepromRegister) | bits);
}

void ClearLines(DWORD bits)
{
    CScannerZelto* s = GetScanner();
    s->WriteBufferDword(CTestDlg::kEepromRegister, s->ReadBufferDword(CTestDlg::kEepromRegister) & ~bits);
}

// The data bit changes only while the clock is low, and the clock then rises with the data bit
// already stable.
void SendBit(BOOL one)
{
    ClearLines(kEepromClock);
    ::Sleep(kEepromHalfClockMs);
    if (one)
        SetLines(kEepromDataIn);
    else
        ClearLines(kEepromDataIn);
    SetLines(kEepromClock);
    ::Sleep(kEepromHalfClockMs);
}

BOOL ReceiveBit()
{
    ClearLines(kEepromClock);
    ::Sleep(kEepromHalfClockMs);
    SetLines(kEepromClock);
    ::Sleep(kEepromHalfClockMs);
    // The output bit is read after the rising edge and its wait.
    return (GetScanner()->ReadBufferDword(CTestDlg::kEepromRegister) & kEepromDataOut) != 0;
}

void SendByte(BYTE value)
{
    // Sends the most significant bit first.
    for (int bit = 7; bit >= 0; --bit)
        SendBit((value >> bit) & 1);
}

WORD ReceiveWord()
{
    WORD word = 0;
    // Shifting left on each bit leaves the first received bit in bit 15.
    for (int bit = 0; bit < 16; ++bit)
        word = WORD(word << 1 | (ReceiveBit() ? 1 : 0));
    return word;
}

WORD ReadEepromWord(int offset)
{
    // Select stays raised through the command byte, the address byte and all 16 data bits, then
    // drops to end the transfer.
    SetLines(kEepromSelect);
    ::Sleep(kEepromHalfClockMs);
    SendByte(0x06);
    // The offset as a signed byte, halved: the word address sits in the low 7 bits.
    SendByte(BYTE(static_cast<signed char>(offset) / 2));
    const WORD word = ReceiveWord();
    ClearLines(kEepromSelect);
    ::Sleep(kEepromHalfClockMs);
    return word;
}

// The file is written whole or reported; a file that cannot be opened is skipped.
void WriteWholeFile(CWnd* owner, const CString& path, const void* data, UINT size)
{
    CFile file;
    // Without modeNoTruncate, modeCreate empties an existing file before writing.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite))
        return;
    try
    {
        file.Write(data, size);
        file.Close();
    }
    catch (CFileException* e)
    {
        // MFC exceptions are freed with Delete, not with delete.
        e->Delete();
        owner->MessageBox(LocGetString("The file could not be written."), "", MB_OK | MB_TOPMOST);
    }
}
} // namespace

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_BN_CLICKED(IDC_TEST_CLOSE, &CTestDlg::OnBnClickedClose)
ON_BN_CLICKED(IDC_TEST_RESELECT_TEST, &CTestDlg::OnBnClickedReselectTest)
ON_BN_CLICKED(IDC_TEST_RESELECT_4SEC, &CTestDlg::OnBnClickedReselect4Sec)
ON_BN_CLICKED(IDC_TEST_BOOT_4SEC, &CTestDlg::OnBnClickedBoot4Sec)
ON_BN_CLICKED(IDC_TEST_RESELECT_WAIT, &CTestDlg::OnBnClickedReselectWait)
ON_BN_CLICKED(IDC_TEST_BOOT_WAIT, &CTestDlg::OnBnClickedBootWait)
ON_BN_CLICKED(IDC_TEST_UNLOAD, &CTestDlg::OnBnClickedUnload)
ON_BN_CLICKED(IDC_TEST_RESET_PROBE, &CTestDlg::OnBnClickedResetProbe)
ON_BN_CLICKED(IDC_TEST_TUR, &CTestDlg::OnBnClickedTestUnitReady)
ON_BN_CLICKED(IDC_TEST_INQUIRY, &CTestDlg::OnBnClickedInquiry)
ON_BN_CLICKED(IDC_TEST_READ_BUFFER, &CTestDlg::OnBnClickedReadBuffer)
ON_BN_CLICKED(IDC_TEST_DESCRIPTOR, &CTestDlg::OnBnClickedTempDescriptorId)
ON_BN_CLICKED(IDC_TEST_BLINK, &CTestDlg::OnBnClickedBlinkPowerLed)
ON_BN_CLICKED(IDC_TEST_REGIST_DATA, &CTestDlg::OnBnClickedRegistData)
ON_BN_CLICKED(IDC_TEST_DFD_WAVE, &CTestDlg::OnBnClickedDfdWave)
ON_BN_CLICKED(IDC_TEST_SERIAL_GET, &CTestDlg::OnBnClickedSerialGet)
ON_BN_CLICKED(IDC_TEST_SERIAL_SET, &CTestDlg::OnBnClickedSerialSet)
ON_BN_CLICKED(IDC_TEST_SCALE_SET, &CTestDlg::OnBnClickedScaleSet)
ON_BN_CLICKED(IDC_TEST_SCALE_ADJUST, &CTestDlg::OnBnClickedScaleAdjust)
ON_BN_CLICKED(IDC_TEST_READ_EEPROM, &CTestDlg::OnBnClickedReadEeprom)
ON_BN_CLICKED(IDC_TEST_SAVE_EEPROM, &CTestDlg::OnBnClickedSaveEeprom)
ON_BN_CLICKED(IDC_TEST_ERASE_EEPROM, &CTestDlg::OnBnClickedEraseEeprom)
END_MESSAGE_MAP()

CTestDlg::CTestDlg() = default;

CTestDlg::~CTestDlg() = default;

void CTestDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEST_READ_COUNT_SPIN, m_CountSpin);
    DDX_Control(pDX, IDC_TEST_READ_SIZE_SPIN, m_SizeSpin);
    DDX_Control(pDX, IDC_TEST_READ_COUNT, m_CountEdit);
    DDX_Control(pDX, IDC_TEST_READ_SIZE, m_SizeEdit);
    DDX_Control(pDX, IDC_TEST_SERIAL, m_SerialEdit);
}

BOOL CTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    // These ranges match the clamps in OnBnClickedReadBuffer.
    m_SizeSpin.SetRange32(0, int(kMaxReadSize));
    m_CountSpin.SetRange32(0, int(kMaxReadCount));
    ReadSerialNumber();
    // Only these model groups read the factory scale at start; a failure is shown, but the dialog
    // still opens.
    if (CScanner::IsModelH365Group() || CScanner::IsModelH390Group() || CScanner::IsModelH480())
    {
        try
        {
            ShowFactoryScale(TRUE);
        }
        catch (CCmdError* e)
        {
            ShowError(e);
        }
    }
    return TRUE;
}

void CTestDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }

void CTestDlg::ShowFactoryScale(BOOL withHex)
{
    WORD value = 0xFFFF;
    GetScanner()->GetFactoryScale(&value);
    SetDlgItemInt(IDC_TEST_SCALE, value, TRUE);
    // The hex field is filled only at start; after a set or an adjust only the decimal field is
    // refreshed.
    if (withHex)
    {
        CString hex;
        hex.Format("%04x", value);
        SetDlgItemText(IDC_TEST_SCALE_HEX, hex);
    }
}

void CTestDlg::OnBnClickedClose() { OnOK(); }

// ---- Restarts and reopens ----

void CTestDlg::OnBnClickedReselectTest()
{
    CWaitDialog wait;
    wait.SetText(LocGetString("Wait..."), FALSE);
    wait.Run(&CTestDlg::ReselectTestJob, this);
}

int CTestDlg::ReselectTestJob(LPVOID pArg)
{
    static_cast<CTestDlg*>(pArg)->ReselectTest();
    return 0;
}

void CTestDlg::ReselectTest()
{
    const int kTries = 10;
    try
    {
        CScannerZelto* scanner = GetScanner();
        scanner->Reselect();
        scanner->CloseDevice();
        ::Sleep(6000);
        // After the reselect and close it waits 6 s, then tries Open up to ten times, one second
        // apart, counting down from 9 to 0. A false result moves on to the next try, and a true
        // result ends the job.
        for (int left = kTries - 1; left >= 0; --left)
        {
            SetDlgItemInt(IDC_TEST_COUNTDOWN, UINT(left), TRUE);
            try
            {
                if (scanner->Open(0))
                    return;
            }
            catch (CCmdError* e)
            {
                // Only the last try's error reaches ShowError through the outer catch; earlier
                // errors are freed.
                if (left == 0)
                    throw;
                delete e;
            }
            if (left > 0)
                ::Sleep(1000);
        }
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// boot chooses EnterBootMode and a reopen argument of 3; otherwise Reselect and 0 are used. With a
// prompt, the user's click on a message box replaces the fixed 4 s wait before reopening.
void CTestDlg::RestartAndReopen(BOOL boot, LPCSTR prompt)
{
    try
    {
        CScannerZelto* scanner = GetScanner();
        if (boot)
            scanner->EnterBootMode();
        else
            scanner->Reselect();
        scanner->CloseDevice();
        if (prompt)
            AfxMessageBox(LocGetString(prompt), MB_OK);
        else
            ::Sleep(4000);
        scanner->ReopenAfterRestart(boot ? 3 : 0);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CTestDlg::OnBnClickedReselect4Sec() { RestartAndReopen(FALSE, NULL); }

void CTestDlg::OnBnClickedBoot4Sec() { RestartAndReopen(TRUE, NULL); }

void CTestDlg::OnBnClickedReselectWait() { RestartAndReopen(FALSE, "reset"); }

void CTestDlg::OnBnClickedBootWait() { RestartAndReopen(TRUE, "boot"); }

void CTestDlg::OnBnClickedUnload()
{
    try
    {
        GetScanner()->CloseDevice();
        // The device stays closed until this box is dismissed, and is then reopened.
        AfxMessageBox(LocGetString("Unloaded"), MB_OK);
        GetScanner()->Open(0);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CTestDlg::OnBnClickedResetProbe()
{
    // Open is tried after the wait dialog closes, whatever that dialog returned.
    CWaitDeviceArrival arrival;
    arrival.m_nMode = 2;
    LocDoModal(arrival, IDD_WAIT_DEVICE_ARRIVAL);
    try
    {
        GetScanner()->Open(0);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// ---- Single commands ----

void CTestDlg::OnBnClickedTestUnitReady()
{
    SetDlgItemText(IDC_TEST_TUR_RESULT, "");
    try
    {
        GetScanner()->TestUnitReady();
        SetDlgItemText(IDC_TEST_TUR_RESULT, "OK");
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CTestDlg::OnBnClickedInquiry()
{
    SetDlgItemText(IDC_TEST_INQUIRY_RESULT, "");
    try
    {
        CByteArray data;
        // Asks for 36 bytes. Bytes 8 to 35, 28 characters, are shown, and the zeroed extra byte
        // ends the string.
        GetScanner()->Inquiry(data, 36);
        if (data.GetSize() >= 36)
        {
            char text[29] = {};
            std::memcpy(text, data.GetData() + 8, 28);
            SetDlgItemText(IDC_TEST_INQUIRY_RESULT, text);
        }
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CTestDlg::OnBnClickedReadBuffer()
{
    // The spin ranges bound what a typed number may ask of memory and of the unit.
    UINT count = GetDlgItemInt(IDC_TEST_READ_COUNT, NULL, FALSE);
    UINT size = GetDlgItemInt(IDC_TEST_READ_SIZE, NULL, FALSE);
    if (count > kMaxReadCount)
        count = kMaxReadCount;
    if (size > kMaxReadSize)
        size = kMaxReadSize;
    try
    {
        // One buffer is allocated and reused for every read, so the timing covers only the
        // commands.
        CMsgBuffer buffer(static_cast<int>(size));
        LARGE_INTEGER frequency{}, before{}, after{};
        // Without a usable counter nothing is timed or shown.
        if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
            return;
        ::QueryPerformanceCounter(&before);
        for (UINT i = 0; i < count; ++i)
            GetScanner()->ReadBuffer(kReadBufferAddress, buffer);
        ::QueryPerformanceCounter(&after);
        // Multiplying before dividing keeps precision: 3,000,000 ticks at 10,000,000 per second
        // gives 300 ms.
        const LONGLONG ms = (after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart;
        CString text, caption;
        // A result outside int range shows a fixed text instead of a wrapped number.
        if (ms < 0 || ms > 0x7FFFFFFF)
            text = LocGetString("Cannot display");
        else
            text.Format(LocGetFormat("%d [msec]"), int(ms));
        caption.Format("ReadBuffer %d[Bytes] x %d", int(size), int(count));
        MessageBox(text, caption, MB_OK);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// ---- Small jobs ----

void CTestDlg::OnBnClickedTempDescriptorId()
{
    CTempDescriptorIDDlg dlg;
    LocDoModal(dlg, IDD_TEMP_DESCRIPTOR_ID);
}

void CTestDlg::OnBnClickedBlinkPowerLed()
{
    try
    {
        // Sends the opposite of the stored state. The flag flips even when the command fails, and
        // the error is dropped without a message.
        GetScanner()->BlinkPowerLed(!g_byBlinkState);
    }
    catch (CCmdError* e)
    {
        delete e;
    }
    g_byBlinkState = !g_byBlinkState;
}

void CTestDlg::OnBnClickedRegistData()
{
    try
    {
        CRegistDataDlg dlg;
        LocDoModal(dlg, IDD_REGIST_DATA);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CTestDlg::OnBnClickedDfdWave()
{
    try
    {
        // In boot mode the button does nothing and shows no message.
        if (GetScanner()->IsBootMode())
            return;
        BYTE block[1024] = {};
        // The block is zeroed first, and all 1024 bytes are saved whatever the reply fills.
        GetScanner()->ReadVendorData(0x80, 0xFF, block, sizeof(block));
        CFileDialog picker(FALSE, "dat", NULL, OFN_HIDEREADONLY,
                           LocGetString("Dat File(*.dat)|*.dat|All Files(*.*)|*.*||"), this);
        if (picker.DoModal() != IDOK)
            return;
        // A shorter block over an older file must not leave that file's tail behind it.
        WriteWholeFile(this, picker.GetPathName(), block, sizeof(block));
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// ---- Serial number ----

void CTestDlg::ReadSerialNumber()
{
    try
    {
        CServiceData page;
        GetScanner()->ReadServiceData(page);
        // The extra zero byte ends the text when the field is full, and a short page leaves the
        // text empty.
        char text[kSerialLength + 1] = {};
        if (page.GetSize() >= kSerialOffset + kSerialLength)
            std::memcpy(text, page.GetData() + kSerialOffset, kSerialLength);
        m_SerialEdit.SetWindowText(text);
    }
    catch (CCmdError* e)
    {
        // A failed read leaves the field unchanged and shows no error.
        delete e;
    }
}

void CTestDlg::OnBnClickedSerialGet() { ReadSerialNumber(); }

void CTestDlg::OnBnClickedSerialSet()
{
    try
    {
        CServiceData page;
        GetScanner()->ReadServiceData(page);
        CString text;
        m_SerialEdit.GetWindowText(text);
        char field[kSerialLength] = {};
        // strncpy pads with zeros, and the forced last zero keeps at most 15 characters with a
        // terminator inside the field.
        std::strncpy(field, text, kSerialLength);
        field[kSerialLength - 1] = 0;
        // Reading the page first means the write-back changes only the serial bytes; a short page
        // is never written.
        if (page.GetSize() < kSerialOffset + kSerialLength)
            return;
        std::memcpy(page.GetData() + kSerialOffset, field, kSerialLength);
        GetScanner()->WriteServiceData(page);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// ---- Scale rate ----

void CTestDlg::OnBnClickedScaleSet()
{
    // Checked before it is cut to 16 bits, so a wrapped number cannot slip into the range.
    const int entered = int(GetDlgItemInt(IDC_TEST_SCALE, NULL, TRUE));
    try
    {
        // Example: 32768 is written, while 40000 only shows the message.
        if (entered >= kScaleMin && entered <= kScaleMax)
            GetScanner()->SetFactoryScale(WORD(entered));
        else
        {
            CString text;
            text.Format(LocGetFormat("Didn't set %d. You Can Set from %d to %d."), entered, kScaleMin, kScaleMax);
            AfxMessageBox(text, MB_OK);
        }
        // Rereads from the scanner either way, so the field shows the stored value, not a refused
        // entry.
        ShowFactoryScale(FALSE);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CTestDlg::OnBnClickedScaleAdjust()
{
    try
    {
        // The scanner works out the new scale itself; the field is then reread.
        GetScanner()->ScaleRateAdjustment();
        ShowFactoryScale(FALSE);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

// ---- EEPROM ----

void CTestDlg::ReadEeprom(BYTE* buffer, int start, int count)
{
    // Empty, negative or out-of-range requests return at once and leave the buffer untouched.
    if (count == 0 || start < 0 || count < 0 || start + count > kEepromSize)
        return;
    BYTE* out = buffer;
    // Each word holds two bytes, the high one at the even offset. For start 3 and count 4, offset
    // 3 takes a low byte, offset 4 both bytes, and offset 6 only the high byte, which gives 4
    // bytes.
    for (int offset = start; offset < start + count;)
    {
        const WORD word = ReadEepromWord(offset);
        if (offset % 2 == 0)
        {
            *out++ = BYTE(word >> 8);
            // A range that ends on a high byte takes no byte past its end.
            if (offset + 1 < start + count)
                *out++ = BYTE(word);
            offset += 2;
        }
        else
        {
            *out++ = BYTE(word);
            offset += 1;
        }
    }
}

int CTestDlg::ReadEepromJob(LPVOID pArg)
{
    CTestDlg* self = static_cast<CTestDlg*>(pArg);
    try
    {
        // Reads the whole image into m_Eeprom, which ReadEepromImage has sized beforehand.
        ReadEeprom(self->m_Eeprom.GetData(), 0, kEepromSize);
    }
    catch (CCmdError* e)
    {
        self->ShowError(e);
        // A nonzero result tells ReadEepromImage that the image is incomplete.
        return -1;
    }
    return 0;
}

BOOL CTestDlg::ReadEepromImage()
{
    // The array is sized before the job runs, because the job writes through GetData with a fixed
    // count.
    m_Eeprom.SetSize(kEepromSize);
    CWaitDialog wait;
    return wait.Run(&CTestDlg::ReadEepromJob, this) == 0;
}

void CTestDlg::OnBnClickedReadEeprom() { ReadEepromImage(); }

void CTestDlg::OnBnClickedSaveEeprom()
{
    // The file is chosen before the slow read, so cancelling costs no EEPROM transfer.
    CFileDialog picker(FALSE, "*.dat", NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "*.dat|*.dat||", this);
    if (picker.DoModal() != IDOK)
        return;
    // A partial image is never saved as if it were the whole EEPROM.
    if (!ReadEepromImage())
        return;
    WriteWholeFile(this, picker.GetPathName(), m_Eeprom.GetData(), UINT(m_Eeprom.GetSize()));
}

void CTestDlg::OnBnClickedEraseEeprom()
{
    try
    {
        // Writes 0xFF to kEepromSize bytes from kEraseAddress, one command per byte. An error
        // stops the loop, and the bytes already written stay written.
        for (DWORD i = 0; i < DWORD(kEepromSize); ++i)
            GetScanner()->WriteBufferByte(kEraseAddress + i, 0xFF);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}
