// The firmware load through its dialog on the simulated scanner, with files that the binary tools
// make from a known image: what the flash holds afterwards, the commands the unit saw, the progress
// the dialog showed, files that must change nothing, and loads cut short that a second load mends.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "AppFixture.h"
#include "CFirmLoadDialog.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimFirmware.h"
#include "SimFlash.h"
#include "resource.h"

extern char** environ;

namespace
{
struct Segment
{
    DWORD address;
    std::vector<BYTE> bytes;
};

bool RunTool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Hex(DWORD v)
{
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

class FirmLoadTest : public AppTest
{
protected:
    // A known firmware: the tail of block 1 running into block 2 (records straddle the boundary),
    // the start of block 0, and a valid image for the special block.
    const std::vector<Segment> kFirmware = {
        {0x1000F000, Pattern(0x2000, 3)},
        {0x0000C000, Pattern(0x100, 11)},
        {0x10060000, SimMakeFirmwareImage("2.00")},
    };
    // Blocks 0, 1, 2 and 7, written whole.
    static constexpr int kWriteSum = 0x4000 + 3 * 0x10000;

    void SetUp() override
    {
        InstallSimulator();
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        app->m_nUserLevel = 6;
        driver.SetModalTimeout(30000);
        driver.OnModal(IDD_FIRM_LOAD, [this](CDialog& dlg) {
            if (m_step)
                m_step(dlg);
        });
    }

    // The flash reads' progress texts wait on the scanner's status list for whoever shows them;
    // the program's device loop drops them when the mode ends.
    void TearDown() override { app->m_Scanner.m_StatusList.RemoveAll(); }

    static std::vector<BYTE> Pattern(size_t n, int seed)
    {
        std::vector<BYTE> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = BYTE((i * 7 + size_t(seed) * 31 + (i >> 8)) & 0xFF);
        return v;
    }

    // An S-record file of the segments, made the way firmware files are made from a binary.
    std::string MakeFile(const std::string& name, const std::vector<Segment>& segments)
    {
        std::vector<std::string> edit = {"objcopy"};
        for (size_t i = 0; i < segments.size(); ++i)
        {
            const std::string bin = Scratch(name + std::to_string(i) + ".bin");
            std::ofstream(bin, std::ios::binary)
                .write(reinterpret_cast<const char*>(segments[i].bytes.data()), std::streamsize(segments[i].bytes.size()));
            const std::string section = ".seg" + std::to_string(i);
            if (i == 0)
                EXPECT_TRUE(RunTool({"objcopy", "-I", "binary", "-O", "elf64-x86-64", "-B", "i386:x86-64",
                                     "--rename-section", ".data=" + section + ",alloc,load,contents", bin,
                                     Scratch(name + ".o")}));
            else
            {
                edit.insert(edit.end(), {"--add-section", section + "=" + bin, "--set-section-flags",
                                         section + "=alloc,load,contents"});
            }
            edit.insert(edit.end(), {"--change-section-address", section + "=" + Hex(segments[i].address)});
        }
        edit.insert(edit.end(), {Scratch(name + ".o"), Scratch(name + ".elf")});
        EXPECT_TRUE(RunTool(edit));
        const std::string path = Scratch(name + ".mot");
        EXPECT_TRUE(RunTool({"objcopy", "-O", "srec", "--srec-forceS3", Scratch(name + ".elf"), path}));
        return path;
    }

    // The known firmware's file with each line (its CR LF end cut to CR) replaced by edit(line, n).
    std::string Edited(const std::string& name, const std::function<std::string(const std::string&, int)>& edit)
    {
        const std::string path = MakeFile(name, kFirmware);
        std::ifstream in(path, std::ios::binary);
        std::string out, line;
        for (int n = 0; std::getline(in, line); ++n)
            out += edit(line, n);
        in.close();
        std::ofstream(path, std::ios::trunc | std::ios::binary) << out;
        return path;
    }

    // What every block of the flash should hold after the segments were loaded over before.
    static std::vector<std::vector<BYTE>> Expected(const std::vector<std::vector<BYTE>>& before,
                                                   const std::vector<Segment>& segments)
    {
        std::vector<std::vector<BYTE>> out = before;
        const auto& map = SimFlashMap();
        for (size_t b = 0; b < map.size(); ++b)
            for (const Segment& s : segments)
                if (s.address < map[b].start + map[b].size && map[b].start < s.address + s.bytes.size())
                    out[b].assign(map[b].size, 0xFF);
        for (const Segment& s : segments)
            for (size_t i = 0; i < s.bytes.size(); ++i)
            {
                const int b = SimFlashBlockAt(DWORD(s.address + i));
                out[size_t(b)][s.address + i - map[size_t(b)].start] = s.bytes[i];
            }
        return out;
    }

    std::vector<std::vector<BYTE>> Flash()
    {
        std::vector<std::vector<BYTE>> out;
        for (size_t b = 0; b < SimFlashMap().size(); ++b)
            out.push_back(SimFlashBlockBytes(*device, int(b)));
        return out;
    }

    // Logs, in order, the erases of the blocks that start at these addresses (the unit's command
    // log is too short for a whole load).
    std::shared_ptr<std::vector<DWORD>> WatchErases(const std::vector<DWORD>& starts)
    {
        auto log = std::make_shared<std::vector<DWORD>>();
        for (DWORD a : starts)
        {
            SimFaultRule rule;
            rule.opcode = 0x2C;
            rule.cdbBytes = {{2, BYTE(a >> 24)}, {3, BYTE(a >> 16)}, {4, BYTE(a >> 8)}, {5, BYTE(a)}};
            rule.when = [log, a](SimDevice&) {
                log->push_back(a); // under the unit's lock
                return false;
            };
            SimAddFault(*device, rule);
        }
        return log;
    }

    // Runs the dialog; its file picker answers path.
    INT_PTR Run(const std::string& path)
    {
        const size_t picker = driver.FileDialogs().size() + 1;
        driver.AnswerFileDialog([this, picker](const SxhFileDialogInfo&) { return driver.FileDialogs().size() == picker; },
                                path);
        CFirmLoadDialog dlg;
        const INT_PTR result = LocDoModal(dlg, IDD_FIRM_LOAD);
        EXPECT_EQ(driver.FileDialogs().size(), picker);
        if (driver.FileDialogs().size() == picker)
            m_initialFile = driver.FileDialogs().back().initialFile;
        return result;
    }

    std::function<void(CDialog&)> m_step;
    std::string m_initialFile;
};

// The scanner opened as the device loop opens it: normally, or already in its boot program.
struct StartCase
{
    const char* name;
    bool bootAtStart;
};

TEST_F(FirmLoadTest, AFileLoadsIntoTheFlashAndTheScannerComesBackRunningIt)
{
    for (const StartCase c : {StartCase{"normal firmware", false}, StartCase{"boot program", true}})
    {
        SCOPED_TRACE(c.name);
        if (c.bootAtStart)
            SimInjectFault(*device, SimNamedFault::StartInBootMode);
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        ASSERT_EQ(app->m_Scanner.IsBootMode(), c.bootAtStart);
        app->WriteProfileInt("Firm Load", "AutoReset", 1);
        SimSetFlashBlock(*device, 1, std::vector<BYTE>(0x10000, 0x5A));
        const std::vector<std::vector<BYTE>> before = Flash();
        const std::string path = MakeFile(std::string("fw") + (c.bootAtStart ? "b" : "n"), kFirmware);
        const std::vector<DWORD> order = {0x0000C000, 0x10000000, 0x10010000, 0x10060000};
        const auto erased = WatchErases(order);
        SimResetCommandCounts(*device);

        std::string startCount, startStatus;
        m_step = [&](CDialog& dlg) {
            startCount = driver.GetText(dlg, IDC_FIRM_LOAD_COUNT);
            EXPECT_TRUE(driver.IsVisible(dlg, IDC_FIRM_AUTO_RESET) && driver.IsEnabled(dlg, IDC_FIRM_AUTO_RESET));
            EXPECT_EQ(driver.GetCheck(dlg, IDC_FIRM_AUTO_RESET), BST_CHECKED);
            driver.PressKey(dlg.m_hWnd, VK_ESCAPE);
            driver.PressKey(dlg.m_hWnd, VK_RETURN);
            // The progress as it stands when the writer has finished.
            driver.PumpUntil([&] { return driver.GetText(dlg, IDC_FIRM_COMPARE_STATUS) == "Compare data completed."; },
                             20000);
            EXPECT_EQ(driver.GetText(dlg, IDC_FIRM_LOAD_COUNT), std::to_string(kWriteSum) + " / " + std::to_string(kWriteSum));
            EXPECT_EQ(driver.GetText(dlg, IDC_FIRM_COMPARE_COUNT),
                      std::to_string(kWriteSum) + " / " + std::to_string(kWriteSum));
            EXPECT_EQ(driver.GetText(dlg, IDC_FIRM_LOAD_STATUS), "Write data completed.");
            EXPECT_EQ(driver.GetPos(driver.Item(dlg, IDC_FIRM_LOAD_PROGRESS)), kWriteSum);
            EXPECT_EQ(driver.GetPos(driver.Item(dlg, IDC_FIRM_COMPARE_PROGRESS)), kWriteSum);
        };
        EXPECT_EQ(Run(path), IDOK);
        EXPECT_EQ(startCount, "0 / 0");

        EXPECT_TRUE(Flash() == Expected(before, kFirmware)) << "the flash holds the file, 0xFF around it";
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0x65), c.bootAtStart ? 0u : 1u);
        std::vector<DWORD> expectedErase = order;
        if (!c.bootAtStart)
            expectedErase.insert(expectedErase.begin(), 0x10060000); // the old image goes first
        EXPECT_EQ(*erased, expectedErase);
        EXPECT_EQ(SimCommandCount(*device, 0x2C), expectedErase.size());
        EXPECT_EQ(SimCommandCount(*device, 0x2D), DWORD(kWriteSum / 1024));
        EXPECT_EQ(SimCommandCount(*device, 0x2E), DWORD(kWriteSum / 1024)) << "every written piece read back";

        // Auto Reset: the wait dialog restarted the unit, which now runs the new image.
        EXPECT_NE(std::find(driver.OpenedDialogs().begin(), driver.OpenedDialogs().end(), IDD_WAIT_DEVICE_ARRIVAL),
                  driver.OpenedDialogs().end());
        EXPECT_FALSE(device->InBootMode());
        EXPECT_TRUE(SimFirmwareValid(*device));
        EXPECT_FALSE(app->m_Scanner.IsBootMode());
        EXPECT_EQ(std::string(app->GetProfileString("Firm Load", "LastFile", "")), path);
        EXPECT_TRUE(driver.MessageBoxes().empty());
        device->ClearFaults();
        SimClearFaultRules(*device);
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(FirmLoadTest, AFileThatCannotBeWrittenWholeChangesNothing)
{
    ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    struct Case
    {
        const char* name;
        std::function<std::string()> make;
        const char* box;
    };
    const Case cases[] = {
        {"a bad checksum",
         [&] {
             const std::string path = MakeFile("sum", kFirmware);
             std::ifstream in(path);
             std::ostringstream out;
             std::string line;
             for (int n = 0; std::getline(in, line); ++n)
             {
                 if (n == 700) // a record of the special block's image
                     line[line.size() - 1] = line[line.size() - 1] == '0' ? '1' : '0';
                 out << line << "\n";
             }
             std::ofstream(path, std::ios::trunc) << out.str();
             return path;
         },
         "Failure Loading"},
        {"a record outside the map",
         [&] {
             std::vector<Segment> s = kFirmware;
             s.push_back({0x20000000, Pattern(0x40, 5)});
             return MakeFile("out", s);
         },
         "Failure Loading"},
        {"a record running past the map's last block",
         [&] {
             std::vector<Segment> s = kFirmware;
             s.push_back({0x601FFFF8, Pattern(0x10, 6)});
             return MakeFile("end", s);
         },
         "Failure Loading"},
        {"a plain text file",
         [&] {
             const std::string path = Scratch("notes.mot");
             std::ofstream(path, std::ios::trunc) << "Firmware 2.00\nSee the service manual.\n";
             return path;
         },
         "Failure Loading"},
        {"only the header and end records",
         [&] { return Edited("ends", [](const std::string& line, int) { return line[1] == '3' ? "" : line + "\n"; }); },
         "Failure Loading"},
        {"CR-only line ends",
         [&] { return Edited("cr", [](const std::string& line, int) { return line.substr(0, line.size() - 1) + "\r"; }); },
         "Failure Loading"},
        {"a data line with a leading blank",
         [&] { return Edited("blank", [](const std::string& line, int n) { return (n == 5 ? " " : "") + line + "\n"; }); },
         "Failure Loading"},
        {"a file that is gone", [&] { return Scratch("missing.mot"); },
         " is not available, cause garbled full path to file."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<BYTE>> before = Flash();
        const std::string path = c.make();
        device->ClearRecords();
        SimResetCommandCounts(*device);
        const size_t boxes = driver.MessageBoxes().size();
        EXPECT_EQ(Run(path), IDCANCEL);
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
        EXPECT_NE(driver.MessageBoxes().back().text.find(c.box), std::string::npos) << driver.MessageBoxes().back().text;
        if (std::string(c.box) == "Failure Loading")
        {
            EXPECT_EQ(driver.MessageBoxes().back().caption, "MexTool");
        }
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0x65), 0u) << "no boot mode";
        EXPECT_EQ(SimCommandCount(*device, 0x2C), 0u);
        EXPECT_EQ(SimCommandCount(*device, 0x2D), 0u);
        EXPECT_TRUE(Flash() == before);
        EXPECT_FALSE(device->InBootMode());
        EXPECT_FALSE(app->m_Scanner.IsBootMode());
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(FirmLoadTest, ALoadCutShortLeavesTheBootProgramAndASecondLoadMendsIt)
{
    struct Case
    {
        const char* name;
        SimNamedFault fault;
        DWORD value;
        const char* box; // the message, when the case fixes it
        bool imageLost;  // the special block holds no valid image afterwards
    };
    const Case cases[] = {
        {"the unit leaves the bus", SimNamedFault::LoadInterrupted, 1000, nullptr, true},
        {"a write error", SimNamedFault::FlashWriteError, 40, nullptr, true},
        {"a read-back that differs", SimNamedFault::FlashStaleRead, 0, "Data Compare Error", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        ASSERT_FALSE(app->m_Scanner.IsBootMode());
        app->WriteProfileInt("Firm Load", "AutoReset", 1);
        // Unlike the file, so that a read of the old cells cannot pass the compare.
        SimSetFlashBlock(*device, 0, std::vector<BYTE>(0x4000, 0xFF));
        const std::vector<std::vector<BYTE>> before = Flash();
        const std::string path = MakeFile("cut", kFirmware);
        SimInjectFault(*device, c.fault, c.value);
        SimResetCommandCounts(*device);
        const size_t opened = driver.OpenedDialogs().size();
        const size_t boxes = driver.MessageBoxes().size();
        EXPECT_EQ(Run(path), IDCANCEL);
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
        const auto& box = driver.MessageBoxes().back();
        EXPECT_FALSE(box.text.empty());
        EXPECT_EQ(box.text.find("Failure Loading"), std::string::npos) << box.text;
        if (c.box)
        {
            EXPECT_EQ(box.text, c.box);
        }
        EXPECT_EQ(std::count(driver.OpenedDialogs().begin() + long(opened), driver.OpenedDialogs().end(),
                             IDD_WAIT_DEVICE_ARRIVAL),
                  0)
            << "no auto reset after a failed load";
        EXPECT_EQ(SimFirmwareValid(*device), !c.imageLost) << "the old image was erased first";
        for (int i = 0; i < 2000 && !device->IsPresent(); ++i)
            ::Sleep(10);
        EXPECT_TRUE(device->InBootMode());

        // Again, on the scanner object as the failed load left it.
        SimClearFaultRules(*device);
        SimFlashFreezeReads(*device, false);
        device->ClearRecords();
        SimResetCommandCounts(*device);
        EXPECT_EQ(Run(path), IDOK);
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0x65), 0u) << "already in boot mode";
        EXPECT_TRUE(Flash() == Expected(before, kFirmware));
        EXPECT_FALSE(device->InBootMode());
        EXPECT_FALSE(app->m_Scanner.IsBootMode());
        EXPECT_EQ(m_initialFile, path) << "the picker offers the last file";
    }
    EXPECT_TRUE(driver.Failures().empty());
}
} // namespace

namespace
{
TEST_F(FirmLoadTest, AScannerThatDoesNotComeBackInBootModeEndsTheLoadWithAMessage)
{
    const std::vector<std::vector<BYTE>> before = Flash();
    const std::string path = MakeFile("gone", kFirmware);
    for (int level : {1, 6})
    {
        SCOPED_TRACE(level);
        app->m_nUserLevel = level;
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        SimInjectFault(*device, SimNamedFault::ReenumerationDelay, INFINITE);
        SimResetCommandCounts(*device);
        const size_t boxes = driver.MessageBoxes().size();
        const size_t opened = driver.OpenedDialogs().size();
        m_step = [&](CDialog& dlg) {
            EXPECT_EQ(driver.IsVisible(dlg, IDC_FIRM_AUTO_RESET), level == 6) << "admins only";
            if (level == 6)
            {
                EXPECT_TRUE(driver.SetCheck(dlg, IDC_FIRM_AUTO_RESET, BST_CHECKED));
            }
        };
        EXPECT_EQ(Run(path), IDCANCEL);
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(driver.MessageBoxes().back().text, "No Devices Found.");
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0x65), 1u);
        EXPECT_EQ(SimCommandCount(*device, 0x2C), 0u);
        EXPECT_EQ(std::count(driver.OpenedDialogs().begin() + long(opened), driver.OpenedDialogs().end(),
                             IDD_WAIT_DEVICE_ARRIVAL),
                  0);
        EXPECT_EQ(app->GetProfileInt("Firm Load", "AutoReset", 7), level == 6 ? 1u : 7u)
            << "the box's state is kept, and nothing is written unchanged";
        // Back as it was: on the bus, running its firmware.
        SimInjectFault(*device, SimNamedFault::ReenumerationDelay, 2000);
        device->ReturnToBus();
        device->SetBootMode(false);
    }
    EXPECT_TRUE(Flash() == before);
    EXPECT_TRUE(driver.Failures().empty());
}
} // namespace

namespace
{
TEST_F(FirmLoadTest, AUnitThatRefusesItsBootProgramIsToldAndNothingIsWritten)
{
    ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    const std::vector<std::vector<BYTE>> before = Flash();
    const std::string path = MakeFile("noboot", kFirmware);
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        SimFaultRule rule;
        rule.opcode = 0xFF;
        rule.byte2 = 0x65;
        rule.sense = SimSense::Of(4, 0x4400);
        SimAddFault(*device, rule);
        SimResetCommandCounts(*device);
        const size_t boxes = driver.MessageBoxes().size();
        bool shown = false;
        m_step = [&](CDialog&) { shown = true; };
        // The dialog ends as OK ends it, with the unit's error told over it.
        EXPECT_EQ(Run(path), 1);
        EXPECT_FALSE(shown) << "no load starts";
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(driver.MessageBoxes().back().text, "Scanner hardware problem.");
        EXPECT_EQ(driver.MessageBoxes().back().caption, "");
        EXPECT_NE(driver.MessageBoxes().back().owner, HWND(NULL)) << "over the dialog";
        // Tried once each time: the scanner object does not take the unit for one in boot mode.
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0x65), 1u);
        EXPECT_EQ(SimCommandCount(*device, 0x2C), 0u);
        EXPECT_EQ(SimCommandCount(*device, 0x2D), 0u);
        EXPECT_FALSE(app->m_Scanner.IsBootMode());
        EXPECT_FALSE(device->InBootMode());
        SimClearFaultRules(*device);
    }
    EXPECT_TRUE(Flash() == before);
    EXPECT_TRUE(driver.Failures().empty());
}
} // namespace
