// A run of bytes at a scanner address: one S-record line of a firmware file, or one flash block
// on its way through the loader's queues and the flash commands. An S-record is parsed when it
// is set, but its data digits are decoded only when the bytes are first needed.
#pragma once

#include "CMessage.h"
#include "CMsgBuffer.h"
#include "CString.h"
#include "WinTypes.h"

class CAddressData : public CMessage
{
public:
    // What SetSRecord made of a line.
    enum
    {
        SREC_OK = -1,
        SREC_MALFORMED = 0, // a data record that cannot be used
        SREC_NOT_DATA = 1   // a header, count or end record, or a line that is no S-record
    };

    explicit CAddressData(BOOL decodeNow = FALSE);
    CAddressData(DWORD address, const BYTE* bytes, int size);
    CAddressData(const CAddressData& other);
    CAddressData& operator=(const CAddressData& other);
    ~CAddressData() override;

    int GetType() const override { return MSGTYPE_ADDRESS; }

    // NULL bytes give size bytes of 0xFF (an erased flash block), not yet decoded.
    void Set(DWORD address, const BYTE* bytes, int size);
    void Clear();

    DWORD GetAddress() const { return m_address; }
    BYTE* GetData() { return m_bytes.GetData(); }
    const BYTE* GetData() const { return m_bytes.GetData(); }
    int GetSize() const { return int(m_bytes.GetSize()); }
    CMsgBuffer& GetBuffer() { return m_bytes; }
    int GetRecordDataSize() const { return m_digitCount / 2; }
    BOOL IsDecoded() const { return m_decoded; }
    DWORD GetOffset(DWORD address) const { return address - m_address; }
    DWORD AddressAt(DWORD offset) const { return m_address + offset; }
    BOOL IsSameData(const CAddressData& other) const;

    // Parses one line; trailing CR and blanks are not part of it. A failed line leaves an empty
    // record. The result is SREC_OK or the error value.
    int SetSRecord(const CString& line);
    int SetSRecord(const char* line, int length);
    // Throws the integer 0 on a bad digit, an odd digit count or a checksum that does not match.
    void Decode();

private:
    void Empty();

    DWORD m_address = 0;
    BYTE m_checksumTerm = 0;
    CMsgBuffer m_bytes;
    CString m_recordText;
    BOOL m_decoded = FALSE;
    int m_digitCount = 0;
};

// The length of the address range that a and b share; 0 when they do not meet.
DWORD GetOverlapSize(const CAddressData& a, const CAddressData& b);
// Copies the bytes of the shared range from src into dst at the matching offsets.
void CopyOverlap(CAddressData& dst, const CAddressData& src);
