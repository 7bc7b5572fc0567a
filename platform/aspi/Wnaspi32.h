// The ASPI library stand-in ("WNASPI32"): request blocks, codes and the five exports, looked up by name.
#pragma once

#include <cstddef>

#include "Windows.h"

#define SC_HA_INQUIRY 0x00u
#define SC_EXEC_SCSI_CMD 0x02u
#define SC_RESCAN_SCSI_BUS 0x07u
#define SC_GETSET_TIMEOUTS 0x08u

#define SS_PENDING 0x00u
#define SS_COMP 0x01u
#define SS_ABORTED 0x02u
#define SS_ERR 0x04u
#define SS_INVALID_CMD 0x80u
#define SS_INVALID_HA 0x81u
#define SS_NO_DEVICE 0x82u
#define SS_INVALID_SRB 0xE0u
#define SS_BUFFER_TO_BIG 0xE6u
#define SS_NO_ADAPTERS 0xE8u

#define SRB_DIR_IN 0x08u
#define SRB_DIR_OUT 0x10u
#define SRB_EVENT_NOTIFY 0x40u

#define HASTAT_OK 0x00u
#define HASTAT_COMMAND_TIMEOUT 0x0Bu
#define HASTAT_SEL_TO 0x11u
#define STATUS_CHKCOND 0x02u
#define STATUS_BUSY 0x08u

#define ASPI_MAX_TARGETS 7
#define ASPI_SENSE_LEN 14

// 80 bytes. The data pointer field at 16 holds 32 bits: a 64-bit process keeps the low half there and
// the whole pointer in SRB_BufPointer (reserved bytes 32-39 of the block); the stand-in reads that one.
// The event handle at 24 is a 32-bit handle value.
struct SRB_ExecSCSICmd
{
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;
    DWORD SRB_BufPointer32;
    BYTE SRB_SenseLen;
    BYTE SRB_CDBLen;
    BYTE SRB_HaStat;
    BYTE SRB_TargStat;
    DWORD SRB_PostProc;
    DWORD SRB_Rsvd2;
    BYTE* SRB_BufPointer;
    BYTE SRB_Rsvd3[8];
    BYTE CDBByte[16];
    BYTE SenseArea[16];
};
static_assert(sizeof(void*) == 8 && sizeof(SRB_ExecSCSICmd) == 80 &&
              offsetof(SRB_ExecSCSICmd, SRB_BufLen) == 12 &&
              offsetof(SRB_ExecSCSICmd, SRB_BufPointer32) == 16 &&
              offsetof(SRB_ExecSCSICmd, SRB_SenseLen) == 20 &&
              offsetof(SRB_ExecSCSICmd, SRB_PostProc) == 24 &&
              offsetof(SRB_ExecSCSICmd, SRB_BufPointer) == 32 && offsetof(SRB_ExecSCSICmd, CDBByte) == 48 &&
              offsetof(SRB_ExecSCSICmd, SenseArea) == 64);

// HA_Unique bytes 4-7: the largest data length of one request on the adapter, as ASPI gives it; here 0
// when no limit is known (a platform adaptation: the smallest limit of the adapter's targets).
struct SRB_HAInquiry
{
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE HA_Count;
    BYTE HA_SCSI_ID;
    BYTE HA_ManagerId[16];
    BYTE HA_Identifier[16];
    BYTE HA_Unique[16];
    WORD HA_Rsvd1;
};
static_assert(sizeof(SRB_HAInquiry) == 60);
#define HA_UNIQUE_MAX_TRANSFER 4

struct SRB_RescanPort
{
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
};
static_assert(sizeof(SRB_RescanPort) == 8);

// SRB_Flags SRB_DIR_OUT sets the time-out, SRB_DIR_IN reads it.
struct SRB_GetSetTimeouts
{
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_Timeout; // seconds
};
static_assert(sizeof(SRB_GetSetTimeouts) == 16);

struct ASPI32BUFF
{
    PBYTE AB_BufPointer;
    DWORD AB_BufLen;
    DWORD AB_ZeroFill;
    DWORD AB_Reserved;
};
typedef ASPI32BUFF* PASPI32BUFF;

// SendASPI32Command: with SRB_EVENT_NOTIFY the request completes before the call returns, its event is
// set and the answer is SS_PENDING; otherwise the answer is the request's status.
typedef DWORD (*PFN_SendASPI32Command)(LPVOID lpSRB);
// Bits 8-15: SS_COMP (SS_NO_ADAPTERS when there is none); bits 0-7: the host adapter count.
typedef DWORD (*PFN_GetASPI32SupportInfo)();
typedef BOOL (*PFN_GetASPI32Buffer)(PASPI32BUFF ab);
typedef BOOL (*PFN_FreeASPI32Buffer)(PASPI32BUFF ab);
// Not supported here: FALSE.
typedef BOOL (*PFN_TranslateASPI32Address)(PDWORD path, PDWORD devNode);
