/*
 * Reads the first line of a text file and returns it trimmed, but only when exactly eight decimal
 * digits remain. Each failure logs the path and the digit count, never the line, and returns an
 * empty string.
 */
#include "WirelessKeyPiece.h"

#include "CStdioFile.h"
#include "DebugLog.h"

namespace
{
const int kKeyPieceDigits = 8;
} // namespace

CString ReadWirelessKeyPiece(LPCSTR pszPath)
{
    const CString path(pszPath ? pszPath : "");
    CStdioFile file;
    CString line;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead | CFile::typeText) || !file.ReadString(line))
    {
        LogPrintf("Wireless key piece not found in %s\n", (LPCSTR)path);
        return CString();
    }
    line.Trim();
    BOOL digits = line.GetLength() == kKeyPieceDigits;
    for (int i = 0; digits && i < line.GetLength(); i++)
        digits = line[i] >= '0' && line[i] <= '9';
    if (!digits)
    {
        LogPrintf("Wireless key piece in %s is not %d digits\n", (LPCSTR)path, kKeyPieceDigits);
        return CString();
    }
    return line;
}
