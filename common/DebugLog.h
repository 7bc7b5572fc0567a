// The debug log: one line per call, appended to a file while logging is on.
#pragma once

#include "CQozArchiveLong.h"
#include "CString.h"
#include "WinTypes.h"

// The size of one formatted log text, with its terminator; longer texts are cut to end in "\r\n".
constexpr int kLogBufferSize = 1024;

// Formats, converts the line ends and writes one line under the log lock. The result is the
// length of the text as formatted (before any cut), whether or not logging is on.
int LogPrintf(LPCSTR pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Every "\n" not preceded by "\r" becomes "\r\n"; no line end is added.
void ConvertLineEnds(CString& strText);
// Appends the time and thread prefix and the text; nothing while the log path is empty.
void WriteLogLine(LPCSTR pszText);
// Turns logging on with this file, deleting the file of an earlier run; the result of the delete.
BOOL SetLogFile(LPCSTR pszPath);
// The log file's path; empty while logging is off.
CString GetLogFile();
// The start-up step of the application object: reads "General"/"WRITELOG" (default 0) into
// logSwitch and, when it is not 0, starts a fresh "HolmiTool.log" in the temporary folder.
void ResetLogFile(CQozArchiveLong& logSwitch);
