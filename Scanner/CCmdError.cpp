/*
 * Builds and reads the layer's error object. Its bytes hold an 80-byte request block image with
 * sense from offset 64, a 4-byte code, or nothing but a message. Only a size of exactly 80 marks
 * the image case, and every sense getter checks it first, so code and message errors read as zero
 * sense. GetErrorMessage turns the status, sense key and ASC/ASCQ into localised text through a
 * small table, then appends any detail text.
 */
#include "CCmdError.h"

#include <cstring>

#include "LocText.h"

CCmdError::CCmdError() = default;

// A NULL block leaves the bytes empty, so the error is neither an image nor a code.
CCmdError::CCmdError(const BYTE* srb)
{
    if (srb)
        SetData(srb, SRB_IMAGE_SIZE);
}

// Four bytes can never equal SRB_IMAGE_SIZE, so a code error never reads as SCSI.
CCmdError::CCmdError(DWORD code)
{
    SetData(&code, sizeof(code));
}

CCmdError::CCmdError(LPCSTR text) : m_message(text) {}

// Status 4 is one of the two statuses GetErrorMessage decodes. Sense beyond 16 bytes is cut off;
// NULL or a length of 0 or less leaves the sense zero.
CCmdError::CCmdError(const BYTE* sense, int length)
{
    SetSize(SRB_IMAGE_SIZE);
    Fill(0);
    SetByte(SRB_STATUS_OFFSET, 4);
    if (length > SENSE_AREA_SIZE)
        length = SENSE_AREA_SIZE;
    if (sense && length > 0)
        std::memcpy(GetData() + SENSE_OFFSET, sense, size_t(length));
}

CCmdError::~CCmdError() = default;

BOOL CCmdError::IsScsiError() const
{
    return GetSize() == SRB_IMAGE_SIZE;
}

// With an image, out must have room for 16 bytes.
const BYTE* CCmdError::GetSense(BYTE* out) const
{
    if (!IsScsiError())
    {
        if (out)
            std::memset(out, 0, FIXED_SENSE_SIZE);
        return NULL;
    }
    const BYTE* sense = GetData() + SENSE_OFFSET;
    if (out)
        std::memcpy(out, sense, SENSE_AREA_SIZE);
    return sense;
}

// The index counts from the sense start at 64; callers here pass 2, 12 and 13.
BYTE CCmdError::SenseByte(int index) const
{
    return IsScsiError() ? GetByte(SENSE_OFFSET + index) : 0;
}

BYTE CCmdError::GetSenseKey() const
{
    return SenseByte(2) & 0x0F;
}
BYTE CCmdError::GetASC() const
{
    return SenseByte(12);
}
BYTE CCmdError::GetASCQ() const
{
    return SenseByte(13);
}
WORD CCmdError::GetASCAndASCQ() const
{
    // Example: ASC 0x3A with ASCQ 0x00 gives 0x3A00, the form the message table uses.
    return WORD(GetASC() << 8 | GetASCQ());
}

BOOL CCmdError::IsSense(BYTE key, BYTE asc, BYTE ascq) const
{
    return IsScsiError() && GetSenseKey() == key && GetASC() == asc && GetASCQ() == ascq;
}

BOOL CCmdError::IsSense(BYTE key, WORD ascAscq) const
{
    return IsSense(key, HIBYTE(ascAscq), LOBYTE(ascAscq));
}

BOOL CCmdError::IsILI() const
{
    // Bit 0x20 of fixed sense byte 2 is the ILI flag.
    return IsScsiError() && (SenseByte(2) & 0x20) != 0;
}

DWORD CCmdError::GetInformation() const
{
    // Reads sense bytes 3 to 6, the information field.
    return IsScsiError() ? GetDWord(SENSE_OFFSET + 3) : 0;
}

void CCmdError::Clear()
{
    // Emptying the bytes turns an image error into a non-SCSI one.
    RemoveAll();
    m_message.Empty();
}

void CCmdError::SetDetailText(LPCSTR text)
{
    m_detail = text;
}

namespace
{
struct SenseText
{
    BYTE key;
    WORD ascAscq;
    LPCSTR text;
};

// An entry matches only on both key and the combined ASC/ASCQ; 0x3A00 is listed under key 3 and
// under key 5.
const SenseText kSenseTexts[] = {
    {3, 0x8000, "Paper jammed in scanner; clear paper and continue."},
    {3, 0x8001, "Scanner cover is open."},
    {3, 0x8002, "Paper jammed in scanner; clear paper and continue."},
    {3, 0x3A00, "No page was found in the feeder."},
    {3, 0x6000, "Lamp was over."},
    {5, 0x1A00, "Paramater list length error."},
    {5, 0x2000, "Invalid operation code"},
    {5, 0x2400, "Invalid cdb"},
    {5, 0x2600, "Invalid field in parameter list."},
    {5, 0x2C00, "Command sequence error."},
    {5, 0x2C01, "Too many Windows specified."},
    {5, 0x3A00, "No page was found in the feeder."},
};

const char kUnknown[] = "Unknown error.";
} // namespace

CString& CCmdError::GetErrorMessage(CString& out) const
{
    if (!IsScsiError())
    {
        // Code and message errors show their stored text, or the localised unknown text when none
        // was given.
        out = m_message.IsEmpty() ? LocGetString(kUnknown) : m_message;
    }
    else
    {
        const BYTE status = GetByte(SRB_STATUS_OFFSET);
        const BYTE key = GetSenseKey();
        // Only statuses 1 and 4 are decoded; any other status gives the bare unknown text without
        // numbers.
        if (status != 1 && status != 4)
            out = LocGetString(kUnknown);
        else
        {
            out.Empty();
            const WORD code = GetASCAndASCQ();
            // Key 4 gives one text whatever its ASC and ASCQ.
            if (key == 4)
                out = LocGetString("Scanner hardware problem.");
            else if (key == 3 || key == 5)
            {
                for (const SenseText& t : kSenseTexts)
                    if (t.key == key && t.ascAscq == code)
                    {
                        out = LocGetString(t.text);
                        break;
                    }
            }
            else
                out = LocGetString(kUnknown);
            // Catches a key 3 or 5 pair that is not in the table. Example: key 5, ASC 0x24, ASCQ
            // 0x01 gives "Unknown error. 5-36-1".
            if (out.IsEmpty())
                out.Format("Unknown error. %d-%d-%d", int(key), int(GetASC()), int(GetASCQ()));
        }
    }
    // The detail text is appended in every branch, after " - ".
    if (!m_detail.IsEmpty())
    {
        out += " - ";
        out += m_detail;
    }
    return out;
}
