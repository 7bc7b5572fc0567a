// The one error object of the device layer, thrown by pointer; the catcher owns it.
// Its bytes hold an 80-byte ASPI request block image (sense at 64), a 4-byte error code, or
// nothing; it is also a type-4 message so a worker can hand it to its consumer.
#pragma once

#include "CMsgBuffer.h"
#include "CString.h"

class CCmdError : public CMsgBuffer
{
public:
    enum
    {
        SRB_IMAGE_SIZE = 80,
        SRB_STATUS_OFFSET = 1,
        SENSE_OFFSET = 64,
        SENSE_AREA_SIZE = 16,
        FIXED_SENSE_SIZE = 14
    };

    CCmdError();
    // The completed request block: SRB_IMAGE_SIZE bytes.
    explicit CCmdError(const BYTE* srb);
    explicit CCmdError(DWORD code);
    explicit CCmdError(LPCSTR text);
    // Fixed-format sense bytes, as if a request block had completed with error.
    CCmdError(const BYTE* sense, int length);
    ~CCmdError() override;

    int GetType() const override { return MSGTYPE_ERROR; }

    BOOL IsScsiError() const;
    // Copies the 16 sense bytes to out (when given) and returns them; without an image out's
    // first 14 bytes are zeroed and the result is NULL.
    const BYTE* GetSense(BYTE* out = NULL) const;
    BYTE GetSenseKey() const;
    BYTE GetASC() const;
    BYTE GetASCQ() const;
    WORD GetASCAndASCQ() const;
    BOOL IsSense(BYTE key, BYTE asc, BYTE ascq) const;
    BOOL IsSense(BYTE key, WORD ascAscq) const;
    BOOL IsILI() const;
    DWORD GetInformation() const;

    // The detail text stays.
    void Clear();
    void SetDetailText(LPCSTR text);
    CString& GetErrorMessage(CString& out) const;

private:
    BYTE SenseByte(int index) const;

    CString m_message;
    CString m_detail;
};
