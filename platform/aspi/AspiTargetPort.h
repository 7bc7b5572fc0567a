// What a provider puts on the ASPI stand-in's buses: one target that answers command blocks.
#pragma once

#include <memory>

#include "WinTypes.h"

class AspiTargetPort
{
public:
    enum class Status
    {
        Good,
        Check,    // CHECK CONDITION; sense holds the target's sense data (auto sense)
        Gone,     // no answer on the bus (selection time-out)
        Busy,     // the target answers BUSY (another host holds it)
        TimedOut, // no answer within the time-out
        TooLong   // more data than TransferLimit: refused before it reached the target
    };

    virtual ~AspiTargetPort() = default;
    // dirFlags: 0, SRB_DIR_IN or SRB_DIR_OUT; *moved: the bytes read into data.
    virtual Status Execute(const BYTE* cdb, int cdbLength, BYTE dirFlags, BYTE* data, DWORD length,
                           DWORD* moved, BYTE* sense, DWORD senseLength) = 0;
    // The largest data length of one command (0: no limit known); the adapter inquiry reports the
    // smallest of its targets'.
    virtual DWORD TransferLimit() { return 0; }
    // SC_GETSET_TIMEOUTS for this target: the limit of each later command, in seconds (0: none given).
    virtual void SetTimeout(DWORD seconds) { (void)seconds; }
    // The program freed its last reference of "WNASPI32": what the library held for it goes.
    virtual void Unloaded() {}
};

// Adapter 0-6, target 0-6; a target put at a taken place replaces the one there.
void AspiAddTarget(int adapter, int target, std::shared_ptr<AspiTargetPort> port);
void AspiRemoveTarget(const std::shared_ptr<AspiTargetPort>& port);
// The adapter count is at least this (and covers every adapter that has a target).
void AspiSetMinimumAdapters(int count);

// Makes "WNASPI32" a built-in module.
void AspiRegisterModule();
// Each hook is called once, before the first support information, so a provider can appear on demand.
void AspiAddStartupHook(void (*hook)());

// Tests: an adapter whose SC_HA_INQUIRY fails, the rescans each adapter saw, the most execute requests
// that were ever in the stand-in at once, and the time-out last set.
void AspiFailAdapterInquiryForTest(int adapter, bool fail);
int AspiRescanCountForTest(int adapter);
int AspiMaxConcurrentForTest();
DWORD AspiTimeoutForTest(int adapter, int target);
void AspiResetTestCountersForTest();
