// The Still Image library stand-in ("sti.dll"): the still-image object and its devices, as the
// transport above the platform line calls them, and the COM apartment calls of its worker thread.
// The devices come from providers (StiDevicePort.h).
#pragma once

#include "Windows.h"

typedef DWORD STI_RAW_CONTROL_CODE;

#define STI_VERSION 2u
#define STI_DEVICE_CREATE_STATUS 1u
#define STI_DEVICE_CREATE_DATA 2u
#define STI_DEVICE_CREATE_BOTH 3u
#define StiDeviceTypeScanner 1u
#define STI_MAX_INTERNAL_NAME_LENGTH 128

// Failures of the stand-in, as HRESULTs of the Win32 codes.
#define STI_HRESULT_FROM_WIN32(e) ((HRESULT)(((DWORD)(e)&0xFFFFu) | 0x80070000u))
#define STIERR_NOT_FOUND STI_HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
#define STIERR_OFFLINE STI_HRESULT_FROM_WIN32(ERROR_NOT_READY)
#define STIERR_LOCK_TIMEOUT STI_HRESULT_FROM_WIN32(ERROR_TIMEOUT)
#define STIERR_NOT_LOCKED STI_HRESULT_FROM_WIN32(ERROR_NOT_OWNER)
// An escape on a device that this interface has not locked (ERROR_NOT_LOCKED).
#define STIERR_NEEDS_LOCK STI_HRESULT_FROM_WIN32(158)

// Escape codes of the scanner's driver.
#define STI_ESCAPE_CDB 1u
#define STI_ESCAPE_GET_STATE 2u
#define STI_ESCAPE_SET_STATE 3u
#define STI_ESCAPE_SET_VENDOR_VALUE 0x8000u
#define STI_ESCAPE_GET_VENDOR_VALUE 0x8001u
#define STI_ESCAPE_GET_VENDOR_BLOCK 0x8003u
#define STI_VENDOR_BLOCK_SIZE 64u

// Platform adaptation, this stand-in's own and not the scanner driver's: the bus under a device may
// carry less data in one command than a command asks for (Linux's SCSI generic nodes).
// Escape 0x8004, buffered form only, fills a tagSTILIMIT: the largest data length of one escape 1
// (0: no limit known) and the name of the node the commands go through. A command longer than that
// fails without reaching the device, and the REQUEST SENSE after it reads the length sense: fixed
// format with the vendor-specific response code 0x7F (no unit's sense reads as it), sense key 5,
// ASC 0x24, and the limit in the information field (bytes 3-6, big-endian).
#define STI_ESCAPE_GET_TRANSFER_LIMIT 0x8004u
struct tagSTILIMIT
{
    DWORD dwMaxTransfer;
    char szNode[60]; // NUL-terminated, UTF-8
};
static_assert(sizeof(tagSTILIMIT) == 64);
#define STI_LENGTH_SENSE_CODE 0x7Fu
#define STI_LENGTH_SENSE_SIZE 18u
inline void StiMakeLengthSense(BYTE* sense, DWORD limit)
{
    const BYTE bytes[STI_LENGTH_SENSE_SIZE] = {STI_LENGTH_SENSE_CODE,
                                               0,
                                               0x05,
                                               BYTE(limit >> 24),
                                               BYTE(limit >> 16),
                                               BYTE(limit >> 8),
                                               BYTE(limit),
                                               10,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0x24,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0};
    for (unsigned i = 0; i < STI_LENGTH_SENSE_SIZE; ++i)
        sense[i] = bytes[i];
}

struct STI_DEVICE_INFORMATIONW
{
    DWORD dwSize;
    DWORD DeviceType;
    WCHAR szDeviceInternalName[STI_MAX_INTERNAL_NAME_LENGTH];
    LPWSTR pszDeviceDescription;
    LPWSTR pszLocalName;
};
typedef STI_DEVICE_INFORMATIONW* PSTI_DEVICE_INFORMATIONW;

struct IUnknown
{
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IStiDevice : IUnknown
{
    // Waits at most dwTimeOut ms (the one clock) while another device object holds the lock.
    virtual HRESULT LockDevice(DWORD dwTimeOut) = 0;
    virtual HRESULT UnLockDevice() = 0;
    virtual HRESULT Escape(STI_RAW_CONTROL_CODE EscapeFunction, LPVOID lpInData, DWORD cbInDataSize,
                           LPVOID pOutData, DWORD dwOutDataSize, LPDWORD pdwActualData) = 0;

protected:
    ~IStiDevice() = default;
};

struct IStillImageW : IUnknown
{
    // One LocalAlloc block of *pdwItemsReturned entries (strings inside it); free it with LocalFree.
    virtual HRESULT GetDeviceList(DWORD dwType, DWORD dwFlags, DWORD* pdwItemsReturned, LPVOID* ppBuffer) = 0;
    // One entry as above, in its own block.
    virtual HRESULT GetDeviceInfo(LPWSTR pwszDeviceName, LPVOID* ppBuffer) = 0;
    virtual HRESULT CreateDevice(LPWSTR pwszDeviceName, DWORD dwMode, IStiDevice** ppDevice,
                                 IUnknown* punkOuter) = 0;
    // Device values, launch registration and bus refresh are not kept by this stand-in: E_NOTIMPL.
    virtual HRESULT GetDeviceValue(LPWSTR pwszDeviceName, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                   LPDWORD cbData) = 0;
    virtual HRESULT SetDeviceValue(LPWSTR pwszDeviceName, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                                   DWORD cbData) = 0;
    virtual HRESULT GetSTILaunchInformation(LPWSTR pwszDeviceName, DWORD* pdwEventCode,
                                            LPWSTR pwszEventName) = 0;
    virtual HRESULT RegisterLaunchApplication(LPWSTR pwszAppName, LPWSTR pwszCommandLine) = 0;
    virtual HRESULT UnregisterLaunchApplication(LPWSTR pwszAppName) = 0;
    virtual HRESULT RefreshDeviceBus(LPWSTR pwszDeviceName) = 0;

protected:
    ~IStillImageW() = default;
};

// The export "StiCreateInstanceW" of "sti.dll".
typedef HRESULT (*PFN_StiCreateInstanceW)(HINSTANCE hinst, DWORD dwVer, IStillImageW** ppSti,
                                          IUnknown* punkOuter);

// There is no COM here: these only count the calling thread's apartment.
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize();
