/*
 * Keeps a list of pointers to sum buffers beside a parallel list of names, added in pairs by Add,
 * and writes them as a tab-separated text table. SaveTable sizes the table from GetColumnCount and
 * GetMaxLength, then reads each buffer's cells row by row.
 */
#include "CSumBufList.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CFile.h"
#include "CSumBuf.h"

CSumBufList::CSumBufList() : CPtrList(10) {}

CSumBufList::~CSumBufList()
{
    // CPtrList::RemoveAll drops only the pointers; the buffers themselves are not deleted here.
    RemoveAll();
    m_Names.RemoveAll();
}

void CSumBufList::Add(CSumBuf* buffer, LPCSTR name)
{
    AddTail(buffer);
    m_Names.AddTail(name);
}

void CSumBufList::Add(CSumBuf* buffer, const CString& name)
{
    Add(buffer, (LPCSTR)name);
}

int CSumBufList::GetColumnCount() const
{
    // The larger of the two counts, so a name without a buffer still gets a column of empty
    // fields.
    return int(std::max(GetCount(), m_Names.GetCount()));
}

int CSumBufList::GetMaxLength() const
{
    INT_PTR longest = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        if (const CSumBuf* buffer = static_cast<const CSumBuf*>(GetNext(pos)))
            longest = std::max(longest, buffer->GetSize());
    return int(longest);
}

CSumBuf* CSumBufList::GetAt(int index) const
{
    POSITION pos = FindIndex(index);
    // FindIndex walks the list from the head, so each call costs time in proportion to the index.
    return pos ? static_cast<CSumBuf*>(CPtrList::GetAt(pos)) : NULL;
}

BOOL CSumBufList::SaveTable(LPCSTR path) const
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return FALSE;

    std::string text;
    bool firstName = true;
    for (POSITION pos = m_Names.GetHeadPosition(); pos; firstName = false)
    {
        if (!firstName)
            text += '\t';
        text += (LPCSTR)m_Names.GetNext(pos);
    }
    text += '\n';

    // One pass over the list, so a row does not walk it again per column.
    const int columns = GetColumnCount();
    // Sized by the column count, which is never below the list's count, so the fill loop stays in
    // bounds; extra name columns keep NULL.
    std::vector<const CSumBuf*> buffers(size_t(columns), NULL);
    size_t j = 0;
    for (POSITION pos = GetHeadPosition(); pos; j++)
        buffers[j] = static_cast<const CSumBuf*>(GetNext(pos));

    const int rows = GetMaxLength();
    char field[16];
    for (int i = 0; i < rows; i++)
    {
        for (size_t c = 0; c < buffers.size(); c++)
        {
            if (c)
                text += '\t';
            const CSumBuf* buffer = buffers[c];
            // A NULL pointer or a row past this buffer's end leaves the field empty; only the tab
            // goes in.
            if (buffer && i < buffer->GetSize())
            {
                // A cell is printed as a signed int, and the 16-byte field holds any int's text
                // with its terminator.
                const int len = std::snprintf(field, sizeof field, "%d", int(buffer->GetData()[i]));
                text.append(field, size_t(len));
            }
        }
        text += '\n';
    }

    // A write error is caught here and the file is aborted, but the function still returns TRUE.
    try
    {
        file.Write(text.data(), UINT(text.size()));
        file.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
        file.Abort();
    }
    return TRUE;
}
