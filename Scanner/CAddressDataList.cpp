#include "CAddressDataList.h"

#include <memory>

#include "CFileException.h"
#include "CStdioFile.h"

namespace
{
bool IsDataRecordType(const CString& line)
{
    return line.GetLength() >= 2 && line[0] == 'S' && (line[1] == '1' || line[1] == '2' || line[1] == '3');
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
    try
    {
        CString line;
        while (file.ReadString(line))
        {
            auto record = std::make_unique<CAddressData>(FALSE);
            // A data record that cannot be used would leave a hole in the firmware.
            if (record->SetSRecord(line) == CAddressData::SREC_MALFORMED && IsDataRecordType(line))
                throw 0;
            total += record->GetRecordDataSize();
            AddTail(record.get());
            record.release();
        }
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
