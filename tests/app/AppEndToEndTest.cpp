// The whole run through the application object: login, device loop, main dialog, counters and
// the closing exchange, with the simulator as the scanner and the test driver as the user.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "AccessCodes.h"
#include "AppFixture.h"
#include "DebugLog.h"
#include "ProgramUtil.h"
#include "SimFaults.h"
#include "WinModule.h"
#include "resource.h"

namespace
{
// These buttons show at every user level. Join adds a level's own buttons and the fixed controls
// to give the exact set VisibleIds must return.
const std::set<int> kAlways = {IDC_ALL_ADJUSTMENT, IDC_REGISTRATION_ADJUSTMENT, IDC_LIGHT_ADJUSTMENT,
                               IDC_FIRM_LOAD,      IDC_CLOSE,                   IDC_ABOUT,
                               IDC_DCON_CHECK,     IDC_CHECK_DEVICE,            IDC_COUNTER};
// The controls that are not buttons and always show.
const std::set<int> kFixed = {IDC_PRODUCT_LINE, IDC_TOTAL_COUNT};

// a is taken by value, so the shared sets stay unchanged, and ids named twice collapse into one.
std::set<int> Join(std::set<int> a, std::initializer_list<int> b)
{
    a.insert(b.begin(), b.end());
    a.insert(kFixed.begin(), kFixed.end());
    return a;
}

// Counts only lines equal to the whole string, so an opcode pattern must match exactly.
int CountOf(const std::vector<std::string>& v, const std::string& s) { return int(std::count(v.begin(), v.end(), s)); }
} // namespace

TEST_F(AppTest, AdminSetsATotalCountAndTheCloseExchangeAndSaveFollow)
{
    InstallSimulator();
    // Writes 1000 as a big-endian 4-byte value at offset 4 of the simulated service page, and the
    // counter dialog must show it as the starting total.
    SetServiceField(4, 1000);
    // The code is written in lower case. The log checks at the end require that neither case of it
    // appears there.
    WriteKeyFile("testadmin");
    // Set so the run writes the log that LogText reads at the end.
    SetProfileInt("General", "WRITELOG", 1);

    std::string countBefore, countAfter, productLine;
    std::set<int> visible;
    // Runs while the main dialog is modal: it records what this level sees, opens the counter
    // dialog and closes the main dialog.
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
        visible = VisibleIds(dlg);
        productLine = driver.GetText(dlg, IDC_PRODUCT_LINE);
        countBefore = driver.GetText(dlg, IDC_TOTAL_COUNT);
        // Clicking opens the counter dialog modally, so its handler finishes before countAfter is
        // read.
        driver.Click(dlg, IDC_COUNTER);
        countAfter = driver.GetText(dlg, IDC_TOTAL_COUNT);
        // A job changed a registry-backed value; the end of the run must save it.
        GetScanner()->m_OffsetTarget.SetValue(77);
        // Opcodes below then lists only what the close and the end of the run sent.
        device->ClearRecords();
        driver.Click(dlg, IDC_CLOSE);
    });
    driver.OnModal(IDD_COUNTERS, [&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_TOTAL_EDIT), "1000");
        driver.SetText(dlg, IDC_TOTAL_EDIT, "4321");
        driver.Click(dlg, IDC_SET_TOTAL);
        driver.Click(dlg, IDCANCEL);
    });

    // FALSE is expected even on a normal run, because the whole session, dialogs included, runs
    // inside InitInstance.
    EXPECT_FALSE(app->InitInstance());

    EXPECT_EQ(driver.OpenedDialogs(), (std::vector<UINT>{IDD_ZELTOTOOL_DIALOG, IDD_COUNTERS}));
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    // 6 is the level the login tables below give for the admin codes.
    EXPECT_EQ(app->m_nUserLevel, 6);
    EXPECT_EQ(visible, Join(kAlways, {IDC_TEST, IDC_TEST_SCAN, IDC_ADCON, IDC_HARDWARE, IDC_INFRARED_LIGHT,
                                      IDC_LIGHT_ADJUSTMENT_BY_PLATE, IDC_BOARD_CHECK, IDC_NW, IDC_CMOS_MONITOR,
                                      IDC_MANUAL_ADJUST, IDC_DOCUMENT_SENSOR_ADJUSTMENT,
                                      IDC_SCALE_RATE_ADJUSTMENT}));
    EXPECT_NE(productLine.find("SX-H480"), std::string::npos) << productLine;
    EXPECT_EQ(countBefore, "1000");
    EXPECT_EQ(countAfter, "4321");
    const std::vector<BYTE> page = ServicePage();
    // Rebuilds the big-endian total from bytes 4 to 7, the layout SetServiceField writes. 4321 is
    // 0x000010E1, stored as 00 00 10 E1.
    EXPECT_EQ(page[4] << 24 | page[5] << 16 | page[6] << 8 | page[7], 4321);

    // After the dialog: the closing exchange reached the unit, and the settings were saved.
    const std::vector<std::string> ops = Opcodes();
    ASSERT_FALSE(ops.empty());
    // At least one command with these first three bytes must reach the unit after the close.
    EXPECT_GE(CountOf(ops, "28 00 84"), 1);
    DWORD saved = 0;
    ASSERT_TRUE(GetProfileInt("Scanner", "OffsetTarget", &saved));
    EXPECT_EQ(saved, 77u);

    const std::string log = LogText();
    EXPECT_NE(log.find("User = ADMIN"), std::string::npos);
    // Only the level name may reach the log, never the typed code in either case.
    EXPECT_EQ(log.find("TESTADMIN"), std::string::npos);
    EXPECT_EQ(log.find("testadmin"), std::string::npos);
}

TEST_F(AppTest, ServiceLevelSeesOnlyTheCommonButtonsAndTheModelsOwn)
{
    InstallSimulator();
    WriteKeyFile("TESTSERVB");
    std::set<int> visible;
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
        visible = VisibleIds(dlg);
        driver.Click(dlg, IDC_CLOSE);
    });
    EXPECT_FALSE(app->InitInstance());
    // 1 is the level the lower-case TESTSERVC case gives, logged as SERVICE.
    EXPECT_EQ(app->m_nUserLevel, 1);
    EXPECT_EQ(visible, Join(kAlways, {IDC_MANUAL_ADJUST, IDC_DOCUMENT_SENSOR_ADJUSTMENT}));
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(AppTest, NoScannerAsksForARescanThatFindsTheSimulator)
{
    WriteKeyFile("testservA");
    bool mainOpened = false;
    // With no simulator at the start the config dialog opens. Installing the simulator inside the
    // handler before Rescan lets the second search find the unit.
    driver.OnModal(IDD_CONFIG, [&](CDialog& dlg) {
        InstallSimulator();
        driver.Click(dlg, IDC_RESCAN);
    });
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
        mainOpened = true;
        driver.Click(dlg, IDC_CLOSE);
    });
    EXPECT_FALSE(app->InitInstance());
    EXPECT_TRUE(mainOpened);
    EXPECT_EQ(driver.OpenedDialogs(), (std::vector<UINT>{IDD_CONFIG, IDD_ZELTOTOOL_DIALOG}));
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(AppTest, ClosingTheNoDevicesDialogEndsTheRun)
{
    WriteKeyFile("testservA");
    driver.OnModal(IDD_CONFIG, [&](CDialog& dlg) {
        // Reading text from the dialog's own window gives its caption.
        EXPECT_NE(driver.GetText(dlg.m_hWnd).find("Config"), std::string::npos);
        // Closing the window itself, not a button, must end the run with no further dialog.
        driver.Close(dlg.m_hWnd);
    });
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(driver.OpenedDialogs(), (std::vector<UINT>{IDD_CONFIG}));
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(AppTest, CancelInThePasswordDialogEndsWithoutTouchingTheScanner)
{
    InstallSimulator();
    driver.OnModal(IDD_PASSWORD, [&](CDialog& dlg) { driver.Click(dlg, IDCANCEL); });
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->m_nUserLevel, 0);
    EXPECT_EQ(driver.OpenedDialogs(), (std::vector<UINT>{IDD_PASSWORD}));
    // Cancel ends the run before any command reaches the unit, so the record list stays empty.
    EXPECT_TRUE(device->Records().empty());
}

TEST_F(AppTest, LoginSources)
{
    // These sentinels are compared by address, so no key-file text can ever be taken for them.
    static const char kFolder[] = "<folder>", kReadFails[] = "<read fails>";
    struct Case
    {
        const char* name;
        const char* keyFile;   // NULL: none; kFolder, kReadFails: no file that can be read
        const char* profile;   // NULL: none
        std::vector<std::string> typed;
        int level;
        const char* logName;
    };
    const Case cases[] = {
        {"lower-case key file", "testservc", NULL, {}, 1, "SERVICE"},
        {"wrong key file, profile", "NOSUCHCODE", "testmoni", {}, 4, "None"},
        {"a folder in the key file's place, profile", kFolder, "testfact", {}, 5, "FACTORY"},
        {"a key file whose reading fails, profile", kReadFails, "testfact", {}, 5, "FACTORY"},
        {"trailing blank, then typed", "TESTADMIN ", NULL, {"TESTADMIN "}, 0, NULL},
        {"wrong then right", NULL, NULL, {"WRONG", "testadmin"}, 6, "ADMIN"},
    };
    // The password handler reads the case through this pointer. attempt counts the codes typed,
    // and once a case's list is used up the handler cancels.
    const Case* current = nullptr;
    size_t attempt = 0;
    driver.OnModal(IDD_PASSWORD, [&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_PASSWORD), "") << "each attempt starts empty";
        if (attempt < current->typed.size())
        {
            driver.SetText(dlg, IDC_PASSWORD, current->typed[attempt++]);
            driver.Click(dlg, IDOK);
        }
        else
            driver.Click(dlg, IDCANCEL);
    });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        current = &c;
        attempt = 0;
        // A fresh application for each case, so no level or login state carries over.
        app.reset();
        app = std::make_unique<CZeltoToolApp>();
        RemoveKeyFile();
        const std::string keyPath = (LPCSTR)ReplacePathExtension(GetModulePath(), "KEY");
        if (c.keyFile == kFolder)
            std::filesystem::create_directory(keyPath);
        else if (c.keyFile == kReadFails)
            std::filesystem::create_symlink("/proc/self/mem", keyPath); // opens; reading at 0 is an I/O error
        else if (c.keyFile)
            WriteKeyFile(c.keyFile);
        if (c.profile)
            SetProfileString("General", "Key", c.profile);
        SetProfileInt("General", "WRITELOG", 1);
        // DetermineUserLevel is called without InitInstance, so the registry key and section are
        // set here before it reads the profile.
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        app->m_strSection = "General";
        // Resets the log so LogText holds only this case's lines.
        CQozArchiveLong logSwitch;
        ResetLogFile(logSwitch);

        // A wrong, folder-shaped or unreadable key file falls through to the profile. A trailing
        // blank makes the code wrong both from the file and when typed, so the single attempt
        // fails, Cancel follows, and the level is 0 with no user line.
        EXPECT_EQ(app->DetermineUserLevel(), c.level);
        EXPECT_EQ(attempt, c.typed.size());
        const std::string log = LogText();
        if (c.logName)
        {
            EXPECT_NE(log.find(std::string("User = ") + c.logName + "\r\n"), std::string::npos) << log;
        }
        else
        {
            EXPECT_EQ(log.find("User ="), std::string::npos) << log;
        }
        // Clears the profile code so the next case starts without one.
        SetProfileString("General", "Key", "");
    }
}

namespace
{
// The README's demonstration codes, in table order.
const std::vector<std::string> kDemonstrationCodes = {
    "DEMOSERVICEA", "DEMOSERVICEB", "DEMOSERVICEC", "DEMOFACTORY", "DEMOCHECKER", "DEMOMONITOR", "DEMOADMIN"};
// The text each refusal must show in its box and write as one log line.
const char kDemonstrationOnly[] =
    "This code is for the simulated unit only (the demonstration); it does not open the tool on real units.";
} // namespace

// A table of the demonstration codes beside the tool, as an older ./run wrote it, would let each of
// them in: the login refuses every one itself, from each source, in any case of its letters.
TEST_F(AppTest, TheDemonstrationCodesAreToldAndOpenNothingOutsideTheDemonstration)
{
    InstallSimulator();
    // The table holds the demonstration codes, so they would hash to valid entries; the login must
    // refuse them anyway.
    WriteAccessCodeFile(Scratch("codes"), kDemonstrationCodes);
    WriteKeyFile("demoadmin");
    SetProfileString("General", "Key", "DemoFactory");
    SetProfileInt("General", "WRITELOG", 1);
    const std::vector<std::string> typed = {"demoserviceA", "DEMOSERVICEB", "demoservicec", "DEMOCHECKER",
                                            "DEMOMONITOR"};
    size_t attempt = 0;
    driver.OnModal(IDD_PASSWORD, [&](CDialog& dlg) {
        if (attempt < typed.size())
        {
            driver.SetText(dlg, IDC_PASSWORD, typed[attempt++]);
            driver.Click(dlg, IDOK);
        }
        else
            driver.Click(dlg, IDCANCEL);
    });

    EXPECT_FALSE(app->InitInstance());

    EXPECT_EQ(app->m_nUserLevel, 0);
    EXPECT_TRUE(device->Records().empty()) << "the scanner is not touched";
    // The key file's code and the profile's are told and the next source follows; each typed one is
    // told and the password dialog comes again.
    std::vector<UINT> expected = {0, 0};
    // One 0 for each refusal box of the key file and the profile, then a password dialog and its
    // box for each typed code, then a last dialog that is cancelled. With 5 typed codes that makes
    // 2 + 10 + 1 = 13 entries.
    for (size_t i = 0; i < typed.size(); i++)
        expected.insert(expected.end(), {IDD_PASSWORD, 0});
    expected.push_back(IDD_PASSWORD);
    EXPECT_EQ(driver.OpenedDialogs(), expected);
    ASSERT_EQ(driver.MessageBoxes().size(), 2 + typed.size());
    for (const auto& box : driver.MessageBoxes())
        EXPECT_EQ(box.text, kDemonstrationOnly);
    const std::string log = LogText();
    size_t lines = 0;
    // The first match must end in CRLF, and later matches are counted from one past each hit; 2 +
    // 5 = 7 are expected.
    for (size_t at = log.find(std::string(kDemonstrationOnly) + "\r\n"); at != std::string::npos;
         at = log.find(kDemonstrationOnly, at + 1))
        lines++;
    EXPECT_EQ(lines, 2 + typed.size()) << log;
    EXPECT_EQ(log.find("User ="), std::string::npos) << log;
}

// The demonstration's program, whose main allows them, takes them from each source.
TEST_F(AppTest, TheDemonstrationsProgramTakesItsCodes)
{
    // The same table, but AllowDemonstrationCodes makes these codes valid logins.
    WriteAccessCodeFile(Scratch("codes"), kDemonstrationCodes);
    const struct
    {
        const char* keyFile; // NULL: none
        const char* profile; // NULL: none
        const char* typed;   // NULL: no password dialog
        int level;
    } cases[] = {
        {"demoadmin", NULL, NULL, 6},
        {NULL, "DemoFactory", NULL, 5},
        {NULL, NULL, "demochecker", 3},
    };
    // The code to type once; a second dialog is answered with Cancel.
    const char* typed = NULL;
    // typed is cleared after use, so a second dialog in one case types nothing, cancels and fails
    // the EXPECT_NE.
    driver.OnModal(IDD_PASSWORD, [&](CDialog& dlg) {
        EXPECT_NE(typed, nullptr) << "no password dialog was due";
        driver.SetText(dlg, IDC_PASSWORD, typed ? typed : "");
        driver.Click(dlg, typed ? IDOK : IDCANCEL);
        typed = NULL;
    });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        // The key file gives 6, the profile 5 and the typed code 3, so each source is tried once.
        typed = c.typed;
        app = std::make_unique<CZeltoToolApp>();
        app->AllowDemonstrationCodes();
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        app->m_strSection = "General";
        RemoveKeyFile();
        if (c.keyFile)
            WriteKeyFile(c.keyFile);
        SetProfileString("General", "Key", c.profile ? c.profile : "");
        EXPECT_EQ(app->DetermineUserLevel(), c.level);
    }
    EXPECT_TRUE(driver.MessageBoxes().empty()) << driver.MessageBoxes().front().text;
}

TEST_F(AppTest, AnUnusableAccessCodeFileIsToldAndEndsTheRun)
{
    InstallSimulator();
    WriteKeyFile("TESTADMIN");
    SetProfileInt("General", "WRITELOG", 1);
    const std::string table = Scratch("codes");
    // The valid table is read once so the spoilers can write half of it, or all of it, back.
    const std::string good = [&] {
        std::ifstream in(table);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    const struct
    {
        const char* name;
        std::string path;
        std::function<void()> spoil;
        const char* says;
    } cases[] = {
        {"missing", Scratch("absent"), [] {}, "is missing."},
        {"a folder", Scratch(""), [] {}, "cannot be read."},
        {"damaged", table, [&] { std::ofstream(table, std::ios::trunc) << good.substr(0, good.size() / 2); },
         "is damaged."},
        {"writable by the group", table,
         [&] {
             // The whole valid table is written back first, so the group write bit is the only
             // fault in this case.
             std::ofstream(table, std::ios::trunc) << good;
             std::filesystem::permissions(table, std::filesystem::perms::group_write,
                                          std::filesystem::perm_options::add);
         },
         "can be changed by users other than its owner."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.spoil();
        // Each case points the program at its path before a fresh app is made, and the message
        // must name that path.
        SetAccessCodeFilePathForTest(c.path.c_str());
        app = std::make_unique<CZeltoToolApp>();
        // The counts are taken first, so only this case's new box and dialogs are compared.
        const size_t boxes = driver.MessageBoxes().size();
        const size_t opened = driver.OpenedDialogs().size();
        EXPECT_FALSE(app->InitInstance());
        EXPECT_EQ(app->m_nUserLevel, 0);
        // A single new 0 entry, the message box, shows the password dialog never opened.
        EXPECT_EQ(std::vector<UINT>(driver.OpenedDialogs().begin() + opened, driver.OpenedDialogs().end()),
                  std::vector<UINT>{0}) << "the message box alone, no password dialog";
        EXPECT_TRUE(device->Records().empty()) << "the scanner is not touched";
        const std::string told = "The access-code file \"" + c.path + "\" " + c.says;
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
        EXPECT_EQ(driver.MessageBoxes().back().text, told);
        EXPECT_NE(LogText().find(told + "\r\n"), std::string::npos) << LogText();
    }
}

TEST_F(AppTest, AccessCodesThatCannotBeCheckedAreToldAndEndTheRun)
{
    InstallSimulator();
    WriteKeyFile("TESTADMIN");
    SetProfileInt("General", "WRITELOG", 1);
    // A table whose cost asks for 64 MiB a code, on a machine that pretends to have 64 MiB in all.
    const std::string table = Scratch("codes");
    // Replaces the header's " m=" field, up to the next space, with 65536 KiB: 64 MiB for each
    // code.
    std::string text = ReadAll(table);
    const size_t cost = text.find(" m=");
    ASSERT_NE(cost, std::string::npos);
    text.replace(cost, text.find(' ', cost + 1) - cost, " m=65536");
    std::ofstream(table, std::ios::trunc) << text;
    // The guard pretends the machine has 64 MiB. Its destructor sets 0 again even when an
    // assertion leaves the test early.
    struct MemoryGuard
    {
        MemoryGuard() { SxhSetPhysicalMemoryForTest(64ull << 20); }
        ~MemoryGuard() { SxhSetPhysicalMemoryForTest(0); }
    } smallMachine;
    driver.OnModal(IDD_PASSWORD, [&](CDialog& dlg) { driver.Click(dlg, IDCANCEL); });

    EXPECT_FALSE(app->InitInstance());

    EXPECT_EQ(app->m_nUserLevel, 0);
    EXPECT_EQ(driver.OpenedDialogs(), std::vector<UINT>{0}) << "the message box alone, no password dialog";
    EXPECT_TRUE(device->Records().empty()) << "the scanner is not touched";
    const std::string told = "The access codes cannot be checked: the 65536 KiB of memory that the hash of \"" +
                             table + "\" needs for each code cannot be had.";
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver.MessageBoxes().back().text, told);
    EXPECT_NE(LogText().find(told + "\r\n"), std::string::npos) << LogText();
}

// The program INI that ./run puts beside the demonstration's program, and the serial of the README's
// walk through the factory line.
TEST_F(AppTest, TheDemonstrationIniLetsTheFactoryLineTakeTheExampleSerialAndGoOn)
{
    // The INI is copied where the program reads it, and the Remove guard deletes it when the test
    // ends.
    const std::string ini = (LPCSTR)GetProgramIniPath();
    std::filesystem::copy_file(SXH_SOURCE_DIR "/res/demo/SXH480Tool.ini", ini,
                               std::filesystem::copy_options::overwrite_existing);
    struct Remove
    {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeIni{ini};
    InstallSimulator();
    WriteKeyFile("testfact");
    // Kept so the start-signal handler can cancel the QA dialog.
    CDialog* qa = nullptr;
    std::string prefix, asked;
    driver.OnModal(IDD_FACTORY_QA, [&](CDialog& dlg) {
        qa = &dlg;
        prefix = driver.GetText(dlg, IDC_QA_SERIAL_PREFIX);
        driver.Click(dlg, IDC_QA_SERIAL_INPUT);
    });
    driver.OnModal(IDD_SERIAL_INPUT, [&](CDialog& dlg) {
        driver.SetText(dlg, IDC_CODE_INPUT, "QKR48001");
        // Return in the code field submits the serial.
        driver.PressKey(SxhTestDriver::Item(dlg, IDC_CODE_INPUT), VK_RETURN);
    });
    // Step 1 done, the line asks for the scale chart; here the walk stops.
    driver.OnModal(IDD_START_SIGNAL, [&](CDialog& dlg) {
        asked = driver.GetText(dlg, IDC_START_SIGNAL_MESSAGE);
        driver.PressKey(dlg.m_hWnd, VK_ESCAPE);
        // The QA dialog is cancelled through After rather than directly, while the start-signal
        // dialog is still being escaped.
        driver.After(0, [&] { driver.Click(*qa, IDCANCEL); });
    });
    // Any wait-for-device dialog is cancelled so the run can end.
    driver.OnModal(IDD_FACTORY_WAIT_DEVICE, [&](CDialog& dlg) { driver.Click(dlg, IDCANCEL); });

    EXPECT_FALSE(app->InitInstance());

    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(app->m_nUserLevel, 5);
    EXPECT_EQ(prefix, "QKR");
    const std::vector<BYTE> page = ServicePage();
    // The serial is read as a C string from offset 108, so the page must hold a zero byte after
    // it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.data() + 108)), "QKR48001");
    EXPECT_EQ(asked, "縮率調整用原稿をセットしてください。");
}

TEST_F(AppTest, AFailureTheDeviceLayerReportsReachesTheUserAsAMessageBox)
{
    InstallSimulator();
    WriteKeyFile("testadmin");
    const std::string told = "Feed sensor adjust is error.";
    // Only boxes containing this text get this answer; the checks below still require it to be the
    // only box.
    driver.AnswerMessageBoxContaining(told, IDOK);
    int result = 0;
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
        SimFaultRule rule;
        rule.opcode = 0xFF;
        rule.byte2 = 0x55; // every A/D reading fails
        // The fault exists only during the adjustment and is removed before the close.
        const int id = SimAddFault(*device, rule);
        result = GetScanner()->FeedSensorAdjustment();
        SimRemoveFault(*device, id);
        driver.Click(dlg, IDC_CLOSE);
    });

    EXPECT_FALSE(app->InitInstance());
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(result, -1);
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    // rfind at 0 checks that the message begins with the text; more may follow it.
    EXPECT_EQ(driver.MessageBoxes().front().text.rfind(told, 0), 0u) << driver.MessageBoxes().front().text;
}
