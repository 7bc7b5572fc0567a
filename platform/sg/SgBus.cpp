/*
 * Keeps the process's list of scanner units under the sysfs root and follows their comings and
 * goings through the kernel's uevent netlink socket. Each entry wraps one SgUnit shared by a Still
 * Image device port and, when its address fits, an ASPI target. Rescan compares a fresh listing
 * with the entries under m_lock, removes the ports of vanished units and marks them gone, adds
 * ports for new ones, and only then announces the changes outside the lock. A listener thread
 * polls the socket together with an eventfd that the destructor writes to stop it. The bus is
 * built once by SgStartFromEnvironment, which is reached through the Still Image and ASPI startup
 * hooks registered at static initialisation, and a static stopper destroys it at exit.
 */
#include "SgBus.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AspiTargetPort.h"
#include "DeviceNotify.h"
#include "SgIo.h"
#include "Sti.h"
#include "StiCdb.h"
#include "StiDevicePort.h"
#include "WinTime.h"

// One unit on the bus, shared by its Still Image device and its ASPI target: the one exclusive
// handle of this process on the node, held while anyone in the process holds the unit.
class SgUnit
{
public:
    SgUnit(std::string node, unsigned long defaultTimeoutMs)
        : m_node(std::move(node)), m_defaultTimeout(defaultTimeoutMs)
    {
    }

    const std::string& Node() const { return m_node; }
    bool IsGone() const { return m_gone; }

    // The node exists and this user may open it; a refusal is reported once per appearance.
    bool IsUsable()
    {
        // A missing node is not reported. Only a node that exists but is not both readable and
        // writable leads to the denial report.
        if (m_gone || ::access(m_node.c_str(), F_OK) != 0)
            return false;
        if (::access(m_node.c_str(), R_OK | W_OK) == 0)
            return true;
        ReportDenied();
        return false;
    }

    // The device manager gives a new node its owner and mode just after the kernel announced it:
    // waits a little for that before the arrival is announced, so that the windows that hear it
    // can open the unit at once.
    void WaitUntilOpenable(std::chrono::milliseconds limit)
    {
        // Checks every 20 ms until the node is readable and writable, the unit is marked gone, or
        // the limit runs out. It returns silently in each of these cases.
        auto until = std::chrono::steady_clock::now() + limit;
        while (!m_gone && ::access(m_node.c_str(), R_OK | W_OK) != 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Leaves the bus: every holder's next command finds it gone. A command that runs now closes
    // the node itself when it returns, so the removal need not wait for it.
    void MarkGone()
    {
        m_gone = true;
        // When another call holds m_execLock, closing here would pull the handle from under a
        // running command. Execute checks m_gone after its command, then closes the handle and
        // clears the holds itself.
        std::unique_lock<std::mutex> lock(m_execLock, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        m_handle.Close();
        m_holds = 0;
    }

    // false with errno's value in *error when the node cannot be opened (EBUSY: held elsewhere).
    bool Acquire(int* error = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_execLock);
        if (m_gone)
        {
            if (error)
                *error = ENODEV;
            return false;
        }
        // Only the first holder opens the node; later holders only add to the count. With the
        // Still Image port and the ASPI target both holding, m_holds is 2, and the node closes
        // only after both release.
        if (m_holds == 0 && !OpenLocked(error))
            return false;
        ++m_holds;
        return true;
    }

    void Release()
    {
        std::lock_guard<std::mutex> lock(m_execLock);
        // A Release without a hold is ignored, so the count never goes below zero.
        if (m_holds > 0 && --m_holds == 0)
            m_handle.Close();
    }

    // The node's limit as its last open read it; a node not open now is opened for the question.
    DWORD TransferLimit()
    {
        std::lock_guard<std::mutex> lock(m_execLock);
        // An open handle is used as it is, so a holder's open is never closed here. A temporary
        // open is closed at once and leaves m_holds unchanged.
        if (!m_gone && !m_handle.IsOpen() && OpenLocked())
            m_handle.Close();
        return m_handle.MaxTransfer();
    }

    // Without a holder the node is opened for this command only.
    SgMapped Execute(const BYTE* cdb, int cdbLength, SgDir dir, BYTE* data, DWORD length, DWORD timeoutMs,
                     BYTE* sense, DWORD senseLength, DWORD* senseWritten, int* openError)
    {
        std::lock_guard<std::mutex> lock(m_execLock);
        *openError = 0;
        if (m_gone)
            return SgMapped{SgOutcome::Gone, 0};
        bool temporary = false;
        if (!m_handle.IsOpen())
        {
            if (!OpenLocked(openError))
                return SgMapped{*openError == EBUSY ? SgOutcome::Busy : SgOutcome::Gone, 0};
            temporary = true;
        }
        // A timeout of 0 takes the unit's default. The scaled count is divided by 1000, rounding
        // up, with a floor of 1: a scaled count of 1500 gives 2, and a scale that shrinks a short
        // period never yields 0.
        DWORD realMs = DWORD(std::max<long long>(
            1, (SxhScaledDuration(timeoutMs ? timeoutMs : DWORD(m_defaultTimeout)).count() + 999) / 1000));
        SgMapped m =
            m_handle.Execute(cdb, cdbLength, dir, data, length, realMs, sense, senseLength, senseWritten);
        if (temporary)
            m_handle.Close();
        // A Gone outcome, or a removal during the command, closes the handle and drops every hold.
        // A later command opens the node again only while the unit is not marked gone.
        if (m.outcome == SgOutcome::Gone || m_gone)
        {
            m_handle.Close();
            m_holds = 0;
        }
        return m;
    }

private:
    // Refusals by permission (EACCES, EPERM) trigger the one-time report. Every failure hands its
    // errno to the caller when one is asked for.
    bool OpenLocked(int* errorOut = nullptr)
    {
        int error = 0;
        if (m_handle.Open(m_node, &error))
            return true;
        if (error == EACCES || error == EPERM)
            ReportDenied();
        if (errorOut)
            *errorOut = error;
        return false;
    }

    void ReportDenied()
    {
        // exchange lets only the first of any number of concurrent callers print, once for each
        // SgUnit.
        if (!m_deniedReported.exchange(true))
            std::fprintf(stderr, "%s\n", SgAccessDeniedMessage(m_node).c_str());
    }

    const std::string m_node;
    const unsigned long m_defaultTimeout;
    std::atomic<bool> m_gone{false};
    std::atomic<bool> m_deniedReported{false};
    std::mutex m_execLock;
    SgHandle m_handle;
    int m_holds = 0;
};

namespace
{
SgDir DirOfSti(DWORD direction)
{
    // Any direction that is neither in nor out runs the command without a data phase.
    return direction == STICDB_DIR_IN ? SgDir::In : direction == STICDB_DIR_OUT ? SgDir::Out : SgDir::None;
}
} // namespace

class SgStiPort final : public StiDevicePort
{
public:
    SgStiPort(std::shared_ptr<SgUnit> unit, std::string localName, std::string internalName, std::string path)
        : m_unit(std::move(unit)), m_localName(std::move(localName)), m_internalName(std::move(internalName)),
          m_path(std::move(path))
    {
    }

    std::string LocalName() const override { return m_localName; }
    std::string InternalName() const override { return m_internalName; }
    std::string DevicePath() const override { return m_path; }
    bool IsPresent() const override { return m_unit->IsUsable(); }
    bool Acquire() override { return m_unit->Acquire(); }
    void Release() override { m_unit->Release(); }
    DWORD TransferLimit() override { return m_unit->TransferLimit(); }
    std::string NodeName() const override { return m_unit->Node(); }

    Status Execute(const BYTE* cdb, int cdbLength, DWORD direction, BYTE* data, DWORD length,
                   DWORD* moved) override
    {
        *moved = 0;
        std::lock_guard<std::mutex> lock(m_senseLock);
        // The sense came with the failed command (auto sense) and the unit has let it go: the
        // driver's REQUEST SENSE that follows is answered from it.
        if (cdbLength > 0 && cdb[0] == 0x03 && m_senseLength && !m_unit->IsGone())
        {
            // Copies no more than the stored sense and no more than the caller's buffer, and
            // nothing unless the direction is in and a buffer is given. With length 18 and 32
            // bytes stored, 18 are copied. The stored sense is dropped either way.
            DWORD n = std::min<DWORD>(direction == STICDB_DIR_IN && data ? length : 0, m_senseLength);
            if (n)
                std::memcpy(data, m_sense, n);
            *moved = n;
            m_senseLength = 0;
            return Status::Good;
        }
        // Every other command throws away the stored sense, so a REQUEST SENSE is answered only
        // for the command just before it.
        m_senseLength = 0;
        DWORD senseWritten = 0;
        int openError = 0;
        SgMapped m = m_unit->Execute(cdb, cdbLength, DirOfSti(direction), data, length, 0, m_sense,
                                     sizeof m_sense, &senseWritten, &openError);
        *moved = m.moved;
        switch (m.outcome)
        {
        case SgOutcome::Good:
            return Status::Good;
        case SgOutcome::Check:
            m_senseLength = senseWritten;
            return Status::Check;
        case SgOutcome::TooLong:
            // A transfer over the node's limit becomes a check condition, and its sense is built
            // from that limit. The driver's following REQUEST SENSE then reads it through the path
            // above.
            StiMakeLengthSense(m_sense, m_unit->TransferLimit());
            m_senseLength = STI_LENGTH_SENSE_SIZE;
            return Status::Check;
        case SgOutcome::TimedOut:
            return Status::TimedOut;
        // The Still Image side has no busy status, so a unit held elsewhere is reported as a plain
        // failure.
        case SgOutcome::Busy:
        case SgOutcome::NoAnswer:
            return Status::Failed;
        case SgOutcome::Gone:
        default:
            return Status::Gone;
        }
    }

private:
    std::shared_ptr<SgUnit> m_unit;
    std::string m_localName, m_internalName, m_path;
    std::mutex m_senseLock;
    BYTE m_sense[64] = {};
    DWORD m_senseLength = 0;
};

class SgAspiTarget final : public AspiTargetPort
{
public:
    explicit SgAspiTarget(std::shared_ptr<SgUnit> unit) : m_unit(std::move(unit)) {}

    DWORD TransferLimit() override { return m_unit->TransferLimit(); }

    void SetTimeout(DWORD seconds) override
    {
        // Seconds become milliseconds, capped so the product fits a DWORD. 4000000 s gives
        // 4000000000 ms, while 4294968 s would wrap, so anything above the cap takes the cap. 0
        // stays 0, which selects the unit's default timeout.
        m_timeoutMs = seconds > 4000000 ? 4000000000u : seconds * 1000;
    }

    Status Execute(const BYTE* cdb, int cdbLength, BYTE dirFlags, BYTE* data, DWORD length, DWORD* moved,
                   BYTE* sense, DWORD senseLength) override
    {
        *moved = 0;
        {
            // The library holds the unit from its first command until the program frees it, as
            // the Still Image side holds it while locked.
            std::lock_guard<std::mutex> lock(m_holdLock);
            int error = 0;
            // A hold, once taken, lasts across commands until Unloaded. An Acquire refused with
            // EBUSY reports Busy; any other refusal, ENODEV among them, reports Gone.
            if (!m_holding && !m_unit->Acquire(&error))
                return error == EBUSY ? Status::Busy : Status::Gone;
            m_holding = true;
        }
        // Any other flag value, both bits together included, runs without a data phase. Sense goes
        // straight into the caller's buffer; nothing is kept for later.
        SgDir dir = dirFlags == 0x08 ? SgDir::In : dirFlags == 0x10 ? SgDir::Out : SgDir::None;
        DWORD senseWritten = 0;
        int openError = 0;
        SgMapped m = m_unit->Execute(cdb, cdbLength, dir, data, length, m_timeoutMs, sense, senseLength,
                                     &senseWritten, &openError);
        *moved = m.moved;
        switch (m.outcome)
        {
        case SgOutcome::Good:
            return Status::Good;
        case SgOutcome::Check:
            return Status::Check;
        case SgOutcome::Busy:
            return Status::Busy;
        case SgOutcome::TimedOut:
            return Status::TimedOut;
        case SgOutcome::TooLong:
            return Status::TooLong;
        case SgOutcome::NoAnswer:
        case SgOutcome::Gone:
        default:
            return Status::Gone;
        }
    }

    // Gives back the hold taken by the first command. Further calls release nothing.
    void Unloaded() override
    {
        std::lock_guard<std::mutex> lock(m_holdLock);
        if (m_holding)
            m_unit->Release();
        m_holding = false;
    }

private:
    std::shared_ptr<SgUnit> m_unit;
    std::atomic<DWORD> m_timeoutMs{0};
    std::mutex m_holdLock;
    bool m_holding = false;
};

// ordinal tells apart units of the same vendor and model in their local name. path is the device
// path used in the add and remove announcements.
struct SgBus::Entry
{
    SgUnitInfo info;
    int ordinal = 1;
    int adapter = -1; // -1: not on the ASPI buses
    std::string path;
    std::shared_ptr<SgUnit> unit;
    std::shared_ptr<SgStiPort> sti;
    std::shared_ptr<SgAspiTarget> aspi;
};

namespace
{
// Vendor and model are not compared: the node and the full host, channel, target and lun address
// decide.
bool SameUnit(const SgUnitInfo& a, const SgUnitInfo& b)
{
    return a.node == b.node && a.hctl.host == b.hctl.host && a.hctl.channel == b.hctl.channel &&
           a.hctl.target == b.hctl.target && a.hctl.lun == b.hctl.lun;
}
} // namespace

SgBus::SgBus(SgBusOptions options) : m_options(std::move(options)) {}

SgBus::~SgBus()
{
    // The listener is stopped through the eventfd and joined before its descriptors are closed,
    // because it polls both of them.
    if (m_listener.joinable())
    {
        uint64_t one = 1;
        if (::write(m_wake, &one, sizeof one) < 0)
            std::perror("eventfd");
        m_listener.join();
    }
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_wake >= 0)
        ::close(m_wake);
    std::lock_guard<std::mutex> lock(m_lock);
    // The ports are withdrawn and each unit is marked gone, so a holder still keeping a port finds
    // the unit gone on its next command.
    for (auto& e : m_entries)
    {
        StiRemoveDevicePort(e->sti);
        if (e->aspi)
            AspiRemoveTarget(e->aspi);
        e->unit->MarkGone();
    }
    m_entries.clear();
}

void SgBus::Rescan(bool announce)
{
    // The listing is read before m_lock is taken.
    std::vector<SgUnitInfo> now = SgListScanners(m_options.sysRoot);
    std::vector<std::string> gone;
    std::vector<std::shared_ptr<Entry>> arrived;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end();)
        {
            auto& e = *it;
            bool stays = std::any_of(now.begin(), now.end(),
                                     [&](const SgUnitInfo& u) { return SameUnit(u, e->info); });
            if (stays)
            {
                ++it;
                continue;
            }
            // The ports are withdrawn from their registries before the unit is marked gone.
            StiRemoveDevicePort(e->sti);
            if (e->aspi)
                AspiRemoveTarget(e->aspi);
            e->unit->MarkGone();
            gone.push_back(e->path);
            it = m_entries.erase(it);
        }
        for (const SgUnitInfo& u : now)
        {
            if (std::any_of(m_entries.begin(), m_entries.end(),
                            [&](const std::shared_ptr<Entry>& e) { return SameUnit(u, e->info); }))
                continue;
            auto e = std::make_shared<Entry>();
            e->info = u;
            // The smallest number not taken by a listed unit of the same vendor and model.
            while (std::any_of(m_entries.begin(), m_entries.end(),
                               [&](const std::shared_ptr<Entry>& o) {
                                   return o->info.vendor == u.vendor && o->info.model == u.model &&
                                          o->ordinal == e->ordinal;
                               }))
                ++e->ordinal;
            // One ASPI adapter per SCSI host and channel, the smallest free one; targets keep their id.
            for (auto& o : m_entries)
                if (o->adapter >= 0 && o->info.hctl.host == u.hctl.host &&
                    o->info.hctl.channel == u.hctl.channel)
                    e->adapter = o->adapter;
            if (e->adapter < 0)
                for (int a = 0; a < 7 && e->adapter < 0; ++a)
                    if (std::none_of(m_entries.begin(), m_entries.end(),
                                     [&](const std::shared_ptr<Entry>& o) { return o->adapter == a; }))
                        e->adapter = a;
            e->path = SgDevicePath(u);
            e->unit = std::make_shared<SgUnit>(m_options.devRoot + "/" + u.node, m_options.defaultTimeoutMs);
            e->sti =
                std::make_shared<SgStiPort>(e->unit, SgLocalName(u, e->ordinal), SgInternalName(u), e->path);
            StiAddDevicePort(e->sti);
            // Only targets 0 to 6 at lun 0 get an ASPI target. Every other unit gets -1, so it
            // never claims an adapter number that later units could take or share.
            if (e->adapter >= 0 && u.hctl.target >= 0 && u.hctl.target < 7 && u.hctl.lun == 0)
            {
                e->aspi = std::make_shared<SgAspiTarget>(e->unit);
                AspiAddTarget(e->adapter, u.hctl.target, e->aspi);
            }
            else
                e->adapter = -1;
            arrived.push_back(e);
            m_entries.push_back(e);
        }
    }
    // A rescan without announcement still updates the lists and the port registries.
    if (!announce)
        return;
    // Announced outside the lock: the windows that hear it may ask the lists again at once.
    for (auto& p : gone)
        SxhBroadcastDeviceChange(false, p);
    for (auto& e : arrived)
    {
        // Arrivals are waited for one after another, up to 2 s each, before each is announced.
        e->unit->WaitUntilOpenable(std::chrono::seconds(2));
        SxhBroadcastDeviceChange(true, e->path);
    }
}

void SgBus::OnUevent(const SgUevent& event)
{
    // Any scsi_generic event, whatever its action, leads to a full rescan with Rescan's default
    // argument. Events of other subsystems are ignored.
    if (event.subsystem == "scsi_generic")
        Rescan();
}

std::vector<SgBus::Listed> SgBus::Units() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<Listed> out;
    for (auto& e : m_entries)
        out.push_back(Listed{e->info, e->sti->LocalName(), e->path, e->adapter,
                             e->adapter >= 0 ? e->info.hctl.target : -1});
    return out;
}

bool SgBus::StartListening()
{
    // A second call does nothing and returns true.
    if (m_listener.joinable())
        return true;
    int s = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (s < 0)
        return false;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = 1; // the kernel's own events
    int w = ::eventfd(0, EFD_CLOEXEC);
    // On a failure both descriptors are closed and nothing is stored, so no listener runs and the
    // destructor has nothing to close.
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || w < 0)
    {
        ::close(s);
        if (w >= 0)
            ::close(w);
        return false;
    }
    m_socket = s;
    m_wake = w;
    // The thread gets the descriptors by value; the members keep them for the destructor.
    m_listener = std::thread(&SgBus::Listen, this, s, w);
    return true;
}

void SgBus::Listen(int socket, int wake)
{
    std::vector<char> buffer(8192);
    for (;;)
    {
        pollfd fds[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
        // Waits with no timeout. An interrupted wait is retried; any other poll error ends the
        // thread.
        if (::poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake event ends the loop even when a uevent is waiting too.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_nl from{};
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        // MSG_DONTWAIT keeps a spurious readiness from blocking the thread. A read of zero bytes
        // is skipped.
        ssize_t n = ::recvmsg(socket, &msg, MSG_DONTWAIT);
        if (n <= 0)
        {
            if (n < 0 && errno == ENOBUFS)
                Rescan(); // events were lost: read the whole state again
            continue;
        }
        // Only the kernel sends with a source pid of 0; messages from user-space senders are
        // dropped.
        if (from.nl_pid != 0) // only the kernel speaks for devices
            continue;
        SgUevent event;
        if (SgParseUevent(buffer.data(), size_t(n), event))
            OnUevent(event);
    }
}

namespace
{
std::mutex g_busLock;
std::unique_ptr<SgBus> g_bus;

struct BusStopper
{
    // At exit, resetting g_bus runs ~SgBus, which stops and joins the listener thread.
    ~BusStopper()
    {
        std::lock_guard<std::mutex> lock(g_busLock);
        g_bus.reset();
    }
} g_busStopper;

// Runs at static initialisation. Both startup hooks point at the same function, and call_once
// there makes the bus start only once.
const bool g_registered = []
{
    StiRegisterModules();
    AspiRegisterModule();
    StiAddStartupHook(&SgStartFromEnvironment);
    AspiAddStartupHook(&SgStartFromEnvironment);
    return true;
}();
} // namespace

void SgStartFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       const char* value = std::getenv("SXH_SIMULATOR");
                       // With a simulator selected no bus is built, and call_once still counts as
                       // done, so later hook calls build none either.
                       if (value && *value && std::strcmp(value, "0") != 0)
                           return; // the simulated unit only
                       // The lock is held through construction, listener start and the first scan,
                       // so the stopper cannot reset the bus halfway. A failed StartListening is
                       // ignored: the bus still lists what is there now but does not follow later
                       // changes.
                       std::lock_guard<std::mutex> lock(g_busLock);
                       g_bus = std::make_unique<SgBus>();
                       g_bus->StartListening();
                       // What is there at start-up is no arrival; and nobody listens yet.
                       g_bus->Rescan(false);
                   });
}
