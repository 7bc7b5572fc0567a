// CFileFind: the files of one folder whose names match a wildcard pattern, in name order.
// Matching ignores letter case, as on Windows; "*.*" matches every name.
#pragma once

#include <vector>

#include "CObject.h"
#include "CString.h"

class CFileFind : public CObject
{
public:
    CFileFind() = default;
    ~CFileFind() override = default;

    // Starts a search (NULL: "*.*" in the current folder); FALSE when nothing matches.
    virtual BOOL FindFile(LPCSTR pstrName = NULL, DWORD dwUnused = 0);
    // Steps to the next match; FALSE when the match it steps to is the last one.
    virtual BOOL FindNextFile();
    void Close();

    // The current match, valid after the first FindNextFile.
    CString GetFilePath() const;
    CString GetFileName() const;
    CString GetRoot() const { return m_root; }
    BOOL IsDirectory() const;
    ULONGLONG GetLength() const;

private:
    struct Entry
    {
        CString name;
        bool directory;
        ULONGLONG length;
    };
    const Entry* Current() const;

    CString m_root;
    std::vector<Entry> m_entries;
    size_t m_next = 0;
};
