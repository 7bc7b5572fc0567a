/*
 * Loads an adjustment data file into memory and walks the byte layout that CAdjustDataWriter
 * produces. The walk checks the header tag, each record's fixed page, its four length-prefixed
 * sample blocks and the chain of next offsets. ReadFile only fetches bytes; Parse then fills the
 * record list and creation time, or clears the records and notes where the layout broke.
 */
#include "CAdjustDataReader.h"

#include <cstring>
#include <memory>

#include "CAdjustDataWriter.h"
#include "CCmdError.h"
#include "CFile.h"
#include "LocText.h"

namespace
{
// Reads little-endian, matching the writer's PutDword.
DWORD GetDword(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Errors are thrown as heap CCmdError objects carrying localized text.
[[noreturn]] void Throw(LPCSTR english) { throw new CCmdError(LocGetString(english)); }
} // namespace

void CAdjustDataReader::ReadFile(LPCSTR path, CByteArray& out, DWORD maxSize)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &error))
    {
        char text[512] = "";
        error.GetErrorMessage(text, sizeof text);
        throw new CCmdError(text);
    }
    try
    {
        const ULONGLONG length = file.GetLength();
        if (length == 0)
            Throw("no memory");
        if (length > maxSize)
            Throw("adjust data file is too large");
        out.SetSize(INT_PTR(length));
        if (file.Read(out.GetData(), UINT(length)) != length)
            Throw("adjust data file is not be read");
        file.Close();
    }
    catch (CFileException* e)
    {
        // Takes ownership so the file exception is freed once the CCmdError replaces it.
        std::unique_ptr<CFileException> own(e);
        Throw("adjust data file is not be read");
    }
}

BOOL UnpackSamples12(const BYTE* data, size_t size, std::vector<WORD>& cells)
{
    // PackedSize12 only yields lengths whose remainder modulo 3 is 0 or 2.
    if (size % 3 == 1)
        return FALSE;
    // Each pair takes three bytes and an odd last cell takes two, so 8 bytes give 2*2 + 1 = 5
    // cells.
    cells.resize(size / 3 * 2 + (size % 3 ? 1 : 0));
    size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        // The first cell is byte 0 plus the low nibble of byte 1; the second is the high nibble of
        // byte 1 plus byte 2 shifted up four.
        cells[i / 3 * 2] = WORD(data[i] | (data[i + 1] & 0x0F) << 8);
        cells[i / 3 * 2 + 1] = WORD(data[i + 1] >> 4 | data[i + 2] << 4);
    }
    if (i < size)
        cells.back() = WORD(data[i] | data[i + 1] << 8);
    return TRUE;
}

BOOL CAdjustDataReader::Parse(const BYTE* data, size_t size)
{
    m_Records.clear();
    m_nTime = 0;
    m_nErrorOffset = 0;
    // The header needs at least its 12 bytes plus a 4-byte terminator, with the tag in its third
    // word.
    if (size < CAdjustDataWriter::HEADER_SIZE + 4 || GetDword(data + 8) != CAdjustDataWriter::FILE_TAG)
        return FALSE;
    m_nTime = ULONGLONG(GetDword(data)) | ULONGLONG(GetDword(data + 4)) << 32;
    size_t pos = CAdjustDataWriter::HEADER_SIZE;
    const auto fail = [this](size_t at) {
        m_nErrorOffset = at;
        m_Records.clear();
        return FALSE;
    };
    for (;;)
    {
        // pos never passes size, so this unsigned subtraction cannot wrap.
        if (size - pos < 4)
            return fail(pos);
        const DWORD descriptor = GetDword(data + pos);
        // A zero descriptor ends the file and must be its last four bytes; any trailing bytes are
        // reported just after it.
        if (descriptor == 0)
            return pos + 4 == size ? TRUE : fail(pos + 4);
        const size_t start = pos;
        if (size - pos < 8 + CAdjustDataWriter::PAGE_SIZE)
            return fail(pos);
        tagADJUSTRECORD record;
        record.dwDescriptor = descriptor;
        record.dwNext = GetDword(data + pos + 4);
        pos += 8;
        record.page.SetSize(CAdjustDataWriter::PAGE_SIZE);
        std::memcpy(record.page.GetData(), data + pos, CAdjustDataWriter::PAGE_SIZE);
        pos += CAdjustDataWriter::PAGE_SIZE;
        // This order matches the writer's A and B blocks, side 0 then side 1.
        std::vector<WORD>* blocks[4] = {&record.black[0], &record.white[0], &record.black[1], &record.white[1]};
        for (std::vector<WORD>* cells : blocks)
        {
            if (size - pos < 4)
                return fail(pos);
            const DWORD length = GetDword(data + pos);
            pos += 4;
            if (length > size - pos || !UnpackSamples12(data + pos, length, *cells))
                return fail(pos - 4);
            pos += length;
        }
        // The stored next offset must land exactly where parsing ended; a mismatch is reported at
        // that field, start + 4.
        if (record.dwNext != pos)
            return fail(start + 4);
        m_Records.push_back(std::move(record));
    }
}
