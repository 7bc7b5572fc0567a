// Reading and writing settings of the application profile through archive objects.
#pragma once

#include "CQozArchiveLong.h"
#include "CQozArchiveString.h"

// The profile value, or nDefault when it is missing; it becomes both values of the archive.
LONG ReadArchiveLong(CQozArchiveLong& archive, LPCSTR pszSection, LPCSTR pszEntry, LONG nDefault);
CString ReadArchiveString(CQozArchiveString& archive, LPCSTR pszSection, LPCSTR pszEntry, LPCSTR pszDefault);
// Write the current value only when it differs from the value as read; the value as read stays.
void WriteArchiveLong(const CQozArchiveLong& archive);
void WriteArchiveString(const CQozArchiveString& archive);
