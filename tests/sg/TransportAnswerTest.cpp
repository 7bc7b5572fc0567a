// How a real unit's time-out and failures reach the transports: as Windows reports them, never as
// success.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "AspiTargetPort.h"
#include "CCDB.h"
#include "CCmdError.h"
#include "CSTIIF.h"
#include "CScsi.h"
#include "StiCdb.h"
#include "StiDevicePort.h"

namespace
{
// Answers INQUIRY as the unit does, and every other command with the status it is told.
class ScriptedSti final : public StiDevicePort
{
public:
    std::string LocalName() const override { return "MORVA SX-H480 USB #1"; }
    std::string InternalName() const override { return "SG\\test"; }
    std::string DevicePath() const override { return "test"; }
    bool IsPresent() const override { return true; }
    // Every call is counted in commands and starts with zero bytes moved. REQUEST SENSE (opcode
    // 0x03 in the SCSI standard) always answers Good and is counted in senseRequests, so the sense
    // request that follows a failure can itself be counted.
    Status Execute(const BYTE* cdb, int, DWORD, BYTE* data, DWORD length, DWORD* moved) override
    {
        ++commands;
        *moved = 0;
        if (cdb[0] == 0x03)
        {
            ++senseRequests;
            return Status::Good;
        }
        // INQUIRY (0x12) with room for at least 8 bytes reports the whole requested length as
        // moved and leaves the buffer as it was.
        if (cdb[0] == 0x12 && length >= 8)
        {
            *moved = length;
            return Status::Good;
        }
        (void)data;
        return answer;
    }
    // The status for every command other than REQUEST SENSE and INQUIRY; each test sets it before
    // sending a command.
    Status answer = Status::Good;
    int commands = 0;
    int senseRequests = 0;
};

class ScriptedTarget final : public AspiTargetPort
{
public:
    // For INQUIRY, it writes 16 bytes at offset 8, where the standard INQUIRY layout holds the
    // vendor and product identification. Every other command gets the scripted answer.
    Status Execute(const BYTE* cdb, int, BYTE, BYTE* data, DWORD length, DWORD* moved, BYTE*, DWORD) override
    {
        *moved = 0;
        if (cdb[0] == 0x12 && length >= 16)
        {
            std::memcpy(data + 8, "MORVA   SX-H480 ", 16);
            *moved = length;
            return Status::Good;
        }
        return answer;
    }
    // Records the limit so the test can check that the caller's seconds reach the target
    // unchanged.
    void SetTimeout(DWORD seconds) override { timeoutSeconds = seconds; }
    // Counts unloads; the test expects none while the device is open and one after CloseDevice.
    void Unloaded() override { ++unloads; }
    Status answer = Status::Good;
    DWORD timeoutSeconds = 0;
    int unloads = 0;
};

class NamedSti : public CSTIIF
{
public:
    // Only index 0 has a name; every other index answers an empty string.
    const char* GetDeviceName(int index) override { return index == 0 ? "STI\\MORVA SX-H480 USB" : ""; }
};
class NamedScsi : public CScsi
{
public:
    const char* GetDeviceName(int index) override { return index == 0 ? "ASPI\\MORVA" : ""; }
};
} // namespace

TEST(StiTransportAnswer, TimeOutAndFailureThrowTheCommandErrorAfterRequestSense)
{
    auto port = std::make_shared<ScriptedSti>();
    // The port is registered before OpenDevice and removed only after CloseDevice, so it stays
    // registered for the whole time the device is open.
    StiAddDevicePort(port);
    NamedSti sti;
    ASSERT_TRUE(sti.OpenDevice());
    const BYTE tur[6] = {0, 0, 0, 0, 0, 0};
    CCDB cdb(tur, 6);
    // Each failing status must come back as a thrown CCmdError pointer, and the transport must
    // send exactly one REQUEST SENSE for it: senseRequests grows from before to before + 1.
    for (auto answer :
         {StiDevicePort::Status::TimedOut, StiDevicePort::Status::Failed, StiDevicePort::Status::Gone})
    {
        port->answer = answer;
        int before = port->senseRequests;
        CCmdError* error = nullptr;
        try
        {
            sti.ExecuteNoData(cdb);
        }
        catch (CCmdError* e)
        {
            error = e;
        }
        ASSERT_NE(error, nullptr) << int(answer);
        EXPECT_EQ(port->senseRequests, before + 1) << int(answer);
        // The error is thrown by pointer, so the catcher owns it and has to delete it.
        delete error;
    }
    port->answer = StiDevicePort::Status::Good;
    // After three failures, a Good answer gives a non-negative result, so the failures left the
    // open device usable.
    EXPECT_GE(sti.ExecuteNoData(cdb), 0);
    sti.CloseDevice();
    StiRemoveDevicePort(port);
}

TEST(AspiTransportAnswer, TimeOutIsAHostAdapterTimeOutTheCallersLimitReachesTheTargetAndClosingLetsGo)
{
    auto target = std::make_shared<ScriptedTarget>();
    AspiAddTarget(0, 3, target);
    NamedScsi scsi;
    ASSERT_TRUE(scsi.OpenDevice());
    ASSERT_EQ(scsi.GetTarget(), 3);
    scsi.SetTimeout(7);
    EXPECT_EQ(target->timeoutSeconds, 7u);

    target->answer = AspiTargetPort::Status::TimedOut;
    const BYTE tur[6] = {0, 0, 0, 0, 0, 0};
    CCDB cdb(tur, 6);
    CCmdError* error = nullptr;
    try
    {
        scsi.ExecuteNoData(cdb);
    }
    catch (CCmdError* e)
    {
        error = e;
    }
    ASSERT_NE(error, nullptr);
    // Byte 1 of the error holds SS_ERR, and the byte at the SRB_HaStat offset of SRB_ExecSCSICmd
    // holds HASTAT_COMMAND_TIMEOUT. A target time-out is therefore reported as a host adapter
    // time-out in the SRB layout.
    EXPECT_EQ(error->GetByte(1), SS_ERR);
    EXPECT_EQ(error->GetByte(offsetof(SRB_ExecSCSICmd, SRB_HaStat)), HASTAT_COMMAND_TIMEOUT);
    delete error;
    EXPECT_EQ(target->unloads, 0);
    scsi.CloseDevice();
    EXPECT_EQ(target->unloads, 1) << "closing frees the library, which lets go of its targets";
    AspiRemoveTarget(target);
}
