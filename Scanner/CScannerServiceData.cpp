/*
 * Reads and writes the scanner's service page and service user page, which hold counters, sensor
 * types, the serial number, sleep time, document length and user scale. Every setter reads the
 * whole page, changes its field and writes the page back, so the other fields keep the unit's
 * current values. Getters read the page and return one field. The service page goes through
 * ReadServiceData and WriteServiceData, while the user page uses the two fixed command blocks and
 * a 128-byte buffer. Nothing is cached between calls, so each call works on the page the unit
 * holds at that moment.
 */
#include "CScanner.h"
#include "CServiceData.h"
#include "CServiceUserData.h"

namespace
{
// These command blocks are passed unchanged to ReadArray and Write. The two differ only in their
// first byte.
const BYTE kReadServiceUserData[10] = {0x28, 0x00, 0x8C, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00};
const BYTE kWriteServiceUserData[10] = {0x2A, 0x00, 0x8C, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00};
const int kPageSize = 128;
// Every counter that a clear resets; the sensor types, the serial and the rest stay.
const int kClearedCounters[] = {4, 28, 32, 36, 40, 68, 72, 76, 80, 84, 88};
} // namespace

void CScanner::ReadServiceUserData(CByteArray& out)
{
    CCDB cdb(kReadServiceUserData, sizeof(kReadServiceUserData));
    CMsgBuffer page(kPageSize);
    ReadArray(cdb, page);
    out.Copy(page);
}

void CScanner::WriteServiceUserData(const CServiceUserData& page)
{
    CCDB cdb(kWriteServiceUserData, sizeof(kWriteServiceUserData));
    // Sends whatever bytes the caller's page holds, without reading first. The setters below read
    // the page before calling this.
    Write(cdb, page.GetData(), int(page.GetSize()));
}

DWORD CScanner::GetTotalCount()
{
    CServiceData page;
    ReadServiceData(page);
    return page.GetTotalCount();
}

void CScanner::SetTotalCount(DWORD value)
{
    CServiceData page;
    ReadServiceData(page);
    page.SetTotalCount(value);
    WriteServiceData(page);
}

void CScanner::ClearServiceCounters()
{
    CServiceData page;
    ReadServiceData(page);
    for (int offset : kClearedCounters)
        page.SetDWord(offset, 0);
    WriteServiceData(page);
}

BYTE CScanner::GetServiceDataByte28()
{
    CServiceData page;
    ReadServiceData(page);
    return page.GetRollerCountTopByte();
}

void CScanner::SetServiceDataByte28(BYTE value)
{
    CServiceData page;
    ReadServiceData(page);
    page.SetRollerCountTopByte(value);
    WriteServiceData(page);
}

void CScanner::SetServiceCounter8(DWORD value)
{
    CServiceData page;
    ReadServiceData(page);
    page.SetCounter8(value);
    WriteServiceData(page);
}

void CScanner::SetServiceCounter64(DWORD value)
{
    CServiceData page;
    ReadServiceData(page);
    page.SetCounter64(value);
    WriteServiceData(page);
}

void CScanner::GetImageSensorType(BYTE* front, BYTE* back)
{
    CServiceData page;
    ReadServiceData(page);
    // Either pointer may be NULL to skip that side. The page is read in any case.
    if (front)
        *front = page.GetFrontSensorType();
    if (back)
        *back = page.GetBackSensorType();
}

void CScanner::SetImageSensorType(BYTE front, BYTE back)
{
    CServiceData page;
    ReadServiceData(page);
    page.SetFrontSensorType(front);
    page.SetBackSensorType(back);
    WriteServiceData(page);
}

BYTE CScanner::GetFrontImageSensorType()
{
    CServiceData page;
    ReadServiceData(page);
    return page.GetFrontSensorType();
}

void CScanner::SetFrontImageSensorType(BYTE value)
{
    CServiceData page;
    ReadServiceData(page);
    page.SetFrontSensorType(value);
    WriteServiceData(page);
}

BYTE CScanner::GetBackImageSensorType()
{
    CServiceData page;
    ReadServiceData(page);
    return page.GetBackSensorType();
}

void CScanner::SetBackImageSensorType(BYTE value)
{
    CServiceData page;
    ReadServiceData(page);
    page.SetBackSensorType(value);
    WriteServiceData(page);
}

void CScanner::SetSerialNumber(const CMsgBuffer& text)
{
    CServiceData page;
    ReadServiceData(page);
    page.SetSerialBytes(text);
    WriteServiceData(page);
}

void CScanner::GetSerialNumber(CString& out)
{
    CServiceData page;
    ReadServiceData(page);
    out = page.GetSerialText();
}

void CScanner::ReadSerialNumberBytes(CByteArray& out)
{
    CServiceData page;
    ReadServiceData(page);
    page.GetSerialBytes(out);
}

DWORD CScanner::GetSleepTime()
{
    CServiceUserData page;
    ReadServiceUserData(page);
    return page.GetSleepTime();
}

void CScanner::SetSleepTime(DWORD value)
{
    CServiceUserData page;
    ReadServiceUserData(page);
    page.SetSleepTime(value);
    WriteServiceUserData(page);
}

// Comes from CServiceUserData alone; the scanner is not asked.
DWORD CScanner::GetDefaultSleepTime() { return CServiceUserData::GetDefaultSleepTime(); }

DWORD CScanner::GetMaxDocumentLength()
{
    CServiceUserData page;
    ReadServiceUserData(page);
    return page.GetMaxDocumentLength();
}

void CScanner::SetMaxDocumentLength(DWORD value)
{
    CServiceUserData page;
    ReadServiceUserData(page);
    page.SetMaxDocumentLength(value);
    WriteServiceUserData(page);
}

void CScanner::GetMaxDocumentLengthRange(int* value, int* min, int* max)
{
    CServiceUserData page;
    ReadServiceUserData(page);
    // The value comes from the unit, while min and max are the fixed CServiceUserData limits. Each
    // NULL pointer is skipped.
    if (value)
        *value = int(page.GetMaxDocumentLength());
    if (min)
        *min = int(CServiceUserData::GetMinDocumentLengthLimit());
    if (max)
        *max = int(CServiceUserData::GetMaxDocumentLengthLimit());
}

// The limits are fixed, but the read tells the caller whether the scanner answers at all.
DWORD CScanner::GetMaxDocumentLengthLimit()
{
    CServiceUserData page;
    ReadServiceUserData(page);
    return CServiceUserData::GetMaxDocumentLengthLimit();
}

DWORD CScanner::GetMinDocumentLengthLimit()
{
    // The read is done only for its effect, as with the maximum limit above.
    CServiceUserData page;
    ReadServiceUserData(page);
    return CServiceUserData::GetMinDocumentLengthLimit();
}

void CScanner::GetUserScale(WORD* out)
{
    CServiceUserData page;
    ReadServiceUserData(page);
    // out may be NULL; the read still happens.
    if (out)
        *out = page.GetUserScale();
}

void CScanner::SetUserScale(WORD value)
{
    CServiceUserData page;
    ReadServiceUserData(page);
    page.SetUserScale(value);
    WriteServiceUserData(page);
}
