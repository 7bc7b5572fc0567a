// The device layer end to end over SG_IO against a real kernel: the scanner object opens the
// simulated unit that the guest serves behind /dev/sgN, on each transport, and runs the commands
// of the service jobs, the unit's failures and its comings and goings. One line of results goes to
// the file given (the guest's second serial port), which the host reads.
//
// sxh_guest_test RESULT_FILE CONTROL_SOCKET     the checks
// sxh_guest_test --second NAME                  another tool opening the unit: exit 10 when opened
// sxh_guest_test --in-process                   the page read from the unit in this process
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <scsi/sg.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "GuestControl.h"
#include "CAddressData.h"
#include "CCDB_Read.h"
#include "CCmdError.h"
#include "CHolmiFlash.h"
#include "CMsgBuffer.h"
#include "CScannerZelto.h"
#include "CSumBuf.h"
#include "DeviceNotify.h"
#include "SgIo.h"
#include "SgSysfs.h"
#include "SimBus.h"
#include "SimPaperPath.h"
#include "WinTestHooks.h"

extern char** environ;

namespace
{
CScannerZelto* g_scanner = nullptr;
} // namespace

CScannerZelto* GetScanner()
{
    return g_scanner;
}
int GetUserLevel()
{
    return 0;
}

namespace
{
using Clock = std::chrono::steady_clock;
const char kStiName[] = "STI\\MORVA SX-H480 USB";
const char kAspiName[] = "ASPI\\MORVA";
constexpr int kBlock = 1 << 20;

int g_checks = 0;
std::vector<std::string> g_failed;
std::string g_control;

void Check(bool ok, const std::string& what)
{
    ++g_checks;
    std::printf("GUEST-CHECK: %s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok)
        g_failed.push_back(what);
}

double Since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string ErrorText(CCmdError* e)
{
    CString text;
    return std::string((LPCSTR)e->GetErrorMessage(text));
}

// One request to the unit's control socket; true when it answered "ok" (what followed in *rest).
bool Knob(const std::string& request, std::string* rest = nullptr)
{
    const bool ok = GuestControlRequest(g_control, request, rest);
    if (!ok)
        Check(false, "the unit takes \"" + request + "\"");
    return ok;
}

// Arrivals and removals as the wait dialogs hear them.
class DeviceEvents
{
public:
    DeviceEvents()
        : m_id(SxhAddDeviceChangeListener(
              [this](WPARAM event, const std::string&)
              {
                  std::lock_guard<std::mutex> l(m_lock);
                  if (event == DBT_DEVICEARRIVAL)
                      ++m_arrivals;
                  else if (event == DBT_DEVICEREMOVECOMPLETE)
                      ++m_removals;
                  m_changed.notify_all();
              }))
    {
    }
    ~DeviceEvents() { SxhRemoveDeviceChangeListener(m_id); }
    // Waits for a removal and then an arrival after the counts at `mark`, at most `seconds`.
    struct Mark
    {
        int arrivals, removals;
    };
    Mark Now()
    {
        std::lock_guard<std::mutex> l(m_lock);
        return Mark{m_arrivals, m_removals};
    }
    bool WaitRemoval(Mark m, double seconds)
    {
        std::unique_lock<std::mutex> l(m_lock);
        return m_changed.wait_for(l, std::chrono::duration<double>(seconds),
                                  [&] { return m_removals > m.removals; });
    }
    bool WaitArrival(Mark m, double seconds)
    {
        std::unique_lock<std::mutex> l(m_lock);
        return m_changed.wait_for(l, std::chrono::duration<double>(seconds),
                                  [&] { return m_arrivals > m.arrivals; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_arrivals = 0, m_removals = 0;
    int m_id;
};

// Runs fn; answers the command error it threw (the caller owns it), or NULL.
template <class F> std::unique_ptr<CCmdError> Error(F fn)
{
    try
    {
        fn();
    }
    catch (CCmdError* e)
    {
        return std::unique_ptr<CCmdError>(e);
    }
    return nullptr;
}

// Another tool started against the same unit: its exit status.
int SecondOpener(const char* name)
{
    char self[] = "/proc/self/exe";
    char mode[] = "--second";
    std::string n = name;
    char* args[] = {self, mode, n.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The scanner object of the tool, which can also take the hash of the image data that its reads
// deliver (READ(10) data type 0, in the order of the reads, without what a short read left out):
// the page of a scan that reads it into a buffer of its own, as the measuring scans do.
class GuestScanner final : public CScannerZelto
{
public:
    void StartImageHash()
    {
        m_hashing = true;
        m_hash = kGuestHashStart;
        m_bytes = 0;
    }
    void StopImageHash() { m_hashing = false; }
    uint64_t ImageHash() const { return m_hash; }
    size_t ImageBytes() const { return m_bytes; }

    int Read(CCDB& cdb, void* data, int size) override
    {
        const bool image = m_hashing && cdb.GetSize() == 10 && cdb[0] == 0x28 && cdb[2] == 0x00;
        try
        {
            const int result = CScannerZelto::Read(cdb, data, size);
            if (image)
                Add(data, size_t(size));
            return result;
        }
        catch (CCmdError* e)
        {
            if (image && e->IsILI())
                Add(data, size_t(size) - std::min<size_t>(e->GetInformation(), size_t(size)));
            throw;
        }
    }

private:
    void Add(const void* data, size_t n)
    {
        m_hash = GuestHash(static_cast<const unsigned char*>(data), n, m_hash);
        m_bytes += n;
    }

    bool m_hashing = false;
    uint64_t m_hash = kGuestHashStart;
    size_t m_bytes = 0;
};

struct Scanner
{
    Scanner()
    {
        scanner = std::make_unique<GuestScanner>();
        g_scanner = scanner.get();
    }
    ~Scanner()
    {
        scanner->CloseDevice();
        g_scanner = nullptr;
    }
    GuestScanner* operator->() { return scanner.get(); }
    std::unique_ptr<GuestScanner> scanner;
};

// The page of the throughput figures: 600 dpi duplex colour, 2400 lines (105 MiB; a third of the
// sheet, so that its read in 120 KiB commands keeps within the guest's time), read by READ(10) in
// 1 MiB blocks.
constexpr int kPageLines = 2400;
void SetUpPage(CScannerZelto& s)
{
    s.bDuplex = TRUE;
    s.wChannels = 3;
    s.wBitsPerSample = 12;
    s.SetResolution(600);
    s.SetLineCount(kPageLines);
    s.bScanModeFlag = TRUE;
    s.byScanFormat = 16;
    s.DefineScanMode();
    s.DefineFilterScanMode();
    s.SetWindow(0, nullptr);
    s.SetWindow(1, nullptr);
}

// In the pipeline's 1 MiB blocks; *hash (when given) over all the page's bytes. *seconds is the
// time of the reads alone, without that of the hash.
size_t ReadPage(CScannerZelto& s, double& seconds, uint64_t* hash = nullptr)
{
    s.Scan(TRUE, 0);
    CMsgBuffer block;
    size_t bytes = 0;
    uint64_t h = kGuestHashStart;
    seconds = 0;
    do
    {
        block.SetSize(kBlock);
        auto t = Clock::now();
        s.ReadImageData(block);
        seconds += Since(t);
        bytes += size_t(block.GetSize());
        if (hash)
            h = GuestHash(block.GetData(), size_t(block.GetSize()), h);
    } while (!s.IsEndOfData() && bytes < (size_t(1) << 31));
    if (hash)
        *hash = h;
    return bytes;
}

void Transport(const char* name, bool sti, DeviceEvents& events)
{
    const std::string T = sti ? "Still Image: " : "ASPI: ";
    Scanner s;
    // Open by the configured name, as the start-up opens it; INQUIRY made the model known.
    bool opened = s->OpenByName(name);
    Check(opened, T + "opens by " + name);
    if (!opened)
        return;
    Check(s->nTransport == (sti ? TRANSPORT_STI : TRANSPORT_ASPI), T + "the transport that opened");
    Check(CScanner::IsModelH480(), T + "the model from INQUIRY is SX-H480");
    CByteArray inquiry;
    bool inquiryOk = !Error([&] { s->Inquiry(inquiry, 36); }) && inquiry.GetSize() == 36;
    Check(inquiryOk && std::memcmp(inquiry.GetData() + 8, "MORVA   SX-H480", 15) == 0,
          T + "INQUIRY reads MORVA SX-H480");

    // The service data page: a counter written and read back.
    DWORD total = 0;
    auto e = Error(
        [&]
        {
            total = s->GetTotalCount();
            s->SetTotalCount(total + 1234);
        });
    DWORD after = 0;
    auto e2 = Error([&] { after = s->GetTotalCount(); });
    Check(!e && !e2 && after == total + 1234, T + "service data counter written and read back");

    // A CHECK CONDITION arrives with its sense and its text.
    if (Knob("fail 0 5 24 0"))
    {
        auto err = Error([&] { s->TestUnitReady(); });
        Check(err && err->IsSense(5, 0x2400), T + "CHECK CONDITION carries its sense (5/24/00)");
        if (err)
            std::printf("GUEST-TEXT: %s%s\n", T.c_str(), ErrorText(err.get()).c_str());
        Check(err && !ErrorText(err.get()).empty(), T + "the sense has its text");
        Check(!Error([&] { s->TestUnitReady(); }), T + "the next command is good again");
    }

    // Flash: refused outside the flash mode, then erased, written and read back.
    CHolmiFlash map;
    {
        CAddressData special(map.GetSpecialBlockAddress(), NULL, 16);
        special.GetData()[0] = 0;
        auto err = Error([&] { s->EraseAndWriteFlash(special); });
        Check(err && err->IsSense(5, 0x2C00), T + "flash write refused outside the flash mode (5/2C/00)");
    }
    {
        std::vector<BYTE> bytes(2500);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = BYTE(i * 7 + (sti ? 1 : 3));
        CAddressData block(map.GetBlockAddress(17), bytes.data(), int(bytes.size()));
        CAddressData back(map.GetBlockAddress(17), NULL, 2500);
        auto err = Error(
            [&]
            {
                s->ChangeBootMode();
                s->EraseAndWriteFlash(block);
                s->ReadFlash(back);
            });
        Check(!err && std::memcmp(back.GetData(), bytes.data(), bytes.size()) == 0,
              T + "flash block erased, written and read back");
    }

    // The restart (FF C7) takes the unit off the bus; it comes back and opens again.
    {
        auto mark = events.Now();
        auto err = Error([&] { s->Reselect(); });
        Check(!err, T + "restart command accepted");
        Check(events.WaitRemoval(mark, 30), T + "the restarting unit's removal is announced");
        Check(events.WaitArrival(mark, 30), T + "the restarted unit's arrival is announced");
        s->CloseDevice();
        Check(s->OpenByName(name), T + "opens again after the restart");
    }

    // A measuring scan (the firmware runs again after the restart).
    {
        s->SelectAdjustMode(3, 12, 600);
        s->nScanMode = 254;
        CSumBuf sums;
        auto err = Error([&] { s->MeasurePixelSums(sums); });
        Check(!err && sums.GetSize() == 2 * 3 * 5104 && sums.GetMax() > 0,
              T + "measuring scan of 600 dpi duplex colour lines");
        if (err)
            std::printf("GUEST-TEXT: %s%s\n", T.c_str(), ErrorText(err.get()).c_str());
    }

    // A command that gets no answer in time: an error, as Windows reports a time-out.
    {
        if (!sti)
            s->CScsi::SetTimeout(20); // the caller's limit: 20 s of the platform clock
        if (Knob("hold 0 8000"))
        {
            auto t = Clock::now();
            auto err = Error([&] { s->TestUnitReady(); });
            double took = Since(t);
            std::printf("GUEST-TEXT: %stime-out after %.2f s\n", T.c_str(), took);
            Check(err != nullptr, T + "a command past its time-out fails");
            if (!sti)
                Check(err && err->GetByte(1) == SS_ERR && err->GetByte(22) == HASTAT_COMMAND_TIMEOUT,
                      T + "the time-out is the host adapter's command time-out");
            Knob("release");
            Check(!Error([&] { s->TestUnitReady(); }), T + "the unit answers again after the time-out");
        }
        if (!sti)
            s->CScsi::SetTimeout(0);
    }

    // Two tools: the second finds the unit held.
    {
        int second = SecondOpener(name);
        Check(second == 0, T + "a second tool is refused while this one holds the unit (exit " +
                               std::to_string(second) + ")");
        s->CloseDevice();
        second = SecondOpener(name);
        Check(second == 10, T + "closing hands the unit on to the next tool");
        Check(s->OpenByName(name), T + "opens again once the other tool has closed");
    }

    // Pulled out in the middle of a command: the command fails, it does not hang.
    {
        auto mark = events.Now();
        if (Knob("vanish 0"))
        {
            auto t = Clock::now();
            auto err = Error([&] { s->TestUnitReady(); });
            double took = Since(t);
            std::printf("GUEST-TEXT: %sremoval mid-command failed after %.2f s\n", T.c_str(), took);
            Check(err != nullptr, T + "a command cut off by the removal fails");
            Check(events.WaitRemoval(mark, 30), T + "the removal is announced");
            Knob("return");
            Check(events.WaitArrival(mark, 30), T + "the unit's return is announced");
            s->CloseDevice();
            Check(s->OpenByName(name), T + "opens again after it came back");
        }
    }
}

// One SG_IO of a memory read of `length` bytes straight to the node: the ioctl's errno (0: it ran).
int RawMemoryRead(int fd, DWORD length)
{
    std::vector<BYTE> data(length);
    BYTE cdb[10] = {0x3B, 0, 0x10, 0, 0, 0, BYTE(length >> 16), BYTE(length >> 8), BYTE(length), 0};
    BYTE sense[32] = {};
    sg_io_hdr_t h{};
    h.interface_id = 'S';
    h.cmdp = cdb;
    h.cmd_len = sizeof cdb;
    h.dxfer_direction = SG_DXFER_FROM_DEV;
    h.dxferp = data.data();
    h.dxfer_len = length;
    h.sbp = sense;
    h.mx_sb_len = sizeof sense;
    h.timeout = 20000;
    return ::ioctl(fd, SG_IO, &h) < 0 ? errno : 0;
}

// What the kernel says of the unit's node, the limit the provider reads from it, and that limit
// against the kernel itself: a command of that length runs, one a sector longer is refused with
// EINVAL, which the provider takes for a command too long (never for no answer). Answers the limit.
DWORD Provider()
{
    std::vector<SgUnitInfo> units = SgListScanners("/sys");
    Check(units.size() == 1, "the provider lists the one unit");
    if (units.empty())
        return 0;
    const std::string node = "/dev/" + units[0].node;
    SgHandle handle;
    int error = 0;
    bool opened = handle.Open(node, &error);
    Check(opened, "the provider opens " + node);
    const DWORD limit = handle.MaxTransfer();
    handle.Close();
    int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    int sectorBytes = -1, segments = -1;
    if (fd >= 0)
    {
        ::ioctl(fd, BLKSECTGET, &sectorBytes);
        ::ioctl(fd, SG_GET_SG_TABLESIZE, &segments);
    }
    std::printf("GUEST-FIGURE: node=%s BLKSECTGET=%d SG_GET_SG_TABLESIZE=%d page=%ld provider-limit=%u\n",
                node.c_str(), sectorBytes, segments, ::sysconf(_SC_PAGESIZE), unsigned(limit));
    Check(opened && limit > 0, "the provider reads a transfer limit from the node");
    if (fd >= 0 && limit > 0)
    {
        Check(RawMemoryRead(fd, limit) == 0, "the kernel carries a command of the limit's length");
        const int refused = RawMemoryRead(fd, limit + 512);
        std::printf("GUEST-TEXT: a command of %u bytes: %s\n", unsigned(limit + 512), std::strerror(refused));
        SgAnswer a;
        a.ioctlResult = refused ? -1 : 0;
        a.error = refused;
        Check(refused == EINVAL && SgMapAnswer(a, SgDir::In, limit + 512).outcome == SgOutcome::TooLong,
              "the kernel refuses a command a sector longer with EINVAL: a command too long");
    }
    if (fd >= 0)
        ::close(fd);
    return limit;
}

// What the runs without and with the lowered limit must agree on.
struct Baseline
{
    bool taken = false;
    std::vector<UINT> sums;
    uint64_t measureHash = 0;
    size_t measureBytes = 0;
    uint64_t pageHash = 0;
    size_t pageBytes = 0;
};

// The figures of the closing line, gathered as the checks go.
struct Figures
{
    DWORD limit = 0;
    double dumpSeconds[2][2] = {{-1, -1}, {-1, -1}}; // [capped][sti]
    double pageMiBs[2] = {-1, -1};                   // [capped], Still Image
};
Figures g_figures;

constexpr DWORD kCappedLimit = 122880;     // usb-storage at 480 Mb/s
constexpr DWORD kDumpSize = 0xFFFFFF;      // the largest memory dump the dialog allows
constexpr DWORD kDumpAddress = 0x5F200001; // its last 2 MiB are the flash block at 0x60000000
constexpr DWORD kTestReadSize = 0x200000;  // the test dialog's largest read, at its address
constexpr DWORD kTestReadAddress = 0x10000000;

// The reads and scans that must keep within the node's limit, on one transport: the memory reads
// byte for byte against the unit's memory, a command that cannot go in pieces refused with the
// clear error, and the measuring scan and the page as in the first run.
void Transfers(const char* name, bool sti, DWORD expected, Baseline& base)
{
    const std::string T = std::string(sti ? "Still Image" : "ASPI") + (base.taken ? " at 120 KiB: " : ": ");
    Scanner s;
    if (!s->OpenByName(name))
    {
        Check(false, T + "opens by " + name);
        return;
    }
    const DWORD limit = s->GetMaxTransfer();
    Check(limit == expected, T + "the transport learned the node's limit (" + std::to_string(limit) + ")");

    for (auto [address, size, what] :
         {std::tuple(kDumpAddress, kDumpSize, "the memory dump of 16 MiB - 1"),
          std::tuple(kTestReadAddress, kTestReadSize, "the test dialog's 2 MiB read")})
    {
        // Not zeros, which the unmapped memory reads as: a piece that was never read shows.
        CMsgBuffer buf{int(size)};
        buf.Fill(0xA5);
        auto t = Clock::now();
        auto err = Error([&, address = address] { s->ReadBuffer(address, buf); });
        const double seconds = Since(t);
        char request[48], read[24];
        std::snprintf(request, sizeof request, "memhash %x %x", unsigned(address), unsigned(size));
        std::snprintf(read, sizeof read, " %016llx", (unsigned long long)GuestHash(buf.GetData(), size));
        std::string unit;
        bool asked = Knob(request, &unit);
        Check(!err && asked && unit == read, T + what + " reads byte for byte what the unit holds");
        std::printf("GUEST-FIGURE: %s%s seconds=%.3f\n", T.c_str(), what, seconds);
        if (size == kDumpSize)
            g_figures.dumpSeconds[base.taken][sti] = seconds;
    }

    {
        CMsgBuffer buf{int(limit + 512)};
        CCDB_Read cdb;
        cdb.SetDataType(0x8C);
        cdb.SetTransferLength(limit + 512);
        auto err = Error([&] { s->ReadArray(cdb, buf); });
        const std::string text = err ? ErrorText(err.get()) : std::string();
        std::printf("GUEST-TEXT: %s%s\n", T.c_str(), text.c_str());
        Check(text.find(sti ? "/dev/sg" : "ASPI host adapter") != std::string::npos &&
                  text.find(std::to_string(limit)) != std::string::npos &&
                  text.find("max_sectors") != std::string::npos,
              T + "a command too long for the node fails naming the node, its limit and the fix");
        Check(!Error([&] { s->TestUnitReady(); }), T + "the next command is good again");
    }

    {
        s->SelectAdjustMode(3, 12, 600);
        s->nScanMode = 254;
        CSumBuf sums;
        s->StartImageHash();
        auto err = Error([&] { s->MeasurePixelSums(sums); });
        s->StopImageHash();
        std::vector<UINT> cells(sums.GetData(), sums.GetData() + sums.GetSize());
        Check(!err && sums.GetSize() == 2 * 3 * 5104 && (!base.taken || cells == base.sums),
              T + (base.taken ? "the measuring scan sums the same page as without the limit"
                              : "a measuring scan"));
        // 8 lines of 2 sides x 3 colours x 5104 pixels of 12 bits.
        Check(
            !err && s->ImageBytes() == 8 * 45936 &&
                (!base.taken || (s->ImageBytes() == base.measureBytes && s->ImageHash() == base.measureHash)),
            T + (base.taken ? "the measuring scan's page is the same bytes as without the limit"
                            : "the measuring scan's reads deliver its whole page"));
        if (!base.taken)
        {
            base.sums = cells;
            base.measureBytes = s->ImageBytes();
            base.measureHash = s->ImageHash();
        }
    }

    if (sti)
    {
        // The throughput figure: a whole page through SG_IO, in the pipeline's 1 MiB blocks.
        SetUpPage(*s.scanner);
        if (Knob("sheet"))
        {
            double seconds = 0;
            size_t bytes = 0;
            uint64_t hash = 0;
            auto err = Error([&] { bytes = ReadPage(*s.scanner, seconds, &hash); });
            Check(!err && bytes == size_t(kPageLines) * size_t(s->GetBytesPerLine()) &&
                      (!base.taken || (bytes == base.pageBytes && hash == base.pageHash)),
                  T + (base.taken ? "the page read is the same bytes as without the limit"
                                  : "a 600 dpi duplex colour page read through SG_IO"));
            const double rate = seconds > 0 ? bytes / seconds / 1048576.0 : 0.0;
            std::printf("GUEST-FIGURE: %spage bytes=%zu seconds=%.3f MiB/s=%.1f\n", T.c_str(), bytes, seconds,
                        rate);
            if (!err)
                g_figures.pageMiBs[base.taken] = rate;
            if (!base.taken)
                base.pageBytes = bytes, base.pageHash = hash;
        }
    }
    base.taken = true;
}

int RunSecond(const char* name)
{
    Scanner s;
    return s->OpenByName(name) ? 10 : 0;
}

int RunInProcess()
{
    auto device = std::make_shared<SimDevice>();
    SimInstallGuard guard(device);
    Scanner s;
    if (!s->OpenByName(kStiName))
        return 1;
    SetUpPage(*s.scanner);
    {
        std::lock_guard<std::recursive_mutex> l(device->Mutex());
        SimPaperOf(*device).AddSheets(SimSheet::Document());
    }
    double seconds = 0;
    size_t bytes = 0;
    auto err = Error([&] { bytes = ReadPage(*s.scanner, seconds); });
    std::printf("GUEST-FIGURE: in-process bytes=%zu seconds=%.3f MiB/s=%.1f%s\n", bytes, seconds,
                seconds > 0 ? bytes / seconds / 1048576.0 : 0.0, err ? " (error)" : "");
    return err ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    SxhAllowTestHooks();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && std::strcmp(argv[1], "--second") == 0)
        return RunSecond(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--in-process") == 0)
        return RunInProcess();
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s RESULT_FILE CONTROL_SOCKET\n", argv[0]);
        return 2;
    }
    g_control = argv[2];
    auto t = Clock::now();
    {
        const DWORD limit = Provider();
        g_figures.limit = limit;
        Knob("pattern");
        DeviceEvents events;
        Baseline base[2];
        // The commands' checks on each transport; then those of the transfers, on the node's own
        // limit and again on the lowered one that every later open of the node reads.
        for (int run = 0; run < 3; ++run)
        {
            if (run == 2)
                ::setenv("SXH_SG_MAX_TRANSFER", std::to_string(kCappedLimit).c_str(), 1);
            for (bool sti : {true, false})
            {
                try
                {
                    if (run == 0)
                        Transport(sti ? kStiName : kAspiName, sti, events);
                    else
                        Transfers(sti ? kStiName : kAspiName, sti, run == 1 ? limit : kCappedLimit,
                                  base[sti]);
                }
                catch (CCmdError* e)
                {
                    std::unique_ptr<CCmdError> own(e);
                    Check(false, std::string(sti ? "Still Image" : "ASPI") +
                                     ": no command error escapes the checks (" + ErrorText(e) + ")");
                }
            }
        }
    }
    std::string line = g_failed.empty() ? "GUEST-RESULT: PASS " + std::to_string(g_checks) + " checks"
                                        : "GUEST-RESULT: FAIL " + std::to_string(g_failed.size()) + " of " +
                                              std::to_string(g_checks) + ": " + g_failed.front();
    char took[32];
    std::snprintf(took, sizeof took, " in %.1f s", Since(t));
    line += took;
    // The figures of the node's limit and of the lowered one (a figure not taken reads -1).
    char figures[320];
    const Figures& g = g_figures;
    std::snprintf(figures, sizeof figures,
                  "GUEST-FIGURES: provider limit %u bytes; 16 MiB - 1 dump %.3f s (ASPI %.3f s), at 120 KiB "
                  "%.3f s (ASPI %.3f s); page read %.1f MiB/s, at 120 KiB %.1f MiB/s",
                  unsigned(g.limit), g.dumpSeconds[0][1], g.dumpSeconds[0][0], g.dumpSeconds[1][1],
                  g.dumpSeconds[1][0], g.pageMiBs[0], g.pageMiBs[1]);
    std::printf("%s\n%s\n", figures, line.c_str());
    if (FILE* f = std::fopen(argv[1], "w"))
    {
        std::fprintf(f, "%s\n%s\n", figures, line.c_str());
        std::fclose(f);
    }
    return g_failed.empty() ? 0 : 1;
}
