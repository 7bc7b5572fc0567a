// A growable byte array with big-endian field access; also a type-5 message, so raw scan
// data can travel through a CMessageQueue.
#pragma once

#include "CArrayT.h"
#include "CMessage.h"
#include "WinTypes.h"

class CMsgBuffer : public CByteArray, public CMessage
{
public:
    CMsgBuffer() = default;
    explicit CMsgBuffer(int size);
    CMsgBuffer(const CMsgBuffer&) = default;
    CMsgBuffer& operator=(const CMsgBuffer&) = default;
    ~CMsgBuffer() override;

    int GetType() const override { return MSGTYPE_DATA; }

    void Fill(BYTE value);
    void SetData(const void* data, int size);

    DWORD GetSum() const;
    // Rounded mean byte value; 0 when empty.
    int GetAverage() const;
    // Rows of out.GetSize() bytes; a partial last row is ignored. out stays as it was when it is
    // empty or the buffer holds less than one row.
    void GetColumnAverages(CByteArray& out) const;
    void SwapWordBytes();
    // A file that cannot be created is skipped silently.
    void SaveToFile(LPCTSTR path) const;

    // Offsets outside the array read as 0 and writes there are dropped: a page that came back
    // short must not let a field access run past it.
    BYTE GetByte(int offset) const;
    WORD GetWord(int offset) const;
    DWORD GetTriByte(int offset) const;
    DWORD GetDWord(int offset) const;
    void SetByte(int offset, BYTE value);
    void SetWord(int offset, WORD value);
    void SetTriByte(int offset, DWORD value);
    void SetDWord(int offset, DWORD value);

    bool operator==(const CMsgBuffer& other) const;
    bool operator!=(const CMsgBuffer& other) const { return !(*this == other); }

private:
    DWORD GetBigEndian(int offset, int width) const;
    void SetBigEndian(int offset, int width, DWORD value);
};
