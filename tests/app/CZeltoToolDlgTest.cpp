// The main panel by user level and scanner model, and the Windows 2000 hand-over of the run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ProgramUtil.h"
#include "SimScanState.h"

#include "AppFixture.h"
#include "CZeltoToolDlg.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "resource.h"

namespace
{
// Controls expected in every row of the table below, whatever the level or model.
const std::set<int> kAlways = {IDC_ALL_ADJUSTMENT, IDC_REGISTRATION_ADJUSTMENT, IDC_LIGHT_ADJUSTMENT,
                               IDC_FIRM_LOAD,      IDC_CLOSE,                   IDC_ABOUT,
                               IDC_DCON_CHECK,     IDC_CHECK_DEVICE,            IDC_COUNTER,
                               IDC_PRODUCT_LINE,   IDC_TOTAL_COUNT};
// Controls added at levels 5 and 6 in the table.
const std::set<int> kFactory = {IDC_TEST,      IDC_TEST_SCAN,    IDC_ADCON,
                                IDC_HARDWARE,  IDC_INFRARED_LIGHT, IDC_LIGHT_ADJUSTMENT_BY_PLATE,
                                IDC_BOARD_CHECK, IDC_NW,         IDC_CMOS_MONITOR};

// The union of the given groups and the extra IDs; duplicates merge because the result is a set.
std::set<int> Ids(std::initializer_list<std::set<int>> groups, std::initializer_list<int> more)
{
    std::set<int> out(more);
    for (const std::set<int>& g : groups)
        out.insert(g.begin(), g.end());
    return out;
}

struct MonitorRun
{
    // cmosShown is whether the main dialog shows its CMOS monitor button, written whether an
    // opcode beginning "E1" was recorded within 5 s, and cmosOpened whether the CMOS monitor
    // dialog came up.
    bool cmosShown = false, written = false, cmosOpened = false;
    std::vector<std::string> failures; // what the test driver saw go wrong
    std::vector<int> leds; // front red, green, blue, back red, green, blue, as the unit holds them after
};

class MainDialogTest : public AppTest
{
protected:
    // The level-4 monitor mode with this program INI, on a unit whose LED words are as given.
    MonitorRun RunMonitorMode(const std::string& iniText, const std::vector<int>& unitLeds);
    // The identity is set before the simulator is installed and the scanner opened, so the open
    // sees this product and revision.
    void Open(const char* product, const char* revision)
    {
        device->Identity().product = product;
        device->Identity().revision = revision;
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    // The step reads the dialog, then Close is clicked to end the modal loop.
    void Run(std::function<void(CDialog&)> step)
    {
        driver.OnModal(IDD_ZELTOTOOL_DIALOG, [step, this](CDialog& dlg) {
            step(dlg);
            driver.Click(dlg, IDC_CLOSE);
        });
        CZeltoToolDlg dlg;
        LocDoModal(dlg, IDD_ZELTOTOOL_DIALOG);
    }
};

struct Row
{
    int level;
    const char* product;
    const char* revision;
    std::set<int> visible;
};
} // namespace

TEST_F(MainDialogTest, VisibleButtonsByLevelAndModel)
{
    // Rows by level, product and revision; e.g. SX-H390 at 0.08 shows the image sensor box, while
    // at 0.07 it shows the scale rate button instead.
    const Row rows[] = {
        {1, "SX-H480", "1.20", Ids({kAlways}, {IDC_MANUAL_ADJUST, IDC_DOCUMENT_SENSOR_ADJUSTMENT})},
        {5, "SX-H480", "1.20",
         Ids({kAlways, kFactory}, {IDC_CLEAR, IDC_INITIALIZE, IDC_MANUAL_ADJUST, IDC_DOCUMENT_SENSOR_ADJUSTMENT})},
        {6, "SX-780", "1.20",
         Ids({kAlways, kFactory}, {IDC_MANUAL_ADJUST, IDC_DOCUMENT_SENSOR_ADJUSTMENT, IDC_SCALE_RATE_ADJUSTMENT})},
        {1, "SX-H390", "0.08", Ids({kAlways}, {IDC_MANUAL_ADJUST, IDC_IMAGE_SENSOR})},
        {3, "SX-H380", "0.07", Ids({kAlways}, {IDC_MANUAL_ADJUST, IDC_SCALE_RATE_ADJUSTMENT})},
        {6, "SX-H390", "0.07", Ids({kAlways, kFactory}, {IDC_MANUAL_ADJUST, IDC_SCALE_RATE_ADJUSTMENT})},
        {1, "SX-H999", "1.00", Ids({kAlways}, {})},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::string(r.product) + " " + r.revision + " level " + std::to_string(r.level));
        // Each row starts from a freshly made simulated device, with the old one closed first, so
        // the previous row's identity does not carry over.
        app->m_Scanner.CloseDevice();
        sim.reset();
        device = std::make_shared<SimDevice>();
        app->m_nUserLevel = r.level;
        Open(r.product, r.revision);
        std::set<int> visible, enabled;
        Run([&](CDialog& dlg) {
            // Each visible control is then checked for its enabled state.
            visible = VisibleIds(dlg);
            for (int id : visible)
                if (driver.IsEnabled(dlg, id))
                    enabled.insert(id);
        });
        EXPECT_EQ(visible, r.visible);
        // Every control shown is also enabled, but the image sensor box below level 6.
        std::set<int> expectEnabled = r.visible;
        if (r.level != 6)
            expectEnabled.erase(IDC_IMAGE_SENSOR);
        EXPECT_EQ(enabled, expectEnabled);
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(MainDialogTest, ImageSensorBoxShowsTheCommonVersionAndWritesTheChoice)
{
    app->m_nUserLevel = 6;
    // Bytes 60 and 62 of the service page get different values; selecting item 2 must then write 2
    // to both.
    std::vector<BYTE>& page = device->Store().EditBlob("service.data", 128);
    page[60] = 1;
    page[62] = 2;
    Open("SX-H390", "0.10");
    Run([&](CDialog& dlg) {
        HWND box = SxhTestDriver::Item(dlg, IDC_IMAGE_SENSOR);
        EXPECT_EQ(driver.Items(box), (std::vector<std::string>{"Image sensor version unknown.",
                                                                "Image sensor version 1.",
                                                                "Image sensor version 2."}));
        EXPECT_EQ(driver.GetCurSel(box), 0) << "front and back differ";
        driver.SelectItem(box, 2);
        EXPECT_EQ(driver.GetCurSel(box), 2);
    });
    EXPECT_EQ(ServicePage()[60], 2);
    EXPECT_EQ(ServicePage()[62], 2);
}

TEST_F(MainDialogTest, BootModeShowsNoCountAndTheInquiryTextAlone)
{
    std::vector<BYTE>& page = device->Store().EditBlob("service.data", 128);
    // Byte 7 is set nonzero, yet in boot mode the count must read 0; byte 108 starts the serial
    // number checked after boot mode ends.
    page[7] = 42;
    page[108] = 'S';
    Open("SX-H480", "1.20");
    std::string line, count;
    app->m_Scanner.SetBootMode(TRUE);
    Run([&](CDialog& dlg) {
        line = driver.GetText(dlg, IDC_PRODUCT_LINE);
        count = driver.GetText(dlg, IDC_TOTAL_COUNT);
    });
    EXPECT_EQ(count, "0");
    // In boot mode the product line is exactly the inquiry text.
    EXPECT_EQ(line, std::string((LPCSTR)app->m_Scanner.GetInquiryText()));
    app->m_Scanner.SetBootMode(FALSE);
    Run([&](CDialog& dlg) { line = driver.GetText(dlg, IDC_PRODUCT_LINE); });
    // Out of boot mode the line carries the serial number from byte 108.
    EXPECT_NE(line.find("        Serial No : S"), std::string::npos) << line;
}

namespace
{
// Every call made to the registered DriverToFlintkey3 export, as pairs of model text and flag.
std::vector<std::pair<std::string, int>> g_driverCalls;
// What the export answers for each call.
int g_driverAnswer = 0;
int DriverToFlintkey3(LPCSTR model, int resume)
{
    g_driverCalls.emplace_back(model, resume);
    return g_driverAnswer;
}
} // namespace

TEST_F(AppTest, Windows2000HandsTheScannerOverAndTakesItBack)
{
    // The DLL name resolves to this registered export when the app loads it.
    const SxhModuleExport exports[] = {{"DriverToFlintkey3", SxhExportProc(&DriverToFlintkey3)}};
    SxhRegisterModule("DriverToFlintkey.dll", exports, 1);
    // Reports OS version 5.0 so the app takes its Windows 2000 path.
    setenv("SXH_OS_VERSION", "5.0", 1);
    InstallSimulator();
    WriteKeyFile("TESTSERVA");
    const char kMutex[] = "QOZ_MUTEX_SX-H480-Morva SX-H480";

    for (int answer : {0, 1})
    {
        SCOPED_TRACE(answer ? "driver refuses" : "driver agrees");
        g_driverCalls.clear();
        g_driverAnswer = answer;
        bool mutexHeld = false;
        // While the main dialog is up, opening the named mutex without ownership shows whether it
        // already exists, that is, whether the app holds it.
        driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
            HANDLE h = CreateMutexA(NULL, FALSE, kMutex);
            mutexHeld = GetLastError() == ERROR_ALREADY_EXISTS;
            CloseHandle(h);
            driver.Click(dlg, IDC_CLOSE);
        });
        const size_t boxes = driver.MessageBoxes().size();
        EXPECT_FALSE(app->InitInstance());
        // Two calls in both cases, flag 0 and then flag 1, each with the model text.
        EXPECT_EQ(g_driverCalls, (std::vector<std::pair<std::string, int>>{{"SX-H480", 0}, {"SX-H480", 1}}));
        if (answer == 0)
        {
            EXPECT_TRUE(mutexHeld);
        }
        else
        {
            ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(driver.MessageBoxes().back().text, "Close GlideDeskPilot and tray again.");
            EXPECT_EQ(driver.MessageBoxes().back().caption, "Caution");
        }
        // Opening with ownership after the run must create the mutex anew, which shows the app
        // released it.
        HANDLE h = CreateMutexA(NULL, TRUE, kMutex);
        EXPECT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << "released after the run";
        CloseHandle(h);
        app->m_Scanner.CloseDevice();
    }
    // The main dialog was the first dialog opened.
    EXPECT_EQ(driver.OpenedDialogs().front(), UINT(IDD_ZELTOTOOL_DIALOG));
    SxhRemoveModuleForTest("DriverToFlintkey.dll");
}

TEST_F(AppTest, OtherSystemsNeverLoadTheDriver)
{
    const SxhModuleExport exports[] = {{"DriverToFlintkey3", SxhExportProc(&DriverToFlintkey3)}};
    SxhRegisterModule("DriverToFlintkey.dll", exports, 1);
    g_driverCalls.clear();
    InstallSimulator();
    WriteKeyFile("TESTSERVA");
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) { driver.Click(dlg, IDC_CLOSE); });
    // On this system the export must receive no call.
    EXPECT_FALSE(app->InitInstance());
    EXPECT_TRUE(g_driverCalls.empty());
    SxhRemoveModuleForTest("DriverToFlintkey.dll");
}

TEST_F(AppTest, ShortDeviceNameGivesNoModelAndNoHandOver)
{
    // Over ASPI alone the opened name is too short for the model text: the run goes on without it.
    const SxhModuleExport exports[] = {{"DriverToFlintkey3", SxhExportProc(&DriverToFlintkey3)}};
    SxhRegisterModule("DriverToFlintkey.dll", exports, 1);
    setenv("SXH_OS_VERSION", "5.0", 1);
    SimInstallOptions aspiOnly;
    aspiOnly.sti = false;
    // The simulator is installed with only the ASPI path.
    sim.emplace(device, aspiOnly);
    WriteKeyFile("TESTSERVA");
    // The scanner object keeps the names of earlier opens; the ASPI one matches by INQUIRY vendor.
    ASSERT_TRUE(app->m_Scanner.OpenByName("ASPI\\MORVA"));
    app->m_Scanner.CloseDevice();
    g_driverCalls.clear();
    g_driverAnswer = 0;
    bool opened = false;
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
        opened = true;
        driver.Click(dlg, IDC_CLOSE);
    });
    EXPECT_FALSE(app->InitInstance());
    EXPECT_TRUE(opened);
    // The opened name is the short one, so the model stays empty and no hand-over call is made.
    EXPECT_STREQ(app->m_Scanner.GetScannerDeviceName(), "MORVA");
    EXPECT_TRUE(app->m_strModel.IsEmpty());
    EXPECT_TRUE(g_driverCalls.empty());
    SxhRemoveModuleForTest("DriverToFlintkey.dll");
}

TEST_F(AppTest, SharedLibrariesAreFoundInTheMakersFolders)
{
    namespace fs = std::filesystem;
    const char kName[] = "SxhSharedTest.dll";
    const std::string registryFolder = Scratch("registered");
    const std::string programFiles = Scratch("Morva Electronics/Shared Files");
    const std::string commonFiles = Scratch("Morva Electronics");
    const struct
    {
        const char* name;
        std::string folder;
        bool registered;
    } cases[] = {
        {"the registry's folder", registryFolder, true},
        {"Program Files", programFiles, false},
        {"Common Files", commonFiles, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.folder);
        // A fresh copy of the test module in this case's folder.
        fs::copy_file(SXH_SHARED_TEST_MODULE, c.folder + "/" + kName, fs::copy_options::overwrite_existing);
        HKEY key = NULL;
        DWORD disposition = 0;
        // Only the first case writes the registry value; the other two must be found without it.
        if (c.registered)
        {
            ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morva Electronics Inc.\\Shared Files", 0, NULL, 0,
                                      KEY_WRITE, NULL, &key, &disposition),
                      ERROR_SUCCESS);
            // The key's default value holds the folder, with its terminating NUL counted in the
            // size.
            RegSetValueExA(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.folder.c_str()),
                           DWORD(c.folder.size() + 1));
            RegCloseKey(key);
        }
        HMODULE h = CZeltoToolApp::LoadSharedLibrary(kName);
        ASSERT_NE(h, nullptr);
        auto answer = reinterpret_cast<int (*)()>(
            reinterpret_cast<void (*)()>(GetProcAddress(h, "SxhSharedModuleAnswer")));
        ASSERT_NE(answer, nullptr);
        // The module's export answers 42, which shows this module was the one loaded.
        EXPECT_EQ(answer(), 42);
        FreeLibrary(h);
        // The module and the registry value are removed, so the next case cannot find the module
        // in an earlier place.
        fs::remove(c.folder + "/" + kName);
        SxhRegistryResetForTest();
    }
    // With every copy gone, the search fails.
    EXPECT_EQ(CZeltoToolApp::LoadSharedLibrary(kName), nullptr) << "found nowhere";
    // A name with a folder is that path alone.
    fs::copy_file(SXH_SHARED_TEST_MODULE, Scratch(kName));
    HMODULE h = CZeltoToolApp::LoadSharedLibrary(Scratch(kName).c_str());
    EXPECT_NE(h, nullptr);
    FreeLibrary(h);
}

// A folder so long that the module's path does not fit its 260-byte buffer: the search never loads
// the cut path (here a module of that name lies there) and goes on to the next place.
TEST_F(AppTest, ASharedLibraryPathThatDoesNotFitItsBufferIsSkipped)
{
    namespace fs = std::filesystem;
    const char kName[] = "SxhSharedTest.dll";
    // Builds a folder path at least length characters long by adding "/" and up to 100 'd'
    // characters; e.g. a 40-character base becomes 141, then 242, then 245 with "/dd".
    const auto longFolder = [&](const std::string& base, size_t length)
    {
        std::string folder = Scratch(base);
        while (folder.size() < length)
            folder += "/" + std::string(std::min<size_t>(100, length - folder.size() - 1), 'd');
        return folder;
    };
    // Creates the parent folders and copies the test module to the path.
    const auto plant = [&](const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(SXH_SHARED_TEST_MODULE, path, fs::copy_options::overwrite_existing);
    };
    const std::string registered = longFolder("registered", 245);
    const std::string programFiles = longFolder("programs", 215);
    const struct
    {
        const char* name;
        std::string cutFrom; // the path whose first 259 characters would be loaded
        std::string next;    // where the search finds the module instead
    } cases[] = {
        {"the registry's folder", registered + "/" + kName,
         Scratch("Morva Electronics/Shared Files/") + kName},
        {"Program Files", programFiles + "/Morva Electronics/Shared Files/" + kName,
         programFiles + "/Morva Electronics/" + kName},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Preconditions of the setup: the full path overflows 259 characters and the fallback path
        // fits.
        ASSERT_GT(c.cutFrom.size(), size_t(259));
        ASSERT_LE(c.next.size(), size_t(259));
        // The registry case points the registry at the long folder; the other case points the
        // Program Files folder there through an environment variable.
        if (c.cutFrom.rfind(registered, 0) == 0)
        {
            HKEY key = NULL;
            DWORD disposition = 0;
            ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morva Electronics Inc.\\Shared Files", 0,
                                      NULL, 0, KEY_WRITE, NULL, &key, &disposition),
                      ERROR_SUCCESS);
            RegSetValueExA(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(registered.c_str()),
                           DWORD(registered.size() + 1));
            RegCloseKey(key);
        }
        else
            setenv("SXH_PROGRAM_FILES_DIR", programFiles.c_str(), 1);
        // A module also lies at the cut path, so loading that path would succeed and the check
        // below would see the wrong file.
        plant(c.cutFrom.substr(0, 259));
        plant(c.next);
        HMODULE h = CZeltoToolApp::LoadSharedLibrary(kName);
        ASSERT_NE(h, nullptr);
        char path[4096] = "";
        // The loaded file's path shows which place the search used.
        GetModuleFileNameA(h, path, sizeof path);
        EXPECT_EQ(std::string(path), c.next);
        FreeLibrary(h);
        // Only the fallback is removed; the copy at the cut path stays.
        fs::remove(c.next);
        SxhRegistryResetForTest();
    }
}

namespace
{
MonitorRun MainDialogTest::RunMonitorMode(const std::string& iniText, const std::vector<int>& unitLeds)
{
    // Byte offsets of the six LED words in the adjust data: front red, green, blue at 8, 10, 12
    // and back at 28, 30, 32.
    const int offsets[] = {8, 10, 12, 28, 30, 32};
    const std::string ini = (LPCSTR)GetProgramIniPath();
    // The INI is rewritten from scratch for each run.
    std::ofstream(ini, std::ios::trunc) << iniText;
    std::vector<BYTE>& adjust = SimScanOf(*device).adjust;
    adjust.assign(SimScanState::ADJUST_SIZE, 0);
    for (size_t i = 0; i < unitLeds.size(); i++)
    {
        // Each word is stored high byte first, e.g. 0x0777 puts 0x07 at offset 32 and 0x77 at 33.
        adjust[offsets[i]] = BYTE(unitLeds[i] >> 8);
        adjust[offsets[i] + 1] = BYTE(unitLeds[i]);
    }
    app->m_nUserLevel = 4;
    Open("SX-H480", "1.20");
    // Earlier records are cleared so that Opcodes shows only this run's commands.
    device->ClearRecords();
    MonitorRun run;
    // The monitor mode ends by opening the CMOS monitor. It starts from a message that the main
    // dialog posts itself before its own loop runs, so the main dialog is disabled under the CMOS
    // monitor until that one's loop has ended: it is closed from its own loop afterwards.
    driver.OnModal(IDD_CMOS_MONITOR, [&](CDialog& dlg) {
        run.cmosOpened = true;
        // The owner is the main dialog; Close is posted to it so that it is handled from the main
        // loop after this loop ends.
        const HWND main = ::GetWindow(dlg.m_hWnd, GW_OWNER);
        driver.Close(dlg.m_hWnd);
        ::PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_CLOSE, BN_CLICKED), LPARAM(::GetDlgItem(main, IDC_CLOSE)));
    });
    // This handler does not click Close; it waits up to 5 s for a write and leaves ending the run
    // to the CMOS handler.
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
        run.cmosShown = driver.IsVisible(dlg, IDC_CMOS_MONITOR);
        run.written = driver.PumpUntil([&] {
            for (const std::string& op : Opcodes())
                if (op.rfind("E1", 0) == 0)
                    return true;
            return false;
        }, 5000);
    });
    CZeltoToolDlg dlg;
    LocDoModal(dlg, IDD_ZELTOTOOL_DIALOG);
    run.failures = driver.Failures();
    std::remove(ini.c_str());
    const std::vector<BYTE>& sent = SimScanOf(*device).adjust;
    // The LED words are read back only if the adjust data still has its full size; otherwise leds
    // stays empty and the comparison fails.
    if (sent.size() == size_t(SimScanState::ADJUST_SIZE))
        for (int offset : offsets)
            run.leds.push_back(sent[offset] << 8 | sent[offset + 1]);
    return run;
}
} // namespace

TEST_F(MainDialogTest, MonitorLevelWritesTheAdjustDataAtOnce)
{
    // The program INI's LED values go to the unit; a key it lacks keeps the unit's own value.
    const MonitorRun run = RunMonitorMode("[ZEDUZUR]\nFront.Red=101\nFront.Green=102\nFront.Blue=103\n"
                                          "Back.Red=201\nBack.Green=202\n",
                                          {0, 0, 0, 0, 0, 0x0777});
    EXPECT_TRUE(run.cmosShown);
    EXPECT_TRUE(run.written);
    EXPECT_TRUE(run.cmosOpened);
    EXPECT_TRUE(run.failures.empty());
    std::vector<std::string> ops = Opcodes();
    auto read = std::find_if(ops.begin(), ops.end(), [](const std::string& s) { return s.rfind("E0", 0) == 0; });
    auto write = std::find_if(ops.begin(), ops.end(), [](const std::string& s) { return s.rfind("E1", 0) == 0; });
    EXPECT_LT(read, write) << "the old values are read first";
    // Five keys come from the INI; Back.Blue is missing, so the unit keeps 0x0777.
    EXPECT_EQ(run.leds, (std::vector<int>{101, 102, 103, 201, 202, 0x0777}));
}

// An LED value beyond the unit's 0 to 8191 is not cut to 16 bits: the unit keeps its own, and the
// debug log says which value was left out.
TEST_F(MainDialogTest, MonitorLevelKeepsTheUnitsValueForAnLedValueOutsideItsRange)
{
    const std::string log = Scratch("monitor.log");
    SetLogFile(log.c_str());
    // 8191 and 0 lie at the ends of the range and are taken; 70000, -1 and 8192 are not.
    const MonitorRun run = RunMonitorMode("[ZEDUZUR]\nFront.Red=70000\nFront.Green=-1\nFront.Blue=8191\n"
                                          "Back.Red=0\nBack.Green=8192\n",
                                          {1001, 1002, 1003, 1004, 1005, 1006});
    // Logging stops before the file is read.
    SetLogFile("");
    EXPECT_TRUE(run.written);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(run.leds, (std::vector<int>{1001, 1002, 8191, 0, 1005, 1006}));
    std::ifstream in(log);
    std::vector<std::string> told;
    for (std::string line; std::getline(in, line);)
        if (line.find("ZEDUZUR") != std::string::npos)
            told.push_back(line.substr(line.find(") : ") + 4));
    EXPECT_EQ(told,
              (std::vector<std::string>{
                  "ZEDUZUR Front.Red=70000 is outside the unit's LED range 0-8191: the unit keeps 1001\r",
                  "ZEDUZUR Front.Green=-1 is outside the unit's LED range 0-8191: the unit keeps 1002\r",
                  "ZEDUZUR Back.Green=8192 is outside the unit's LED range 0-8191: the unit keeps 1005\r"}));
}
