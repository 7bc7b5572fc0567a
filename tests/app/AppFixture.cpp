/*
 * Builds the scratch setup each app test runs in. The constructor points the config, registry,
 * program-files and temp directories at a new private folder through environment variables, writes
 * a freshly hashed access-code table, removes any key file, and creates the simulated device and
 * the application. The destructor undoes these steps, destroying the app and the simulator before
 * the folder is removed. The helpers write key files and registry values and read back the log,
 * the service page and the commands sent. RefusedTempFolder puts a plain file where the private
 * temp folder goes, so GetTempPathA fails.
 */
#include "AppFixture.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AccessCodes.h"
#include "ProgramUtil.h"
#include "WinTempFolder.h"
#include "Windows.h"

// The seven codes written into each test's table; their order sets the entry number in each code's
// verifier.
const char* const kTestCodes[7] = {"TESTSERVA", "TESTSERVB", "TESTSERVC", "TESTFACT",
                                   "TESTCHECK", "TESTMONI",  "TESTADMIN"};

namespace
{
const char kProfileRoot[] = "Software\\Morva Electronics Inc.\\Holmi-ServiceTool\\SXH480 Tool\\";
} // namespace

// The table has a header with the Argon2id cost and a hex salt, then one line per code. Each line
// is a keyed BLAKE2b hash of the code's 1-based entry number, keyed with the code's Argon2id hash,
// so seven codes give eight lines.
void WriteAccessCodeFile(const std::string& path, const std::vector<std::string>& codes)
{
    ASSERT_GE(sodium_init(), 0);
    unsigned char salt[crypto_pwhash_SALTBYTES];
    randombytes_buf(salt, sizeof salt);
    char hex[2 * 32 + 1];
    std::ofstream out(path, std::ios::trunc);
    // m is written in KiB: the MEMLIMIT_MIN bytes divided by 1024.
    out << "argon2id t=" << crypto_pwhash_OPSLIMIT_MIN << " m=" << crypto_pwhash_MEMLIMIT_MIN / 1024
        << " salt=" << sodium_bin2hex(hex, sizeof hex, salt, sizeof salt) << "\n";
    for (size_t entry = 0; entry < codes.size(); entry++)
    {
        unsigned char key[32], verifier[32];
        ASSERT_EQ(crypto_pwhash(key, sizeof key, codes[entry].data(), codes[entry].size(), salt,
                                crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2ID13),
                  0);
        // Hashing the entry number makes a code's line depend on its position, so the same code in
        // two places gives two different lines.
        const unsigned char number = static_cast<unsigned char>(entry + 1);
        crypto_generichash(verifier, sizeof verifier, &number, 1, key, sizeof key);
        out << sodium_bin2hex(hex, sizeof hex, verifier, sizeof verifier) << "\n";
    }
    out.close();
    // Only the owner may read and write the file, since a group-writable table is refused.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

RefusedTempFolder::RefusedTempFolder(const std::string& current)
    : m_old(std::filesystem::current_path()), m_current(current)
{
    // A plain file takes the private temp folder's place, and the check below expects GetTempPathA
    // to return 0.
    const std::string folder = SxhPrivateTempFolder();
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    std::filesystem::create_directories(m_current);
    std::filesystem::current_path(m_current);
    char temp[MAX_PATH] = "";
    EXPECT_EQ(GetTempPathA(MAX_PATH, temp), 0u) << "the temporary folder is still given: " << temp;
}

RefusedTempFolder::~RefusedTempFolder()
{
    std::error_code ignored;
    // Errors are ignored so the rest of the teardown still runs.
    std::filesystem::current_path(m_old, ignored);
    std::filesystem::remove(SxhPrivateTempFolder(), ignored);
}

std::vector<std::string> RefusedTempFolder::WrittenHere() const
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_current))
        names.push_back(e.path().filename().string());
    return names;
}

AppTest::AppTest()
{
    // TMPDIR is saved because it is pointed at the fixture's folder below; the destructor restores
    // or unsets it.
    if (const char* tmp = getenv("TMPDIR"))
        m_oldTmp = tmp;
    std::string pattern = (std::filesystem::temp_directory_path() / "sxhapp-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern becomes the folder's real name.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "mkdtemp failed";
    m_folder = pattern;
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    setenv("SXH_SYSTEM_REGISTRY_DIR", m_folder.c_str(), 1);
    setenv("SXH_PROGRAM_FILES_DIR", m_folder.c_str(), 1);
    setenv("TMPDIR", m_folder.c_str(), 1);
    SetAccessCodeFilePathForTest(Scratch("codes").c_str());
    unsetenv("SXH_SIMULATOR");
    unsetenv("SXH_OS_VERSION");
    SxhRegistryResetForTest();
    SxhSetTimeScaleForTest(0.01);
    WriteAccessCodeFile(Scratch("codes"), std::vector<std::string>(kTestCodes, kTestCodes + 7));
    // The key path is the module path with a KEY extension, the same formula the login test uses.
    m_keyPath = (LPCSTR)ReplacePathExtension(GetModulePath(), "KEY");
    std::remove(m_keyPath.c_str());
    driver.SetModalTimeout(20000);
    // Every message box is answered with IDOK, so no box blocks a run.
    driver.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDOK);
    device = std::make_shared<SimDevice>();
    app = std::make_unique<CZeltoToolApp>();
}

AppTest::~AppTest()
{
    // The app and the simulator are destroyed before the settings and the folder they were set up
    // with are removed.
    app.reset();
    sim.reset();
    std::remove(m_keyPath.c_str());
    SetAccessCodeFilePathForTest(NULL);
    unsetenv("SXH_OS_VERSION");
    if (m_oldTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", m_oldTmp.c_str(), 1);
    SxhRegistryResetForTest();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void AppTest::WriteKeyFile(const std::string& firstLine)
{
    std::ofstream out(m_keyPath, std::ios::trunc);
    // Only the first line carries the code; the second line requires the reader to stop at the
    // line end.
    out << firstLine << "\nsecond line\n";
}

void AppTest::RemoveKeyFile() { std::remove(m_keyPath.c_str()); }

void AppTest::InstallSimulator() { sim.emplace(device); }

void AppTest::SetProfileString(const char* section, const char* entry, const char* value)
{
    HKEY key = NULL;
    DWORD disposition = 0;
    const std::string path = std::string(kProfileRoot) + section;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &key, &disposition),
              ERROR_SUCCESS);
    // The length counts the terminating zero, which a REG_SZ value stores.
    RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    RegCloseKey(key);
}

void AppTest::SetProfileInt(const char* section, const char* entry, DWORD value)
{
    HKEY key = NULL;
    DWORD disposition = 0;
    const std::string path = std::string(kProfileRoot) + section;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &key, &disposition),
              ERROR_SUCCESS);
    RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

bool AppTest::GetProfileInt(const char* section, const char* entry, DWORD* value)
{
    HKEY key = NULL;
    const std::string path = std::string(kProfileRoot) + section;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof(*value);
    const bool ok = RegQueryValueExA(key, entry, NULL, &type, reinterpret_cast<LPBYTE>(value), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD;
    RegCloseKey(key);
    return ok;
}

std::set<int> AppTest::VisibleIds(const CDialog& dlg)
{
    std::set<int> ids;
    // Walks the dialog's direct children, keeping the visible ones; children whose id is 0xFFFF
    // are left out.
    for (HWND h = ::GetWindow(dlg.m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if ((::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) && ::GetDlgCtrlID(h) != 0xFFFF)
            ids.insert(::GetDlgCtrlID(h));
    return ids;
}

std::vector<BYTE> AppTest::ServicePage()
{
    const std::vector<BYTE>* page = device->Store().FindBlob("service.data");
    // With no page stored, 128 zero bytes are returned, so reading at 4 to 7 or at 108 stays in
    // range.
    return page ? *page : std::vector<BYTE>(128);
}

void AppTest::SetServiceField(int offset, DWORD value)
{
    std::vector<BYTE>& page = device->Store().EditBlob("service.data", 128);
    // Writes big-endian: 1000, which is 0x000003E8, becomes 00 00 03 E8 at offset to offset + 3.
    for (int i = 0; i < 4; i++)
        page[offset + i] = BYTE(value >> (24 - 8 * i));
}

std::string AppTest::LogText() const
{
    // The log sits in a per-user folder under the fixture folder, named with the uid.
    std::ifstream in(m_folder + "/sxh480-" + std::to_string(getuid()) + "/HolmiTool.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> AppTest::Opcodes() const
{
    std::vector<std::string> out;
    for (const SimRecord& r : device->Records())
    {
        char text[16];
        // A missing CDB byte prints as 00, so every line has three bytes, like "28 00 84".
        std::snprintf(text, sizeof text, "%02X %02X %02X", r.cdb.size() > 0 ? r.cdb[0] : 0,
                      r.cdb.size() > 1 ? r.cdb[1] : 0, r.cdb.size() > 2 ? r.cdb[2] : 0);
        out.push_back(text);
    }
    return out;
}
