// The simulated SX-H480 behind a real SCSI generic node of the guest's kernel: a user-space target
// on the command ring of the kernel's TCMU backstore (/dev/uioN), exported to the same kernel by
// tcm_loop, so the kernel attaches /dev/sgN for it. When the unit leaves the bus (a restart, or a
// test's removal) its LUN is unlinked, so the kernel removes the SCSI device and its node; when it
// comes back the LUN is linked again. A control socket sets the simulator's knobs for the tests.
//
// sxh_guest_unit UIO BACKSTORE LUN_LINK CONTROL_SOCKET
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "GuestControl.h"
#include "GuestRing.h"
#include "SimCommandHold.h"
#include "SimDevice.h"
#include "SimFlash.h"
#include "SimMemory.h"
#include "SimPaperPath.h"
#include "WinTestHooks.h"

namespace
{
// A SCSI target knows each command's data direction from the command itself; the ring does not
// carry it. These are the SX-H480's commands that move data, as the simulated unit serves them.
SimDir DirectionOf(const BYTE* cdb)
{
    auto in = [](BYTE c, std::initializer_list<int> list)
    {
        for (int v : list)
            if (c == v)
                return true;
        return false;
    };
    switch (cdb[0])
    {
    case 0x28:
        return SimDir::In;
    case 0x2A:
        return SimDir::Out;
    case 0xFF:
    {
        if (cdb[2] == 0x80) // the DFD light: read 0x50 and the waveform, write 0x51
            return (cdb[3] << 16 | cdb[4] << 8 | cdb[5]) == 0x51 ? SimDir::Out : SimDir::In;
        if (in(cdb[2],
               {0x1F, 0x21, 0x44, 0x48, 0x4E, 0x50, 0x53, 0x54, 0x5E, 0x5F, 0xA1, 0xC9, 0xCC, 0xCE, 0xDC}))
            return SimDir::Out;
        return SimDir::In;
    }
    default:
        if (in(cdb[0], {0x15, 0x1B, 0x1D, 0x24, 0x2D, 0x3C, 0xD6, 0xE1, 0xE2, 0xE3}))
            return SimDir::Out;
        return SimDir::In;
    }
}

void Log(const char* fmt, const std::string& a = std::string())
{
    std::fprintf(stderr, "GUEST-UNIT: ");
    std::fprintf(stderr, fmt, a.c_str());
    std::fprintf(stderr, "\n");
}

// The LUN link: its removal takes the SCSI device (and its sg node) away, its creation brings a
// new one. Run on a thread of its own: an unlink waits for the commands in flight, which the ring
// thread may still have to answer.
class LunLink
{
public:
    LunLink(std::string backstore, std::string link)
        : m_backstore(std::move(backstore)), m_link(std::move(link))
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~LunLink()
    {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Want(bool present)
    {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_wanted.push_back(present);
        }
        m_wake.notify_all();
    }
    // Removals finished so far.
    int Removals() const { return m_removals; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> l(m_lock);
        for (;;)
        {
            m_wake.wait(l, [this] { return m_stop || !m_wanted.empty(); });
            if (m_wanted.empty())
                return;
            bool present = m_wanted.front();
            m_wanted.pop_front();
            l.unlock();
            if (present)
            {
                if (::symlink(m_backstore.c_str(), m_link.c_str()) != 0)
                    Log("link: %s", std::strerror(errno));
                else
                    Log("unit back on the bus");
            }
            else
            {
                if (::unlink(m_link.c_str()) != 0)
                    Log("unlink: %s", std::strerror(errno));
                else
                    Log("unit off the bus");
                ++m_removals;
            }
            l.lock();
        }
    }

    std::string m_backstore, m_link;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<bool> m_wanted;
    bool m_stop = false;
    std::atomic<int> m_removals{0};
    std::thread m_thread;
};

struct Knobs
{
    std::mutex lock;
    std::unique_ptr<SimCommandHold> hold;
    std::atomic<int> vanishOpcode{-1};
};

// One line per request, one line back: "ok" or "error ...".
void Control(int listener, SimDevice& device, Knobs& knobs)
{
    for (;;)
    {
        int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        char buf[256];
        ssize_t n = ::recv(c, buf, sizeof buf - 1, 0);
        std::string reply = "ok";
        if (n > 0)
        {
            buf[n] = 0;
            unsigned op = 0, key = 0, asc = 0, ascq = 0, ms = 0, total = 0, address = 0, length = 0;
            char serial[17] = {};
            if (std::sscanf(buf, "fail %x %x %x %x", &op, &key, &asc, &ascq) == 4)
                device.FailNext(BYTE(op), 1, SimSense::Of(BYTE(key), WORD(asc << 8 | ascq)));
            else if (std::sscanf(buf, "hold %x %u", &op, &ms) == 2)
            {
                std::lock_guard<std::mutex> l(knobs.lock);
                knobs.hold = std::make_unique<SimCommandHold>(device, int(op), -1, DWORD(ms));
            }
            else if (std::strncmp(buf, "release", 7) == 0)
            {
                std::lock_guard<std::mutex> l(knobs.lock);
                knobs.hold.reset();
            }
            else if (std::sscanf(buf, "vanish %x", &op) == 1)
                knobs.vanishOpcode = int(op);
            else if (std::strncmp(buf, "return", 6) == 0)
                device.ReturnToBus();
            else if (std::sscanf(buf, "identity %16s %u", serial, &total) == 2)
            {
                // The unit's own serial number and total count, as its service data page holds
                // them (big-endian count at 4, the serial's text at 108).
                std::lock_guard<std::recursive_mutex> l(device.Mutex());
                std::vector<BYTE>& page = device.Store().EditBlob("service.data", 128);
                for (int i = 0; i < 4; i++)
                    page[4 + i] = BYTE(total >> (24 - 8 * i));
                for (int i = 0; i < 16; i++)
                    page[108 + i] = BYTE(serial[i]);
            }
            else if (std::strncmp(buf, "sheet", 5) == 0)
            {
                std::lock_guard<std::recursive_mutex> l(device.Mutex());
                SimPaperOf(device).AddSheets(SimSheet::Document());
            }
            else if (std::strncmp(buf, "pattern", 7) == 0)
            {
                // Every flash block but the firmware's holds bytes of its own address, so that a
                // memory read that lands anywhere else reads otherwise.
                const std::vector<SimFlashBlock>& map = SimFlashMap();
                for (size_t i = 0; i < map.size(); ++i)
                {
                    if (int(i) == kSimSpecialBlock || map[i].size == 0)
                        continue;
                    std::vector<BYTE> bytes(map[i].size);
                    for (DWORD k = 0; k < map[i].size; ++k)
                        bytes[k] = GuestPatternByte(map[i].start + k);
                    SimSetFlashBlock(device, int(i), bytes);
                }
            }
            else if (std::sscanf(buf, "memhash %x %x", &address, &length) == 2)
            {
                // The unit's memory as a memory read sees it, read here without any command.
                std::vector<BYTE> bytes(length);
                bool read = true;
                for (DWORD at = 0; read && at < length; at += kSimMemoryMaxRead)
                    read = SimMemoryRead(device, address + at, bytes.data() + at,
                                         std::min(kSimMemoryMaxRead, length - at));
                char text[32];
                std::snprintf(text, sizeof text, " %016llx",
                              (unsigned long long)GuestHash(bytes.data(), length));
                reply = read ? "ok" + std::string(text) : "error unmapped memory";
            }
            else
                reply = "error unknown request";
        }
        reply += "\n";
        if (::send(c, reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
            Log("control: %s", std::strerror(errno));
        ::close(c);
    }
}

struct Served
{
    SimDevice& device;
    Knobs& knobs;
    LunLink& lun;
    std::vector<BYTE> data;
};

int Serve(void* context, const unsigned char* cdb, const GuestBuffer* buffers, unsigned count,
          GuestAnswer* answer)
{
    Served& s = *static_cast<Served*>(context);
    // The ring carries the block in the kernel's size for its group; the unit knows its own
    // commands: those of group 6 (C2, C5, D5, D6) are 6 bytes, those of group 7 (E0-E3, E9, FF) 10.
    static const int kLength[8] = {6, 10, 10, 12, 16, 12, 6, 10};
    const int cdbLength = kLength[cdb[0] >> 5];
    size_t length = 0;
    for (unsigned i = 0; i < count; ++i)
        length += buffers[i].length;
    SimDir dir = length ? DirectionOf(cdb) : SimDir::None;
    s.data.assign(length, 0);
    if (dir == SimDir::Out)
        for (size_t i = 0, at = 0; i < count; at += buffers[i].length, ++i)
            std::memcpy(s.data.data() + at, buffers[i].base, buffers[i].length);

    SimResult r;
    if (s.knobs.vanishOpcode == cdb[0])
    {
        // Pulled in the middle of this command: it never gets an answer from the unit.
        s.knobs.vanishOpcode = -1;
        s.device.LeaveBus();
        r.status = SimStatus::Absent;
    }
    else
        r = s.device.Execute(cdb, cdbLength, dir, s.data.data(), DWORD(length));

    answer->readLength = dir == SimDir::In ? r.moved : length;
    if (r.status == SimStatus::Check)
    {
        char line[96];
        std::snprintf(line, sizeof line, "%02X %02X %02X %02X dir %d length %zu: check condition", cdb[0],
                      cdb[1], cdb[2], cdb[3], int(dir), length);
        Log("%s", line);
    }
    switch (r.status)
    {
    case SimStatus::Good:
        answer->status = 0;
        break;
    case SimStatus::Check:
        answer->status = 0x02;
        s.device.TakePendingSense().value_or(SimSense::Of(4, 0x4400)).Format(answer->sense);
        break;
    case SimStatus::Busy:
        answer->status = 0x08;
        break;
    case SimStatus::Absent:
    {
        // No status at all: the kernel fails the command by its own time-out while the LUN goes
        // away; the entry is handed back once the unit is off the bus (or back on it).
        int before = s.lun.Removals();
        for (int i = 0; i < 1500 && s.lun.Removals() == before && !s.device.IsPresent(); ++i)
            ::usleep(20000);
        answer->status = 0x02;
        SimSense::Of(4, 0x0800).Format(answer->sense); // LOGICAL UNIT COMMUNICATION FAILURE
        answer->readLength = 0;
        return 0;
    }
    }
    if (dir == SimDir::In)
        for (size_t i = 0, at = 0; i < count && at < r.moved; at += buffers[i].length, ++i)
            std::memcpy(buffers[i].base, s.data.data() + at,
                        std::min<size_t>(buffers[i].length, r.moved - at));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    SxhAllowTestHooks();
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: %s UIO BACKSTORE LUN_LINK CONTROL_SOCKET\n", argv[0]);
        return 2;
    }
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", argv[4]);
    ::unlink(argv[4]);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0)
    {
        Log("control socket: %s", std::strerror(errno));
        return 1;
    }
    auto device = std::make_shared<SimDevice>();
    Knobs knobs;
    LunLink lun(argv[2], argv[3]);
    int busListener = device->AddBusListener([&lun](bool present) { lun.Want(present); });
    std::thread control([&] { Control(listener, *device, knobs); });
    control.detach(); // serves until the guest powers off
    Log("serving %s", argv[1]);
    Served served{*device, knobs, lun, {}};
    int rc = GuestServeRing(argv[1], &Serve, &served);
    device->RemoveBusListener(busListener);
    // The control thread still uses the unit: end without tearing it down under that thread.
    std::_Exit(rc);
}
