// The records of a loaded firmware file, in file order; the list owns them.
#pragma once

#include "CAddressData.h"
#include "CListT.h"

class CAddressDataList : public CPtrList
{
public:
    CAddressDataList() : CPtrList(10) {}
    CAddressDataList(const CAddressDataList&) = delete;
    CAddressDataList& operator=(const CAddressDataList&) = delete;
    ~CAddressDataList() override;

    // Appends one record per line, decoded lazily, and answers the records' data byte count.
    // Header, count and end records and foreign lines stay in the list as empty records.
    // Throws the system error code (unsigned long) when the file cannot be opened or read, and
    // the integer 0 for a data record that cannot be used; a file that throws adds nothing.
    int LoadFile(LPCSTR path);
    // Lines of the last loaded file that hold more than blanks yet are no S-record of any type
    // (a text file, a record behind a blank, lines joined by bare CRs).
    int GetForeignLineCount() const { return m_nForeignLines; }
    void RemoveAndDelete(POSITION position);
    void DeleteAll();

    CAddressData* GetAt(POSITION position) const { return static_cast<CAddressData*>(CPtrList::GetAt(position)); }
    CAddressData* GetNext(POSITION& position) const
    {
        return static_cast<CAddressData*>(CPtrList::GetNext(position));
    }

private:
    int m_nForeignLines = 0;
};
