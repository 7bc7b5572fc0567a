// The ASPI transport: finds the scanner by walking host adapters and targets and comparing INQUIRY
// data with the configured "ASPI\" names; each command is one request block with event notification.
#pragma once

#include "CCommandObject.h"
// The ASPI stand-in's interface types: its folder is not on this library's include path.
#include "../platform/aspi/Wnaspi32.h"

class CScsi : public CCommandObject
{
public:
    enum
    {
        LAST_ID = 6,
        // INQUIRY data after the vendor field starts: a longer name cannot match.
        MAX_NAME_MATCH = 36 - 8
    };

    CScsi();
    ~CScsi() override;

    BOOL OpenDevice() override;
    void CloseDevice() override;
    int Read(CCDB& cdb, void* data, int size) override;
    int Write(CCDB& cdb, const void* data, int size) override;
    int ExecuteNoData(CCDB& cdb) override;
    void Reconnect() override;

    BOOL LoadAspi();
    void FreeAspi();
    void ResetTargetScan();
    BOOL NextTarget();
    void Lock();
    void Unlock();
    // Throws CCmdError* for a failed request, and the system error code (unsigned long) when no event
    // can be made.
    int ExecScsiCmd(int adapter, int target, const BYTE* cdb, int cdbLength, BYTE direction, void* data,
                    int dataLength);
    void Rescan();
    DWORD SendAspiCommand(void* srb);
    DWORD SetTimeout(DWORD seconds);

    int GetHostAdapter() const { return m_nAdapter; }
    int GetTarget() const { return m_nTarget; }
    int GetAdapterCount() const { return m_nAdapters; }

private:
    BOOL MatchInquiry(const BYTE* inquiry);
    // The adapter inquiry's largest transfer (Wnaspi32.h), for the device just found.
    void ReadTransferLimit();

    volatile LONG m_lBusy = 0;
    HMODULE m_hAspi = NULL;
    int m_nAdapters = 0;
    int m_nTarget = -1;
    int m_nAdapter = -1;
    PFN_SendASPI32Command m_pfnSendASPI32Command = NULL;
    PFN_GetASPI32SupportInfo m_pfnGetASPI32SupportInfo = NULL;
    PFN_GetASPI32Buffer m_pfnGetASPI32Buffer = NULL;
    PFN_FreeASPI32Buffer m_pfnFreeASPI32Buffer = NULL;
    PFN_TranslateASPI32Address m_pfnTranslateASPI32Address = NULL;
};
