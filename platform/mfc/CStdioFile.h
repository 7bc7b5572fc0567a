// CStdioFile: a buffered file that reads and writes lines.
// ReadString strips "\n" and "\r\n"; WriteString writes the text as given.
#pragma once

#include <cstdio>

#include "CFile.h"

class CStdioFile : public CFile
{
public:
    CStdioFile();
    // Opens or throws a CFileException pointer.
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;

    // The next line without its line end; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);
    // At most nMax - 1 characters up to and including "\n" (a CR LF arrives as "\n");
    // NULL at the end of the file.
    virtual LPSTR ReadString(LPSTR lpsz, UINT nMax);
    virtual void WriteString(LPCSTR lpsz);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    FILE* m_pStream;

private:
    void CheckStream() const;

    // Reused by every ReadString, so a file costs one line buffer, not one per line.
    char* m_pLine = nullptr;
    size_t m_nLineCap = 0;
};
