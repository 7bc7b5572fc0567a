/*
 * Parses S1, S2 and S3 text lines into an address, a checksum term and the raw data digits, and
 * turns those digits into bytes only when Decode runs, unless the record was made to decode at
 * once. SetSRecord reports errors as the integers 0 and 1, thrown internally and caught; Decode
 * throws 0 to its own caller. Set, the copy operations and the overlap helpers work on the decoded
 * bytes alone, so a record that was never decoded contributes its address but no data.
 */
#include "CAddressData.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{
// Value of each hexadecimal digit, -1 for every other character.
struct HexTable
{
    signed char v[256];
    constexpr HexTable() : v()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = -1;
        for (int i = 0; i < 10; ++i)
            v['0' + i] = static_cast<signed char>(i);
        for (int i = 0; i < 6; ++i)
        {
            v['A' + i] = static_cast<signed char>(10 + i);
            v['a' + i] = static_cast<signed char>(10 + i);
        }
    }
};
constexpr HexTable kHex;

// The BYTE cast keeps characters above 127 from indexing before the start of the table.
inline int Digit(char c) { return kHex.v[BYTE(c)]; }

// Two digits as a byte; a bad digit is a malformed record.
BYTE HexByte(const char* p)
{
    const int hi = Digit(p[0]), lo = Digit(p[1]);
    // A negative entry sets the sign bit of the OR, so one test catches a bad digit in either
    // place; the thrown 0 becomes SREC_MALFORMED in SetSRecord.
    if ((hi | lo) < 0)
        throw 0;
    return BYTE(hi << 4 | lo);
}

bool IsBlank(char c) { return c == '\r' || c == ' ' || c == '\t' || c == '\n'; }
} // namespace

CAddressData::CAddressData(BOOL decodeNow) : m_decoded(decodeNow) {}

CAddressData::CAddressData(DWORD address, const BYTE* bytes, int size) { Set(address, bytes, size); }

CAddressData::CAddressData(const CAddressData& other) : CMessage(other)
{
    Set(other.GetAddress(), other.GetData(), other.GetSize());
}

CAddressData& CAddressData::operator=(const CAddressData& other)
{
    if (this != &other)
        Set(other.GetAddress(), other.GetData(), other.GetSize());
    return *this;
}

CAddressData::~CAddressData() = default;

void CAddressData::Set(DWORD address, const BYTE* bytes, int size)
{
    if (size < 0)
        size = 0;
    m_address = address;
    m_bytes.SetSize(size);
    if (size > 0)
    {
        if (bytes)
            std::memcpy(m_bytes.GetData(), bytes, size_t(size));
        else
            std::memset(m_bytes.GetData(), 0xFF, size_t(size));
    }
    // Only caller-supplied bytes count as decoded; the 0xFF fill does not. Any earlier record text
    // is dropped, so Decode has nothing left to redo.
    m_decoded = bytes != NULL && size > 0;
    m_recordText.Empty();
    m_digitCount = 0;
}

void CAddressData::Clear()
{
    m_address = 0;
    m_checksumTerm = 0;
    m_digitCount = 0;
}

void CAddressData::Empty()
{
    Clear();
    m_bytes.SetSize(0);
    m_recordText.Empty();
}

BOOL CAddressData::IsSameData(const CAddressData& other) const
{
    const int n = std::min(GetSize(), other.GetSize());
    // Only the common prefix is compared: sizes 4 and 8 compare 4 bytes, and an empty record
    // matches anything.
    return n == 0 || std::memcmp(GetData(), other.GetData(), size_t(n)) == 0;
}

int CAddressData::SetSRecord(const CString& line) { return SetSRecord(line.GetString(), line.GetLength()); }

int CAddressData::SetSRecord(const char* line, int length)
{
    try
    {
        if (!line || length < 0)
            throw 0;
        while (length > 0 && IsBlank(line[length - 1]))
            --length;
        // This test comes before the type test, so any line shorter than six characters, data
        // record or not, yields SREC_MALFORMED.
        if (length < 6)
            throw 0;
        int addressDigits = 0;
        if (line[0] == 'S' && line[1] == '3')
            addressDigits = 8;
        else if (line[0] == 'S' && line[1] == '2')
            addressDigits = 6;
        else if (line[0] == 'S' && line[1] == '1')
            addressDigits = 4;
        else
            throw 1;
        // Type, count, address and checksum must all be there before any data.
        if (length < 4 + addressDigits + 2)
            throw 0;

        const BYTE count = HexByte(line + 2);
        DWORD address = 0;
        BYTE addressSum = 0;
        for (int i = 0; i < addressDigits; i += 2)
        {
            const BYTE b = HexByte(line + 4 + i);
            address = address << 8 | b;
            addressSum = BYTE(addressSum + b);
        }
        const BYTE checksum = HexByte(line + length - 2);
        // These are the digits left after S, the type, count, address and checksum: an S1 line of
        // 16 characters has 16 - 4 - 6 = 6, which is three data bytes. At address 0xFFFFFFF0,
        // sixteen bytes end exactly at the top of the address space and pass the check; seventeen
        // are rejected.
        const int digits = length - addressDigits - 6;
        // A run that would wrap past the top of the address space has no place in the scanner.
        if (ULONGLONG(address) + ULONGLONG(digits / 2) > 0x100000000ull)
            throw 0;

        m_address = address;
        // The S-record checksum is the ones' complement of the summed count, address and data
        // bytes. Removing count and address leaves the data sum, which is stored complemented so
        // Decode can compare its own complemented sum directly.
        m_checksumTerm = BYTE(~BYTE(BYTE(~checksum) - addressSum - count));
        m_digitCount = digits;
        // Exactly the digits: a NUL among them is a bad digit, not the end of the data.
        m_recordText = CString(std::string_view(line + 4 + addressDigits, size_t(digits)));
        m_bytes.SetSize(0);
        // A record built with decodeNow, or one decoded before, decodes each new line at once.
        // Clearing the flag first keeps Decode from returning early, and its thrown 0 lands in the
        // catch below.
        if (m_decoded)
        {
            m_decoded = FALSE;
            Decode();
        }
        return SREC_OK;
    }
    catch (int error)
    {
        // A failed line leaves no address, bytes or record text behind.
        Empty();
        return error;
    }
}

void CAddressData::Decode()
{
    // A record that is already decoded, or has nothing to decode, returns at once, so repeated
    // calls cost nothing.
    if (m_decoded || m_recordText.IsEmpty())
        return;
    const int digits = m_recordText.GetLength();
    if (digits % 2 != 0)
        throw 0;
    const char* p = m_recordText.GetString();
    m_bytes.SetSize(digits / 2);
    BYTE* out = m_bytes.GetData();
    int bad = 0;
    BYTE sum = 0;
    for (int i = 0; i < digits / 2; ++i, p += 2)
    {
        const int hi = Digit(p[0]), lo = Digit(p[1]);
        // Bad digits are collected through the sign bit and checked once after the loop, together
        // with the checksum.
        bad |= hi | lo;
        out[i] = BYTE(hi << 4 | lo);
        sum = BYTE(sum + out[i]);
    }
    if (bad < 0 || BYTE(~sum) != m_checksumTerm)
    {
        // Nothing half-decoded may pass for the record's data.
        m_bytes.SetSize(0);
        throw 0;
    }
    m_decoded = TRUE;
}

DWORD GetOverlapSize(const CAddressData& a, const CAddressData& b)
{
    // The ends are computed in 64 bits, so a run reaching the top of the address space does not
    // wrap. A at 0x1000 with 0x100 bytes and b at 0x1080 with 0x100 bytes share 0x80.
    const ULONGLONG lo = std::max<ULONGLONG>(a.GetAddress(), b.GetAddress());
    const ULONGLONG hi = std::min<ULONGLONG>(ULONGLONG(a.GetAddress()) + ULONGLONG(a.GetSize()),
                                             ULONGLONG(b.GetAddress()) + ULONGLONG(b.GetSize()));
    return hi > lo ? DWORD(hi - lo) : 0;
}

void CopyOverlap(CAddressData& dst, const CAddressData& src)
{
    const DWORD n = GetOverlapSize(dst, src);
    if (n == 0)
        return;
    const DWORD lo = std::max(dst.GetAddress(), src.GetAddress());
    // Each pointer is offset from its own record's base address; the overlap size comes from both
    // records' byte counts, so neither range is exceeded.
    std::memcpy(dst.GetData() + (lo - dst.GetAddress()), src.GetData() + (lo - src.GetAddress()), n);
}
