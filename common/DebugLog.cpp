/*
 * LogPrintf formats into a fixed buffer, turns each lone LF into CR LF and cuts the text to fit.
 * It then hands the text to WriteLogLine, which adds a time and thread prefix and appends the line
 * to the file named by the shared path. The path and the writes share one critical section in a
 * LogState created on first use. Nothing is written until SetLogFile, which ResetLogFile calls
 * when the WRITELOG setting is not 0, gives the log a path.
 */
#include "DebugLog.h"

#include <cstdarg>
#include <cstdio>

#include "Afx.h"
#include "CCritSectionLock.h"
#include "CCritSection.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"

namespace
{
// Never destroyed: static objects log from their destructors at exit.
struct LogState
{
    CCritSection lock;
    CString path;
};

LogState& Log()
{
    static LogState* s_pState = new LogState;
    return *s_pState;
}

// Keeps at most kLogBufferSize - 1 bytes, ending in "\r\n", without splitting a UTF-8 character.
void FitLogText(std::string& s, bool bFormatCut)
{
    const size_t nMax = size_t(kLogBufferSize - 1);
    if (s.size() <= nMax && (!bFormatCut || s.ends_with("\r\n")))
        return;
    // Cut example: a text formatted to 1500 bytes keeps 1023 in the buffer and is cut to 1021. The
    // cut moves back past UTF-8 continuation bytes (10xxxxxx) onto a character start, trailing CRs
    // are stripped so no CR doubles the end, and "\r\n" closes it, for at most 1023 bytes.
    size_t n = std::min(s.size(), nMax - 2);
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    s.resize(n);
    while (!s.empty() && s.back() == '\r')
        s.pop_back();
    s += "\r\n";
}
}  // namespace

int LogPrintf(LPCSTR pszFormat, ...)
{
    LogState& log = Log();
    CCritSectionLock lock(log.lock);

    char buffer[kLogBufferSize];
    va_list args;
    va_start(args, pszFormat);
    int nCount = vsnprintf(buffer, sizeof(buffer), pszFormat, args);
    va_end(args);
    if (nCount < 0)
    {
        buffer[0] = '\0';
        nCount = 0;
    }

    CString text(buffer);
    ConvertLineEnds(text);
    std::string s = text.Str();
    // vsnprintf reports the full length, so an nCount of 1024 or more means the buffer cut the
    // text.
    FitLogText(s, nCount >= kLogBufferSize);
    WriteLogLine(s.c_str());
    return nCount;
}

void ConvertLineEnds(CString& strText)
{
    const std::string& in = strText.Str();
    size_t nAdd = 0;
    // The first pass only counts, so text without a lone LF returns untouched. "a\nb\r\n" gets one
    // CR, giving "a\r\nb\r\n".
    for (size_t i = 0; i < in.size(); ++i)
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
            ++nAdd;
    if (nAdd == 0)
        return;
    std::string out;
    out.reserve(in.size() + nAdd);
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
            out += '\r';
        out += in[i];
    }
    strText = CString(out);
}

void WriteLogLine(LPCSTR pszText)
{
    LogState& log = Log();
    CCritSectionLock lock(log.lock);
    if (log.path.IsEmpty())
        return;

    SYSTEMTIME st;
    GetLocalTime(&st);
    CString line;
    line.Format("%4d/%2d/%2d %2d:%02d:%02d.%03d   ID(%8X) : ", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond, st.wMilliseconds, unsigned(GetCurrentThreadId()));
    line += pszText;

    CFile file;
    // The file is opened for each line: created if absent and never truncated, and the write goes
    // after SeekToEnd.
    if (!file.Open(log.path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyWrite))
        return;
    try
    {
        file.SeekToEnd();
        file.Write(line.GetString(), UINT(line.GetLength()));
    }
    catch (CException* e)
    {
        // A full disk must not stop the program that is only logging.
        e->Delete();
    }
}

BOOL SetLogFile(LPCSTR pszPath)
{
    LogState& log = Log();
    CCritSectionLock lock(log.lock);
    log.path = pszPath;
    return DeleteFileA(pszPath);
}

CString GetLogFile()
{
    LogState& log = Log();
    CCritSectionLock lock(log.lock);
    return log.path;
}

void ResetLogFile(CQozArchiveLong& logSwitch)
{
    if (ReadArchiveLong(logSwitch, "General", "WRITELOG", 0) == 0)
        return;
    // Without the private temporary folder the log stays off rather than going somewhere shared.
    const CString path = GetTempFilePath("HolmiTool.log");
    if (path.IsEmpty())
        return;
    SetLogFile(path);
}
