#include "CAddressDataList.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFileException.h"
#include "CStdioFile.h"

namespace
{
const size_t kReadSize = 1 << 16;

bool IsDataRecordType(const char* line, int length)
{
    return length >= 2 && line[0] == 'S' && (line[1] == '1' || line[1] == '2' || line[1] == '3');
}

bool IsBlank(char c) { return c == '\r' || c == ' ' || c == '\t' || c == '\n'; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Nothing but blanks, or "S", the type digit and an even number of hex digits (at least the
// count byte); trailing blanks are not part of the line, as for the parser.
bool IsBlankOrSRecord(const char* line, size_t length)
{
    while (length > 0 && IsBlank(line[length - 1]))
        --length;
    if (length == 0)
        return true;
    if (length < 4 || line[0] != 'S' || line[1] < '0' || line[1] > '9' || length % 2 != 0)
        return false;
    return std::all_of(line + 2, line + length, IsHexDigit);
}
} // namespace

CAddressDataList::~CAddressDataList() { DeleteAll(); }

void CAddressDataList::DeleteAll()
{
    while (!IsEmpty())
        delete static_cast<CAddressData*>(RemoveHead());
}

void CAddressDataList::RemoveAndDelete(POSITION position)
{
    CAddressData* item = GetAt(position);
    RemoveAt(position);
    delete item;
}

int CAddressDataList::LoadFile(LPCSTR path)
{
    m_nForeignLines = 0;
    CStdioFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeText, &openError))
        throw (unsigned long)DWORD(openError.m_lOsError);

    const INT_PTR before = GetCount();
    auto dropAdded = [&] {
        while (GetCount() > before)
            delete static_cast<CAddressData*>(RemoveTail());
    };
    int total = 0;
    auto addLine = [&](const char* line, size_t length) {
        auto record = std::make_unique<CAddressData>(FALSE);
        const int n = int(std::min<size_t>(length, size_t(INT_MAX)));
        // A data record that cannot be used would leave a hole in the firmware.
        if (record->SetSRecord(line, n) == CAddressData::SREC_MALFORMED && IsDataRecordType(line, n))
            throw 0;
        if (!IsBlankOrSRecord(line, length))
            ++m_nForeignLines;
        total += record->GetRecordDataSize();
        AddTail(record.get());
        record.release();
    };
    try
    {
        // Lines are cut from large reads, so a line costs no buffer of its own; only one that
        // spans two reads is gathered.
        std::vector<char> block(kReadSize);
        std::string pending;
        for (UINT got; (got = file.Read(block.data(), UINT(block.size()))) > 0;)
        {
            const char* p = block.data();
            const char* const end = p + got;
            while (p < end)
            {
                const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
                if (!eol)
                {
                    pending.append(p, end);
                    break;
                }
                if (pending.empty())
                    addLine(p, size_t(eol - p));
                else
                {
                    pending.append(p, eol);
                    addLine(pending.data(), pending.size());
                    pending.clear();
                }
                p = eol + 1;
            }
        }
        if (!pending.empty())
            addLine(pending.data(), pending.size());
    }
    catch (CFileException* e)
    {
        const DWORD code = DWORD(e->m_lOsError);
        e->Delete();
        dropAdded();
        throw (unsigned long)code;
    }
    catch (...)
    {
        dropAdded();
        throw;
    }
    return total;
}
