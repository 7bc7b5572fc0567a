// Named sum buffers gathered to be saved as one table, one column per buffer.
// The list does not own the buffers.
#pragma once

#include "CListT.h"
#include "CString.h"

class CSumBuf;

class CSumBufList : public CPtrList
{
public:
    CSumBufList();
    CSumBufList(const CSumBufList&) = delete;
    CSumBufList& operator=(const CSumBufList&) = delete;
    ~CSumBufList() override;

    void Add(CSumBuf* buffer, LPCSTR name);
    void Add(CSumBuf* buffer, const CString& name);

    int GetColumnCount() const;
    int GetMaxLength() const;
    // NULL past the end.
    CSumBuf* GetAt(int index) const;

    // Names in the first row, then cell i of every buffer per row; an empty field where a
    // buffer is missing or shorter. FALSE when the file could not be created.
    BOOL SaveTable(LPCSTR path) const;

private:
    CStringList m_Names{10};
};
