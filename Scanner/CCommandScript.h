// One command file of the wireless provisioning: the command block on the line that begins with
// "cdb", then data lines up to the first empty one. Only the parse; the scanner object sends it.
#pragma once

#include "CArrayT.h"
#include "CStdioFile.h"
#include "CString.h"

// Called with every data line before it is read; it may rewrite the line. 0 abandons the file.
typedef int (*COMMAND_LINE_FILTER)(CString& line, void* context);

class CCommandScript
{
public:
    // Why a file holds nothing to send.
    enum
    {
        SCRIPT_OK = 0,
        SCRIPT_NO_COMMAND,  // no "cdb" line, or no bytes on it
        SCRIPT_BAD_LENGTH,  // a command block that is not 6, 10, 12 or 16 bytes
        SCRIPT_ABANDONED,   // the filter answered 0
        SCRIPT_NO_DATA,     // no data bytes
        SCRIPT_TOO_LONG     // more data than one transfer can carry
    };
    enum
    {
        MAX_DATA = 0xFFFFFF
    };

    CCommandScript();

    // Reads the file to its end line; FALSE leaves nothing to send and sets GetError and GetLine.
    // A command block longer than maxCdb (what the transport carries) is refused as well.
    BOOL Read(CStdioFile& file, COMMAND_LINE_FILTER filter, void* context, int maxCdb = 16);

    const CByteArray& GetCdb() const { return m_Cdb; }
    const CByteArray& GetData() const { return m_Data; }
    int GetError() const { return m_nError; }
    // The line (from 1) where the file was refused: the command line for its block, else the
    // last line read.
    int GetLine() const { return m_nLine; }

    // Appends the bytes of a line: each run of hexadecimal digits is one byte (its last two
    // digits); any other character ends a run; a semicolon ends the line.
    static void AppendHexBytes(LPCSTR text, CByteArray& out);
    static BOOL IsValidCdbLength(INT_PTR length);

private:
    BOOL Fail(int error, int line);

    CByteArray m_Cdb;
    CByteArray m_Data;
    int m_nError;
    int m_nLine;
};
