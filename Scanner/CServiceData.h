// The scanner's 128-byte service data page: counters, image sensor types, serial number.
#pragma once

#include "CPageData.h"
#include "CString.h"

class CServiceData : public CPageData
{
public:
    CServiceData();
    ~CServiceData() override;

    DWORD GetTotalCount() const { return GetDWord(4); }
    void SetTotalCount(DWORD value) { SetDWord(4, value); }
    void SetCounter8(DWORD value) { SetDWord(8, value); }
    DWORD GetRollerCount() const { return GetDWord(28); }
    void SetRollerCount(DWORD value) { SetDWord(28, value); }
    BYTE GetRollerCountTopByte() const { return GetByte(28); }
    void SetRollerCountTopByte(BYTE value) { SetByte(28, value); }
    DWORD GetJam1Count() const { return GetDWord(32); }
    void SetJam1Count(DWORD value) { SetDWord(32, value); }
    DWORD GetJam2Count() const { return GetDWord(36); }
    void SetJam2Count(DWORD value) { SetDWord(36, value); }
    DWORD GetJam3Count() const { return GetDWord(40); }
    void SetJam3Count(DWORD value) { SetDWord(40, value); }
    BYTE GetFrontSensorType() const { return GetByte(60); }
    void SetFrontSensorType(BYTE value) { SetByte(60, value); }
    BYTE GetBackSensorType() const { return GetByte(62); }
    void SetBackSensorType(BYTE value) { SetByte(62, value); }
    void SetCounter64(DWORD value) { SetDWord(64, value); }
    DWORD GetReplacement1Count() const { return GetDWord(68); }
    void SetReplacement1Count(DWORD value) { SetDWord(68, value); }
    void SetCounter72(DWORD value) { SetDWord(72, value); }
    DWORD GetReplacement2Count() const { return GetDWord(76); }
    void SetReplacement2Count(DWORD value) { SetDWord(76, value); }
    void SetCounter80(DWORD value) { SetDWord(80, value); }
    DWORD GetReplacement3Count() const { return GetDWord(84); }
    void SetReplacement3Count(DWORD value) { SetDWord(84, value); }
    void SetCounter88(DWORD value) { SetDWord(88, value); }

    // The 16 serial bytes at 108; the text stops at the first zero byte.
    void GetSerialBytes(CByteArray& out) const;
    // At most 16 bytes; the rest of the field is zeroed so no old serial byte stays behind.
    void SetSerialBytes(const CByteArray& bytes);
    CString GetSerialText() const;

    static const int kSerialOffset = 108;
    static const int kSerialLength = 16;
};
