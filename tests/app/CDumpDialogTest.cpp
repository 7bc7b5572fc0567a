// The memory dump and its range save on an open simulated scanner: the listing, the address
// texts, the saved file against the bytes the unit holds, and saves that fail.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppFixture.h"
#include "CDumpDialog.h"
#include "SimFaults.h"
#include "SimFlash.h"
#include "SimMemory.h"
#include "WinGdi.h"
#include "resource.h"

namespace
{
const DWORD kRam = kSimEraseRamBase;

class DumpTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        std::vector<BYTE> bytes(256);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = BYTE(i);
        ASSERT_TRUE(SimMemoryWrite(*device, kRam, bytes.data(), DWORD(bytes.size())));
        device->ClearRecords();
        driver.OnModal(IDD_MEMORY_DUMP, [this](CDialog& dlg) { m_dumpStep(dlg); });
        driver.OnModal(IDD_DUMP_SAVE, [this](CDialog& dlg) { m_saveStep(dlg); });
        // A test answers the boxes it expects; any other is the fault and ends the test at once.
        driver.ClearMessageBoxRules();
        driver.RefuseUnansweredMessageBoxes();
    }
    void Run(std::function<void(CDialog&)> step)
    {
        m_dumpStep = std::move(step);
        CDumpDialog dlg;
        dlg.DoModal();
        // The streamed Failures().front() is evaluated only when the check fails, which is when
        // the list is not empty.
        EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    }
    // Runs the save dialog from the dump with the two addresses; the picker answers path.
    void Save(const std::string& start, const std::string& end, const std::string& path,
              std::function<void(CDialog&)> after = nullptr)
    {
        const size_t picker = driver.FileDialogs().size() + 1;
        driver.AnswerFileDialog([this, picker](const SxhFileDialogInfo&) { return driver.FileDialogs().size() == picker; },
                                path);
        m_saveStep = [=, this](CDialog& save) {
            driver.SetText(save, IDC_SAVE_START, start);
            driver.SetText(save, IDC_SAVE_END, end);
            driver.Click(save, IDC_SAVE_SAVE);
            if (after)
                after(save);
        };
        // No save here needs more than a few reads. One that runs away (a range taken the wrong way
        // round is some 4 GiB) meets a refused read at the first one past them and says so in its
        // box, instead of reading on the UI thread until the test is stopped.
        SimFaultRule cap;
        cap.opcode = 0x3B;
        cap.skip = 16;
        cap.times = kSimFaultForever;
        const int capId = SimAddFault(*device, cap);
        Run([&](CDialog& dlg) {
            driver.Click(dlg, IDC_DUMP_SAVE);
            driver.Click(dlg, IDC_DUMP_CLOSE);
        });
        SimRemoveFault(*device, capId);
    }
    std::vector<DWORD> ReadLengths() const
    {
        std::vector<DWORD> out;
        for (const SimRecord& r : device->Records())
            if (r.cdb[0] == 0x3B)
                out.push_back(DWORD(r.cdb[6]) << 16 | DWORD(r.cdb[7]) << 8 | r.cdb[8]);
        return out;
    }
    static std::vector<BYTE> FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string Profile(const char* section, const char* entry)
    {
        return std::string(app->GetProfileString(section, entry, "<none>"));
    }

private:
    std::function<void(CDialog&)> m_dumpStep, m_saveStep;
};

TEST_F(DumpTest, ListsTheBlockInAFixedPitchFontForEveryAddressForm)
{
    app->WriteProfileInt("DumpDialog", "Dump Memory Size", 20);
    app->WriteProfileString("DumpDialog", "Start Address", "0x30018DE8");
    const std::string listing = "00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F\r\n10 11 12 13 ";
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_DUMP_VIEW), listing);
        LOGFONTA lf = {};
        ASSERT_NE(dlg.GetDlgItem(IDC_DUMP_VIEW)->GetFont(), nullptr);
        dlg.GetDlgItem(IDC_DUMP_VIEW)->GetFont()->GetLogFont(&lf);
        EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);
        EXPECT_STREQ(lf.lfFaceName, "FixedSys");

        auto load = [&](const char* text) {
            driver.SetText(dlg, IDC_DUMP_ADDRESS, text);
            driver.Click(dlg, IDC_DUMP_LOAD);
            return driver.GetText(dlg, IDC_DUMP_VIEW);
        };
        for (const char* same : {"30018DE8h", "30018de8", "0x30018de8H"})
        {
            EXPECT_EQ(load("0x"), "");
            EXPECT_EQ(load(same), listing) << same;
        }
        EXPECT_EQ(load("0x"), "");
        driver.SetText(dlg, IDC_DUMP_ADDRESS, "30018DE8");
        driver.PressKey(driver.Item(dlg, IDC_DUMP_ADDRESS), VK_RETURN);
        EXPECT_EQ(driver.GetText(dlg, IDC_DUMP_VIEW), listing) << "Enter loads";
        EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd)) << "and leaves the dialog open";
        device->FailNext(0x3B, 1, SimSense{2, 0x04, 0x00});
        EXPECT_EQ(load("30018DF8"), listing) << "a command error keeps the listing";
        for (const char* bad : {"0x", "30018DE8 ", "", "h", "30018DE8hh", "-8000"})
        {
            EXPECT_EQ(load("30018DE8"), listing);
            const size_t reads = ReadLengths().size();
            EXPECT_EQ(load(bad), "") << bad;
            EXPECT_EQ(ReadLengths().size(), reads) << bad << " sends nothing";
        }
        driver.Click(dlg, IDC_DUMP_CLOSE);
    });
    EXPECT_TRUE(driver.MessageBoxes().empty());
    EXPECT_EQ(Profile("DumpDialog", "Start Address"), "30018DE8") << "the last address that loaded";
}

TEST_F(DumpTest, ProfileSizesThatNoReadCanCarryAreClamped)
{
    app->WriteProfileString("DumpDialog", "Start Address", "30018DE8");
    Run([&](CDialog& dlg) { driver.Click(dlg, IDC_DUMP_CLOSE); });
    EXPECT_EQ(ReadLengths(), (std::vector<DWORD>{256})) << "the default size";
    for (DWORD size : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu})
    {
        app->WriteProfileInt("DumpDialog", "Dump Memory Size", size);
        device->ClearRecords();
        Run([&](CDialog& dlg) { driver.Click(dlg, IDC_DUMP_CLOSE); });
        ASSERT_EQ(ReadLengths().size(), 1u) << size;
        EXPECT_EQ(ReadLengths()[0], size == 0x7FFFFFFF ? 0xFFFFFFu : 1u) << size;
    }
}

TEST_F(DumpTest, TheSavedFileHoldsTheBytesTheUnitHolds)
{
    const DWORD flash = SimFlashMap()[kSimSpecialBlock].start;
    std::vector<BYTE> firmware(300);
    ASSERT_TRUE(SimFlashRead(*device, flash, firmware.data(), 300));
    const std::string path = Scratch("firmware.dat");
    Save("10060000", "1006012Ch", path);
    EXPECT_EQ(FileBytes(path), firmware);
    EXPECT_EQ(ReadLengths(), (std::vector<DWORD>{256, 64}));
    EXPECT_EQ(Profile("Restore", "StartAddress"), "10060000");
    EXPECT_EQ(Profile("Restore", "EndAddress"), "1006012C");
    EXPECT_EQ(Profile("Restore", "InitalDir"), Scratch(""));

    // Reversed, with a length that is not a multiple of 32.
    device->ClearRecords();
    Save("0x30018E4C", "30018DE8", Scratch("ram.dat"));
    ASSERT_EQ(driver.FileDialogs().size(), 2u);
    EXPECT_EQ(driver.FileDialogs()[1].initialFile, Scratch("30018DE8_30018E4C.dat"));
    EXPECT_EQ(driver.FileDialogs()[1].defExt, "DAT");
    std::vector<BYTE> ram(100);
    ASSERT_TRUE(SimMemoryRead(*device, kRam, ram.data(), 100));
    EXPECT_EQ(FileBytes(Scratch("ram.dat")), ram);
    EXPECT_EQ(ReadLengths(), (std::vector<DWORD>{128}));
    EXPECT_EQ(Profile("Restore", "StartAddress"), "30018DE8");
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(DumpTest, AnEmptyRangeWritesNoFileButIsRemembered)
{
    Save("8000", "8000", Scratch("none.dat"));
    EXPECT_FALSE(std::filesystem::exists(Scratch("none.dat")));
    EXPECT_EQ(Profile("Restore", "StartAddress"), "00008000");
    EXPECT_EQ(Profile("Restore", "EndAddress"), "00008000");
    EXPECT_EQ(driver.OpenedDialogs().back(), UINT(IDD_DUMP_SAVE)) << "the save dialog closed";
}

TEST_F(DumpTest, ASaveThatFailsPartWayIsReportedAndTheDialogStaysOpen)
{
    SimMemoryOf(*device).unmappedFails = true;
    driver.AnswerMessageBoxContaining("incomplete", IDOK);
    const std::string path = Scratch("partial.dat");
    bool stillOpen = false;
    // The RAM ends after 256 bytes: the second read fails.
    Save("30018DE8", "30018FE8", path, [&](CDialog& save) {
        stillOpen = ::IsWindow(save.m_hWnd) && ::IsWindowVisible(save.m_hWnd);
        driver.Click(save, IDCANCEL);
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_NE(driver.MessageBoxes()[0].text.find("incomplete"), std::string::npos) << driver.MessageBoxes()[0].text;
    EXPECT_NE(driver.MessageBoxes()[0].text.find("256 of 512"), std::string::npos);
    std::vector<BYTE> ram(256);
    ASSERT_TRUE(SimMemoryRead(*device, kRam, ram.data(), 256));
    EXPECT_EQ(FileBytes(path), ram) << "what was read stays in the file";
    EXPECT_EQ(Profile("Restore", "StartAddress"), "<none>") << "a failed save remembers nothing";
}

TEST_F(DumpTest, AFileThatCannotBeCreatedOrAnAddressThatDoesNotParseIsReported)
{
    driver.AnswerMessageBoxContaining("could not be created", IDOK);
    driver.AnswerMessageBoxContaining("Invalid param", IDOK);
    Save("30018DE8", "30018DF8", Scratch("no-such-folder/x.dat"), [&](CDialog& save) {
        driver.SetText(save, IDC_SAVE_END, "zz");
        driver.Click(save, IDC_SAVE_SAVE);
        driver.Click(save, IDCANCEL);
    });
    ASSERT_EQ(driver.MessageBoxes().size(), 2u);
    EXPECT_NE(driver.MessageBoxes()[0].text.find("could not be created"), std::string::npos);
    EXPECT_EQ(driver.MessageBoxes()[1].text, "Invalid param");
    EXPECT_EQ(driver.FileDialogs().size(), 1u) << "no picker for an address that does not parse";
}
} // namespace

namespace
{
TEST_F(DumpTest, TheListingKeepsItsMarginsWhenTheDialogIsResized)
{
    Run([&](CDialog& dlg) {
        CWnd* view = dlg.GetDlgItem(IDC_DUMP_VIEW);
        CRect client0, view0;
        dlg.GetClientRect(&client0);
        view->GetWindowRect(&view0);
        CRect frame;
        dlg.GetWindowRect(&frame);
        dlg.SetWindowPos(NULL, 0, 0, frame.Width() + 120, frame.Height() + 60, SWP_NOMOVE | SWP_NOZORDER);
        CRect client1, view1;
        EXPECT_TRUE(driver.PumpUntil(
            [&] {
                dlg.GetClientRect(&client1);
                view->GetWindowRect(&view1);
                return view1.Width() - view0.Width() == client1.Width() - client0.Width() &&
                       client1.Width() != client0.Width();
            },
            2000));
        EXPECT_EQ(view1.Height() - view0.Height(), client1.Height() - client0.Height());
        EXPECT_EQ(view1.left - view0.left, 0) << "the top-left corner stays";
        driver.Click(dlg, IDC_DUMP_CLOSE);
    });
}
} // namespace
