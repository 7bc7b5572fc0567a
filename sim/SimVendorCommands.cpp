// The vendor command 0xFF by its sub-code: light adjust block, double-feed blocks, ultrasonic page,
// scale, regist and feed-sensor values, motors, actuators, lamps, fan, sensors, A/D channels,
// imprinter, boot mode and reselect.
#include <algorithm>
#include <string>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimSensors.h"
#include "SimRegistry.h"
#include "SimScanState.h"
#include "SimStatusState.h"
#include "SimVendorState.h"

namespace
{
const DWORD kLightBlockSize = 176;
const DWORD kDfdBlockSize = 64;
const DWORD kUssPageSize = 128;

// The sub-parameter is the 3-byte field read from CDB byte 3; only DfdLight looks at it.
DWORD Param(const SimCommand& cmd) { return cmd.CdbTriByte(3); }

// Both the direction and the exact transfer length must match, or the command fails with key 5,
// 0x2400.
void RequireIn(const SimCommand& cmd, DWORD length)
{
    if (cmd.Direction() != SimDir::In || cmd.TransferLength() != length)
        SimCommand::Fail(5, 0x2400);
}

// Checks the buffer length rather than the transfer length, then hands back the data that was
// sent.
const BYTE* RequireOut(const SimCommand& cmd, DWORD length)
{
    if (cmd.Direction() != SimDir::Out || cmd.BufferLength() != length)
        SimCommand::Fail(5, 0x2400);
    return cmd.Out();
}

void RequireNoData(const SimCommand& cmd)
{
    if (cmd.TransferLength() != 0)
        SimCommand::Fail(5, 0x2400);
}

// EditBlob sizes only a new block, so an existing one is resized here: a stored 6-byte block asked
// for as 4 bytes is cut to 4.
std::vector<BYTE>& Blob(SimCommand& cmd, const std::string& name, size_t size)
{
    std::vector<BYTE>& blob = cmd.Device().Store().EditBlob(name, size);
    if (blob.size() != size)
        blob.resize(size);
    return blob;
}

void ReturnBlob(SimCommand& cmd, const std::string& name, size_t size)
{
    // Reads never create or change the block. A missing block answers zeros, and a block of
    // another length is padded with zeros or cut to size.
    const std::vector<BYTE>* blob = cmd.Device().Store().FindBlob(name);
    std::vector<BYTE> data = blob ? *blob : std::vector<BYTE>();
    data.resize(size);
    cmd.Return(data.data(), DWORD(data.size()));
}

void StoreOut(SimCommand& cmd, const std::string& name, DWORD size)
{
    // The length check comes first, so a wrong length leaves the stored block as it was.
    const BYTE* data = RequireOut(cmd, size);
    Blob(cmd, name, size).assign(data, data + size);
}

void ReturnWord(SimCommand& cmd, DWORD value)
{
    // Big-endian: the default factory scale 0x8000 goes out as 0x80, 0x00.
    BYTE data[2];
    SimPutBe(data, value, 2);
    cmd.Return(data, sizeof data);
}

void ReadLightBlock(SimCommand& cmd)
{
    RequireIn(cmd, kLightBlockSize);
    ReturnBlob(cmd, "light.block", kLightBlockSize);
}

void WriteLightBlock(SimCommand& cmd) { StoreOut(cmd, "light.block", kLightBlockSize); }

void ReadDfdBlock(SimCommand& cmd)
{
    RequireIn(cmd, kDfdBlockSize);
    ReturnBlob(cmd, "dfd.block", kDfdBlockSize);
}

void WriteDfdBlock(SimCommand& cmd) { StoreOut(cmd, "dfd.block", kDfdBlockSize); }

void ReadUssPage(SimCommand& cmd)
{
    RequireIn(cmd, kUssPageSize);
    const std::vector<BYTE> page = SimUssPage(cmd.Device());
    // The fault setting ussReplyBytes can cut the page short: with 10 there, only 10 of its bytes
    // go out.
    cmd.Return(page.data(), std::min<DWORD>(DWORD(page.size()), SimFaultsOf(cmd.Device()).ussReplyBytes));
}

void GetFactoryScale(SimCommand& cmd)
{
    RequireIn(cmd, 2);
    // Answers 0x8000 until a value is set.
    ReturnWord(cmd, cmd.Device().Store().GetInt("scale.factory", 0x8000));
}

void SetFactoryScale(SimCommand& cmd)
{
    const BYTE* data = RequireOut(cmd, 2);
    // The two bytes sent are stored as one number, and SetInt skips the change when the value is
    // equal.
    cmd.Device().Store().SetInt("scale.factory", SimGetBe(data, 2));
}

// Qualifier 0: the regist words; 1: the imprinter position.
std::string RegistName(const SimCommand& cmd)
{
    // The qualifier word at CDB byte 4 picks the block; any other value fails.
    switch (cmd.CdbWord(4))
    {
    case 0x0000: return "regist.data";
    case 0x0001: return "regist.imprinter";
    default: SimCommand::Fail(5, 0x2400);
    }
}

void GetRegist(SimCommand& cmd)
{
    RequireIn(cmd, 4);
    ReturnBlob(cmd, RegistName(cmd), 4);
}

// RegistName is evaluated as an argument, so a bad qualifier fails before StoreOut looks at the
// data.
void SetRegist(SimCommand& cmd) { StoreOut(cmd, RegistName(cmd), 4); }

void GetFeedReference(SimCommand& cmd)
{
    RequireIn(cmd, 2);
    // Answers 128 until a value is set.
    ReturnWord(cmd, cmd.Device().Store().GetInt("feed.reference", 128));
}

void SetFeedReference(SimCommand& cmd)
{
    const BYTE* data = RequireOut(cmd, 2);
    cmd.Device().Store().SetInt("feed.reference", SimGetBe(data, 2));
}

void GetFeedInitialValue(SimCommand& cmd)
{
    RequireIn(cmd, 2);
    // A stored value wins over the fault setting feedInitialValue.
    ReturnWord(cmd, cmd.Device().Store().GetInt("feed.initial", SimFaultsOf(cmd.Device()).feedInitialValue));
}

// The sheet moves with the motors, so the path catches up before a motor changes.
void SetMotor(SimDevice& device, SimMotor& motor, const BYTE* data, DWORD errorCode)
{
    SimPaperUpdate(device);
    const WORD speed = WORD(SimGetBe(data, 2));
    // Only starting a motor can fail. A stop (speed 0) always succeeds, and a failed start leaves
    // the motor's old speed, flags and running state.
    if (speed && errorCode)
    {
        SimStatusOf(device).diagnosticCode = errorCode;
        SimCommand::Fail(4, 0x8004);
    }
    motor.speed = speed;
    // Byte 2 holds the flags; running follows the speed alone.
    motor.flags = data[2];
    motor.running = motor.speed != 0;
}

void MainMotor(SimCommand& cmd)
{
    SimDevice& d = cmd.Device();
    SetMotor(d, SimVendorOf(d).mainMotor, RequireOut(cmd, 3), SimFaultsOf(d).mainMotorError);
}

void ReadSensorStatus(SimCommand& cmd)
{
    // Only the direction is checked. The 4-byte big-endian status is cut to sensorReplyBytes when
    // that value is smaller.
    if (cmd.Direction() != SimDir::In)
        SimCommand::Fail(5, 0x2400);
    BYTE data[4];
    SimPutBe(data, SimSensorStatus(cmd.Device()), 4);
    cmd.Return(data, std::min<DWORD>(sizeof data, SimFaultsOf(cmd.Device()).sensorReplyBytes));
}

void LedState(SimCommand& cmd)
{
    SimVendorState& v = SimVendorOf(cmd.Device());
    // One byte sets ledsOn; five bytes set ledBits from byte 0 and ledMode from byte 2. Any other
    // length fails in RequireOut(cmd, 5).
    if (cmd.BufferLength() == 1)
    {
        v.ledsOn = RequireOut(cmd, 1)[0] != 0;
        return;
    }
    const BYTE* data = RequireOut(cmd, 5);
    v.ledBits = data[0];
    v.ledMode = data[2];
}

void Vendor54(SimCommand& cmd) { SimVendorOf(cmd.Device()).vendor54 = RequireOut(cmd, 1)[0]; }

void ReadAdValues(SimCommand& cmd)
{
    RequireIn(cmd, 16);
    // Only a 16-byte read is taken.
    const std::vector<BYTE> ad = SimAdChannels(cmd.Device());
    cmd.Return(ad.data(), DWORD(ad.size()));
}

// The same sub-code drives two parts, told apart by the data length.
void PickOrJogMotor(SimCommand& cmd)
{
    SimVendorState& v = SimVendorOf(cmd.Device());
    // Eight bytes mean the jog motor: byte 0 is 0x11 to run or 0x12 to stop, bytes 2 and 3 hold
    // the speed, bytes 4 and 5 jogSecond, and byte 7 the flag. Any other length is handled as a
    // 3-byte pick-motor command.
    if (cmd.BufferLength() == 8)
    {
        const BYTE* data = RequireOut(cmd, 8);
        if (data[0] != 0x11 && data[0] != 0x12)
            SimCommand::Fail(5, 0x2600);
        v.jogRunning = data[0] == 0x11;
        v.jogSpeed = WORD(SimGetBe(data + 2, 2));
        v.jogSecond = WORD(SimGetBe(data + 4, 2));
        v.jogFlag = data[7];
        return;
    }
    SetMotor(cmd.Device(), v.pickMotor, RequireOut(cmd, 3), SimFaultsOf(cmd.Device()).pickMotorError);
}

void ActuatorsOrFlatBet(SimCommand& cmd)
{
    SimVendorState& v = SimVendorOf(cmd.Device());
    if (cmd.BufferLength() == 1)
    {
        // Only the low three bits are kept, so 0xFF stores 0x07.
        v.actuators = RequireOut(cmd, 1)[0] & 0x07;
        return;
    }
    // flatBetMotor is passed error code 0, so starting it never fails.
    SetMotor(cmd.Device(), v.flatBetMotor, RequireOut(cmd, 3), 0);
}

void EnterBoot(SimCommand& cmd)
{
    RequireNoData(cmd);
    // Restarts into boot mode, with the same bus absence as E9.
    SimRestartDevice(cmd.Device(), true);
}

// The boot program takes flash writes on the open handle without a restart.
void ChangeBoot(SimCommand& cmd)
{
    RequireNoData(cmd);
    // Only sets a flag in the store, with no restart and no mode change.
    cmd.Device().Store().SetInt("boot.changed", 1);
}

void DfdLight(SimCommand& cmd)
{
    SimStore& store = cmd.Device().Store();
    // Param 0x50 reads the light level and 0x51 writes it; the read answers kDfdLightIdle (80)
    // until a level is written.
    switch (Param(cmd))
    {
    case 0x50:
    {
        RequireIn(cmd, 1);
        const BYTE value = BYTE(store.GetInt("dfd.light", SimSensors::kDfdLightIdle));
        cmd.Return(&value, 1);
        break;
    }
    // A written value is one byte, from 0 to 255.
    case 0x51: store.SetInt("dfd.light", RequireOut(cmd, 1)[0]); break;
    default: SimCommand::Fail(5, 0x2400);
    }
}

void Reselect(SimCommand& cmd)
{
    RequireNoData(cmd);
    // Like EnterBoot, but the unit comes back running its firmware.
    SimRestartDevice(cmd.Device(), false);
}

void DfdAdjust(SimCommand& cmd) { SimVendorOf(cmd.Device()).dfdAdjustOn = RequireOut(cmd, 1)[0] != 0; }

void FlushImprinter(SimCommand& cmd)
{
    SimVendorState& v = SimVendorOf(cmd.Device());
    // Keeps the last byte sent and counts every flush.
    v.lastImprinterFlush = RequireOut(cmd, 1)[0];
    v.imprinterFlushes++;
}

void ReadVendorCD(SimCommand& cmd)
{
    RequireIn(cmd, 1);
    // Answers the stored vendorCD byte as it is.
    cmd.Return(&SimVendorOf(cmd.Device()).vendorCD, 1);
}

void Fan(SimCommand& cmd) { SimVendorOf(cmd.Device()).fanOn = RequireOut(cmd, 1)[0] != 0; }

void ImprinterStatus(SimCommand& cmd)
{
    RequireIn(cmd, 10);
    const std::vector<BYTE>& status = SimVendorOf(cmd.Device()).imprinterStatus;
    cmd.Return(status.data(), DWORD(status.size()));
}

void ReadVendorDB(SimCommand& cmd)
{
    RequireIn(cmd, 1);
    // Answers vendorDC, the byte that sub-code 0xDC writes.
    cmd.Return(&SimVendorOf(cmd.Device()).vendorDC, 1);
}

void WriteVendorDC(SimCommand& cmd) { SimVendorOf(cmd.Device()).vendorDC = RequireOut(cmd, 1)[0]; }

void CommandFA(SimCommand& cmd)
{
    RequireNoData(cmd);
    // A counter only; no other state changes.
    SimVendorOf(cmd.Device()).commandFA++;
}

void CommandFB(SimCommand& cmd)
{
    RequireNoData(cmd);
    SimVendorOf(cmd.Device()).commandFB++;
}

void InitializeMechanism(SimCommand& cmd)
{
    RequireNoData(cmd);
    SimVendorState& v = SimVendorOf(cmd.Device());
    v.initializeCount++;
    // All three motors go back to a default SimMotor and the jog motor stops; the lamps, the fan
    // and the stored blocks keep their state.
    v.mainMotor = v.pickMotor = v.flatBetMotor = SimMotor();
    v.jogRunning = false;
    v.actuators = 0;
}

const SimRegistrar s_readLight(SimTable::Vendor, 0x1E, &ReadLightBlock);
const SimRegistrar s_writeLight(SimTable::Vendor, 0x1F, &WriteLightBlock);
const SimRegistrar s_readDfd(SimTable::Vendor, 0x20, &ReadDfdBlock);
const SimRegistrar s_writeDfd(SimTable::Vendor, 0x21, &WriteDfdBlock);
const SimRegistrar s_readUss(SimTable::Vendor, 0x29, &ReadUssPage);
const SimRegistrar s_getScale(SimTable::Vendor, 0x43, &GetFactoryScale);
const SimRegistrar s_setScale(SimTable::Vendor, 0x44, &SetFactoryScale);
const SimRegistrar s_getRegist(SimTable::Vendor, 0x47, &GetRegist);
const SimRegistrar s_setRegist(SimTable::Vendor, 0x48, &SetRegist);
const SimRegistrar s_getFeedRef(SimTable::Vendor, 0x4D, &GetFeedReference);
const SimRegistrar s_setFeedRef(SimTable::Vendor, 0x4E, &SetFeedReference);
const SimRegistrar s_getFeedInit(SimTable::Vendor, 0x4F, &GetFeedInitialValue);
const SimRegistrar s_mainMotor(SimTable::Vendor, 0x50, &MainMotor);
const SimRegistrar s_sensorStatus(SimTable::Vendor, 0x52, &ReadSensorStatus);
const SimRegistrar s_ledState(SimTable::Vendor, 0x53, &LedState);
const SimRegistrar s_vendor54(SimTable::Vendor, 0x54, &Vendor54);
const SimRegistrar s_adValues(SimTable::Vendor, 0x55, &ReadAdValues);
const SimRegistrar s_pickJog(SimTable::Vendor, 0x5E, &PickOrJogMotor);
const SimRegistrar s_actuators(SimTable::Vendor, 0x5F, &ActuatorsOrFlatBet);
const SimRegistrar s_enterBoot(SimTable::Vendor, 0x65, &EnterBoot);
const SimRegistrar s_changeBoot(SimTable::Vendor, 0x66, &ChangeBoot);
const SimRegistrar s_dfdLight(SimTable::Vendor, 0x80, &DfdLight);
// Of the vendor sub-codes here, only reselect is registered with SIM_IN_BOOT.
const SimRegistrar s_reselect(SimTable::Vendor, 0xC7, &Reselect, SIM_IN_BOOT);
const SimRegistrar s_dfdAdjust(SimTable::Vendor, 0xC9, &DfdAdjust);
const SimRegistrar s_flushImprinter(SimTable::Vendor, 0xCC, &FlushImprinter);
const SimRegistrar s_vendorCD(SimTable::Vendor, 0xCD, &ReadVendorCD);
const SimRegistrar s_fan(SimTable::Vendor, 0xCE, &Fan);
const SimRegistrar s_imprinterStatus(SimTable::Vendor, 0xD6, &ImprinterStatus);
const SimRegistrar s_vendorDB(SimTable::Vendor, 0xDB, &ReadVendorDB);
const SimRegistrar s_vendorDC(SimTable::Vendor, 0xDC, &WriteVendorDC);
const SimRegistrar s_commandFA(SimTable::Vendor, 0xFA, &CommandFA);
const SimRegistrar s_commandFB(SimTable::Vendor, 0xFB, &CommandFB);
const SimRegistrar s_initialize(SimTable::Vendor, 0xFC, &InitializeMechanism);
} // namespace

// The sixteen A/D channels start at 0x80 and the ultrasonic page starts as kUssPageSize zero
// bytes, before the defaults below are set.
SimVendorState::SimVendorState() : adValues(16, 0x80), ussPage(kUssPageSize)
{
    // A healthy unit without paper: feed sensor level, paper-detect channel low (the idle levels
    // of channels 2 and 3; the sensors move them).
    adValues[2] = 100;
    adValues[3] = 40;
    ussPage[7] = 130; // sonic level
    ussPage[8] = 10;  // noise
}

SimVendorState& SimVendorOf(SimDevice& device) { return device.Component<SimVendorState>(); }

// Sub-code 0x52 reads the sensor status through this function, which gives the same word as
// SimSensorStatusNow.
DWORD SimSensorStatus(SimDevice& device) { return SimSensorStatusNow(device); }
