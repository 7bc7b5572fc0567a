#include "SimBus.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "AspiTargetPort.h"
#include "DeviceNotify.h"
#include "SimControl.h"
#include "SimControlChannel.h"
#include "StiCdb.h"
#include "StiDevicePort.h"

namespace
{
SimDir DirOfSti(DWORD direction)
{
    return direction == STICDB_DIR_IN ? SimDir::In : direction == STICDB_DIR_OUT ? SimDir::Out : SimDir::None;
}

class SimStiPort final : public StiDevicePort
{
public:
    SimStiPort(std::shared_ptr<SimDevice> device, const SimInstallOptions& o)
        : m_device(std::move(device)), m_options(o)
    {
    }

    std::string LocalName() const override { return m_options.localName; }
    std::string InternalName() const override { return m_options.internalName; }
    std::string DevicePath() const override { return m_options.devicePath; }
    bool IsPresent() const override { return m_device->IsPresent(); }
    bool Acquire() override { return m_device->Acquire(); }
    void Release() override { m_device->Release(); }
    Status Execute(const BYTE* cdb, int cdbLength, DWORD direction, BYTE* data, DWORD length,
                   DWORD* moved) override
    {
        SimResult r = m_device->Execute(cdb, cdbLength, DirOfSti(direction), data, length);
        *moved = r.moved;
        return r.status == SimStatus::Good    ? Status::Good
               : r.status == SimStatus::Check ? Status::Check
                                              : Status::Gone;
    }

private:
    std::shared_ptr<SimDevice> m_device;
    SimInstallOptions m_options;
};

class SimAspiTarget final : public AspiTargetPort
{
public:
    explicit SimAspiTarget(std::shared_ptr<SimDevice> device) : m_device(std::move(device)) {}

    Status Execute(const BYTE* cdb, int cdbLength, BYTE dirFlags, BYTE* data, DWORD length, DWORD* moved,
                   BYTE* sense, DWORD senseLength) override
    {
        SimDir dir = dirFlags == 0x08 ? SimDir::In : dirFlags == 0x10 ? SimDir::Out : SimDir::None;
        // The command and its automatic REQUEST SENSE are one transaction of the device.
        std::lock_guard<std::recursive_mutex> lock(m_device->Mutex());
        SimResult r = m_device->Execute(cdb, cdbLength, dir, data, length);
        *moved = r.moved;
        if (r.status == SimStatus::Absent)
            return Status::Gone;
        if (r.status == SimStatus::Busy)
            return Status::Busy;
        if (r.status == SimStatus::Good)
            return Status::Good;
        const BYTE requestSense[6] = {0x03, 0, 0, 0, BYTE(senseLength), 0};
        if (senseLength)
            m_device->Execute(requestSense, 6, SimDir::In, sense, senseLength);
        return Status::Check;
    }

private:
    std::shared_ptr<SimDevice> m_device;
};

struct Installed
{
    std::shared_ptr<SimDevice> device;
    SimInstallOptions options;
    std::shared_ptr<SimStiPort> sti;
    std::shared_ptr<SimAspiTarget> aspi;
    int listener = 0;
};

std::mutex g_lock;
std::shared_ptr<Installed> g_installed;
// The control channel of the unit that SXH_SIMULATOR started; made once, ended at exit. Its own
// lock: the unit, under its lock, tells the channel when it has been taken.
std::mutex g_controlLock;
std::unique_ptr<SimControlServer> g_control;
std::string g_startProblem;

void Detach(const std::shared_ptr<Installed>& inst)
{
    if (!inst)
        return;
    inst->device->RemoveBusListener(inst->listener);
    if (inst->sti)
        StiRemoveDevicePort(inst->sti);
    if (inst->aspi)
        AspiRemoveTarget(inst->aspi);
}

void Attach(const std::shared_ptr<Installed>& inst)
{
    if (!inst)
        return;
    if (inst->options.sti)
    {
        StiAddDevicePort(inst->sti);
        std::string path = inst->options.devicePath;
        inst->listener =
            inst->device->AddBusListener([path](bool present) { SxhBroadcastDeviceChange(present, path); });
    }
    if (inst->options.aspi)
        AspiAddTarget(inst->options.adapter, inst->options.target, inst->aspi);
}

std::shared_ptr<Installed> Make(std::shared_ptr<SimDevice> device, const SimInstallOptions& options)
{
    auto inst = std::make_shared<Installed>();
    inst->device = device;
    inst->options = options;
    inst->sti = std::make_shared<SimStiPort>(device, options);
    inst->aspi = std::make_shared<SimAspiTarget>(device);
    return inst;
}

// Swaps the installed unit; answers the one that was there.
std::shared_ptr<Installed> Swap(std::shared_ptr<Installed> next)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Detach(g_installed);
    std::shared_ptr<Installed> prev = std::move(g_installed);
    g_installed = std::move(next);
    Attach(g_installed);
    return prev;
}

// At exit the unit's state is saved (someone may still hold the unit) and it leaves the stand-ins.
struct Uninstaller
{
    ~Uninstaller()
    {
        // No request may reach a unit that is going away. The server ends outside its lock, which
        // the unit may want while a request holds the unit.
        std::unique_ptr<SimControlServer> control;
        {
            std::lock_guard<std::mutex> lock(g_controlLock);
            control = std::move(g_control);
        }
        control.reset();
        std::shared_ptr<Installed> last = Swap(nullptr);
        if (last)
            last->device->Flush();
    }
} g_uninstaller;

const bool g_registered = []
{
    StiRegisterModules();
    AspiRegisterModule();
    StiAddStartupHook(&SimStartFromEnvironment);
    AspiAddStartupHook(&SimStartFromEnvironment);
    return true;
}();
} // namespace

std::shared_ptr<SimDevice> SimInstalledDevice()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_installed ? g_installed->device : nullptr;
}

void SimStartFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       const char* value = std::getenv("SXH_SIMULATOR");
                       if (!value || !*value || std::strcmp(value, "0") == 0)
                           return;
                       std::string path = std::strcmp(value, "1") == 0 ? std::string() : std::string(value);
                       auto device = std::make_shared<SimDevice>(path);
                       // The unit has already said why on the debug output; the tool then finds
                       // no device, as with no unit at all.
                       const std::string damage = device->StateFileDamage();
                       if (!damage.empty())
                       {
                           std::lock_guard<std::mutex> lock(g_lock);
                           g_startProblem = SimDevice::NotOfferedText(damage);
                           return;
                       }
                       // Whoever holds a unit kept in a state file serves its channel: a tool
                       // that takes the unit over from another one serves it from then on.
                       device->OnTaken(
                           []
                           {
                               std::lock_guard<std::mutex> lock(g_controlLock);
                               if (g_control)
                                   g_control->TakePath();
                           });
                       const bool held = device->Acquire();
                       Swap(Make(device, SimInstallOptions()));
                       auto control = std::make_unique<SimControlServer>(
                           SimControlSocketPath(SimControlFolder(), value, long(getpid())), held);
                       if (!control->Serving())
                           std::fprintf(stderr, "The simulated unit takes no control requests: %s\n",
                                        control->Problem().c_str());
                       std::lock_guard<std::mutex> lock(g_controlLock);
                       g_control = std::move(control);
                   });
}

std::string SimStartProblem()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_startProblem;
}

void SimPlugInNextUnit(std::shared_ptr<SimDevice> next, SimInstallOptions options)
{
    SimStartFromEnvironment();
    std::shared_ptr<Installed> gone = Swap(Make(std::move(next), options));
    // Announced outside the bus lock: the windows that hear it may ask the bus again at once.
    if (gone && gone->options.sti)
        SxhBroadcastDeviceChange(false, gone->options.devicePath);
    if (options.sti)
        SxhBroadcastDeviceChange(true, options.devicePath);
}

SimInstallGuard::SimInstallGuard(std::shared_ptr<SimDevice> device, SimInstallOptions options)
    : m_device(device)
{
    SimStartFromEnvironment();
    m_previous = Swap(Make(std::move(device), options));
}

SimInstallGuard::~SimInstallGuard()
{
    Swap(std::static_pointer_cast<Installed>(m_previous));
}
