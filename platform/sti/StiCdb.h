// The escape-1 blocks of the scanner's Still Image driver (all fields little-endian, the machine's order).
#pragma once

#include <cstddef>

#include "WinTypes.h"

#define STICDB_DIR_NONE 0u
#define STICDB_DIR_IN 1u
#define STICDB_DIR_OUT 2u
#define STICDB_MAX_CDB 10
#define STICDB_STATUS_SIZE 68u
#define STICDB_STATUS_GOOD 1u

// Buffered in-block: 24 header bytes, then the write data. 28 bytes at least.
struct tagSTICDB
{
    DWORD dwDirection;
    BYTE bCdb[STICDB_MAX_CDB];
    WORD wCdbLength;
    DWORD dwReserved;
    DWORD dwDataLength;
    BYTE bData[4];
};
static_assert(offsetof(tagSTICDB, bCdb) == 4 && offsetof(tagSTICDB, wCdbLength) == 14 &&
              offsetof(tagSTICDB, dwDataLength) == 20 && offsetof(tagSTICDB, bData) == 24 &&
              sizeof(tagSTICDB) == 28);
#define STICDB_HEADER_SIZE 24u

// Buffered out-block: the status block, then the read data.
struct tagSTICDBSTATUS
{
    DWORD dwStatus;
    BYTE bReserved[STICDB_STATUS_SIZE - 4];
    BYTE bData[4];
};
static_assert(offsetof(tagSTICDBSTATUS, bData) == STICDB_STATUS_SIZE && sizeof(tagSTICDBSTATUS) == 72);

// Direct pointer block, passed with in size 0 and no out buffer. Bytes 0-31 are the driver's layout,
// whose pointer fields at 20 and 24 hold 32 bits. A 64-bit process keeps the low halves there and the
// whole pointers in pData and pStatus after the 32 bytes; the stand-in reads those.
struct tagSTICDBPTR
{
    DWORD dwDirection;
    BYTE bCdb[STICDB_MAX_CDB];
    WORD wCdbLength;
    DWORD dwDataLength;
    DWORD dwData32;
    DWORD dwStatus32;
    DWORD dwReserved;
    void* pData;
    void* pStatus;
};
static_assert(offsetof(tagSTICDBPTR, dwDataLength) == 16 && offsetof(tagSTICDBPTR, dwData32) == 20 &&
              offsetof(tagSTICDBPTR, dwStatus32) == 24 && offsetof(tagSTICDBPTR, pData) == 32);
#define STICDBPTR_DRIVER_SIZE 32u
