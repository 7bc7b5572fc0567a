// The scanner's 128-byte service user data page: sleep time, maximum document length, user scale.
#pragma once

#include "CPageData.h"

class CServiceUserData : public CPageData
{
public:
    CServiceUserData();
    ~CServiceUserData() override;

    DWORD GetSleepTime() const { return GetDWord(12); }
    void SetSleepTime(DWORD value) { SetDWord(12, value); }
    // Micrometres.
    DWORD GetMaxDocumentLength() const { return GetDWord(16); }
    void SetMaxDocumentLength(DWORD value) { SetDWord(16, value); }
    // 0x8000 is 100 %.
    WORD GetUserScale() const { return GetWord(44); }
    void SetUserScale(WORD value) { SetWord(44, value); }

    static DWORD GetMinDocumentLengthLimit() { return 355600; }
    static DWORD GetMaxDocumentLengthLimit() { return 1000000; }
    static DWORD GetDefaultSleepTime() { return 10000; }
};
