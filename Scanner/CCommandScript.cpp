/*
 * Parses one command script. It skips to the first line that begins with "cdb" and takes that
 * line's hex bytes as the command block. It then collects the hex bytes of the following lines, up
 * to an empty line or the end of the file, skipping lines that begin with "par". Every refusal
 * goes through Fail, which records the reason and line and empties both arrays, so a failed Read
 * never leaves a partial command.
 */
#include "CCommandScript.h"

#include "PixelRoutines.h"

CCommandScript::CCommandScript() : m_nError(SCRIPT_OK), m_nLine(0) {}

BOOL CCommandScript::IsValidCdbLength(INT_PTR length)
{
    // The transports carry at most 16 bytes, and the escape block only the standard sizes.
    return length == 6 || length == 10 || length == 12 || length == 16;
}

// Example: " 28 0 1ff ; note" gives 0x28, 0x00 and 0xFF; the mask keeps only the last two digits
// of a long run.
void CCommandScript::AppendHexBytes(LPCSTR text, CByteArray& out)
{
    if (!text)
        return;
    const char* p = text;
    // Other separators end an empty run and add nothing, so repeated separators are harmless.
    while (*p == ' ')
        p++;
    int value = 0;
    bool inRun = false;
    for (; *p && *p != ';'; p++)
    {
        const int digit = PxHexDigit(*p);
        if (digit >= 0)
        {
            value = ((value << 4) | digit) & 0xFF;
            inRun = true;
            continue;
        }
        if (inRun)
            out.Add(BYTE(value));
        value = 0;
        inRun = false;
    }
    if (inRun)
        out.Add(BYTE(value));
}

BOOL CCommandScript::Fail(int error, int line)
{
    m_nError = error;
    m_nLine = line;
    m_Cdb.RemoveAll();
    m_Data.RemoveAll();
    return FALSE;
}

BOOL CCommandScript::Read(CStdioFile& file, COMMAND_LINE_FILTER filter, void* context, int maxCdb)
{
    m_Cdb.RemoveAll();
    m_Data.RemoveAll();
    m_nError = SCRIPT_OK;
    m_nLine = 0;

    CString line;
    int number = 0;
    int commandLine = 0;
    while (file.ReadString(line))
    {
        number++;
        line.Trim(' ');
        // The match is case-sensitive on the trimmed line; everything after the three letters is
        // parsed.
        if (line.Left(3) == "cdb")
        {
            commandLine = number;
            AppendHexBytes(line.Mid(3), m_Cdb);
            // Lines before the command line are ignored, whatever they hold.
            break;
        }
    }
    // With no "cdb" line at all, the reported line is the count read, which is the last line.
    if (!commandLine || m_Cdb.IsEmpty())
        return Fail(SCRIPT_NO_COMMAND, commandLine ? commandLine : number);
    // Example: a 10-byte block passes with the default maxCdb of 16 but fails with a maxCdb of 6.
    if (!IsValidCdbLength(m_Cdb.GetSize()) || m_Cdb.GetSize() > maxCdb)
        return Fail(SCRIPT_BAD_LENGTH, commandLine);

    while (file.ReadString(line))
    {
        number++;
        // The filter sees the line before trimming, so it can rewrite what is parsed.
        if (filter && filter(line, context) == 0)
            return Fail(SCRIPT_ABANDONED, number);
        line.Trim(' ');
        // A line of only spaces also ends the data.
        if (line.IsEmpty())
            break;
        if (line.Left(3) == "par")
            continue;
        AppendHexBytes(line, m_Data);
        // Checked after each line, so the array can exceed MAX_DATA by one line's bytes before the
        // refusal.
        if (m_Data.GetSize() > MAX_DATA)
            return Fail(SCRIPT_TOO_LONG, number);
    }
    // A block without data is refused, so every accepted script carries data.
    if (m_Data.IsEmpty())
        return Fail(SCRIPT_NO_DATA, number);
    return TRUE;
}
