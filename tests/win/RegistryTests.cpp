/*
 * Exercises the registry calls, which keep the current-user hive in a text file,
 * sxh480-registry.txt, under XDG_CONFIG_HOME. The fixture points that variable and
 * SXH_SYSTEM_REGISTRY_DIR at a fresh ScratchFolder. SxhRegistryResetForTest drops in-memory state
 * so that the next open reads the file again, which stands in for a restart. The tests cover typed
 * values with case-insensitive names, key creation and enumeration order, two forked writers, a
 * leftover temporary file, malformed and binary hive files, a save that cannot create its
 * temporary file, and a process that has run out of file descriptors.
 */
#include "WinRegistry.h"

#include "ScratchFolder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace
{

// Path shared by most tests; GetDword always reads from it under HKEY_CURRENT_USER.
const char kKey[] = "Software\\Morva Electronics Inc.\\Holmi-ServiceTool\\SXH480 Tool\\Scanner";

class RegistryTest : public ::testing::Test
{
protected:
    // The variables are set before the reset, so the next registry load uses the scratch folders.
    void SetUp() override
    {
        std::filesystem::create_directories(m_folder / "user");
        std::filesystem::create_directories(m_folder / "machine");
        setenv("XDG_CONFIG_HOME", (m_folder / "user").c_str(), 1);
        setenv("SXH_SYSTEM_REGISTRY_DIR", (m_folder / "machine").c_str(), 1);
        SxhRegistryResetForTest();
    }
    // Unsets both variables and resets again, so no later test reaches this test's folder, which
    // is deleted together with m_folder.
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("SXH_SYSTEM_REGISTRY_DIR");
        SxhRegistryResetForTest();
    }

    // Location where the tests expect the current-user hive to be saved.
    std::string HiveFile() const { return m_folder / "user/sxh480-registry.txt"; }

    // Uses EXPECT rather than ASSERT, so a failed create returns NULL and the test carries on;
    // disposition may be null.
    static HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr)
    {
        HKEY key = NULL;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                                 NULL, &key, disposition));
        return key;
    }

    static void SetDword(HKEY key, const char* name, DWORD value)
    {
        // Always writes exactly four bytes, taken from the DWORD in memory order.
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4));
    }

    // Opens kKey afresh for each read and accepts the value only if the query succeeds, the type
    // is REG_DWORD and exactly four bytes come back; a missing key, a missing value or a wrong
    // type all give false.
    static bool GetDword(const char* name, DWORD& value)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        DWORD type = 0, size = sizeof(value);
        const LSTATUS status = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS && type == REG_DWORD && size == 4;
    }

    ScratchFolder m_folder;
};

TEST_F(RegistryTest, TypedValuesSurviveARestartWithCaseInsensitiveNames)
{
    HKEY key = Create(HKEY_CURRENT_USER, kKey);
    SetDword(key, "XResolution", 300);
    // Holds a backslash, quotes and a newline, which the round trip through the text file must
    // preserve; sizeof counts the terminating zero.
    const char text[] = "C:\\path \"quoted\"\nsecond line";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "LastFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)));
    // Contains a zero byte and 0xFF, so the binary round trip cannot pass by treating the data as
    // text.
    const BYTE blob[] = {0x00, 0xFF, 0x62};
    // A NULL name sets the key's default value, which is read back below under the empty name "".
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, NULL, 0, REG_BINARY, blob, sizeof(blob)));
    RegCloseKey(key);

    // After the reset, everything below comes from the file, opened through a path and value names
    // in different letter case.
    SxhRegistryResetForTest();
    HKEY again;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\morva electronics inc.\\HOLMI-SERVICETOOL\\sxh480 tool\\scanner",
                                           0, KEY_READ, &again));
    DWORD value = 0, type = 0, size = sizeof(value);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(again, "xresolution", NULL, &type, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(300u, value);

    // A NULL data buffer makes the query report only the needed size, here sizeof(text) including
    // the terminator.
    size = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(again, "LASTFILE", NULL, &type, NULL, &size));
    EXPECT_EQ(sizeof(text), size);
    char small[4];
    size = sizeof(small);
    // A four-byte buffer is too small: the call returns ERROR_MORE_DATA and still sets size to the
    // full length.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(again, "LastFile", NULL, &type, reinterpret_cast<BYTE*>(small), &size));
    EXPECT_EQ(sizeof(text), size);
    char read[64];
    size = sizeof(read);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(again, "LastFile", NULL, &type, reinterpret_cast<BYTE*>(read), &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_STREQ(text, read);

    BYTE readBlob[8];
    size = sizeof(readBlob);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(again, "", NULL, &type, readBlob, &size));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(0, std::memcmp(blob, readBlob, sizeof(blob)));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(again, "Absent", NULL, &type, NULL, &size));
    // A key opened for reading cannot be written.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(again, "X", 0, REG_DWORD, readBlob, 4));
    RegCloseKey(again);

    const std::string file = ScratchFolder::Read(HiveFile());
    // 300 is 0x12c, so a DWORD is expected in the file as eight hex digits after dword:, with the
    // value name in quotes.
    EXPECT_NE(std::string::npos, file.find("\"XResolution\"=dword:0000012c")) << file;
}

TEST_F(RegistryTest, CreateReportsNewAndExistingKeysAndEnumeratesInNameOrder)
{
    DWORD disposition = 0;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Morva Electronics Inc.\\Shared Files", &disposition);
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    RegCloseKey(key);
    // The same path in other letter case must find the existing key instead of creating a second
    // one.
    key = Create(HKEY_LOCAL_MACHINE, "software\\MORVA Electronics Inc.\\shared files", &disposition);
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
    RegCloseKey(key);

    HKEY parent = Create(HKEY_CURRENT_USER, "Software\\Morva Electronics Inc.\\AirLinkWatcher");
    RegCloseKey(Create(parent, "b0c745a1b2c3"));
    // This call also creates A0C745A1B2C3 as the parent of Nested, so the key has exactly two
    // subkeys, and A0... must be enumerated before b0....
    RegCloseKey(Create(parent, "A0C745A1B2C3\\Nested"));
    char name[64];
    DWORD length = sizeof(name);
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExA(parent, 0, name, &length, NULL, NULL, NULL, NULL));
    EXPECT_STREQ("A0C745A1B2C3", name);
    // The returned length excludes the terminator: 12 characters.
    EXPECT_EQ(12u, length);
    length = sizeof(name);
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExA(parent, 1, name, &length, NULL, NULL, NULL, NULL));
    length = sizeof(name);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(parent, 2, name, &length, NULL, NULL, NULL, NULL));

    // A key that still has the subkey Nested cannot be deleted; the leaf key can, and a second
    // delete of it finds nothing.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(parent, "A0C745A1B2C3"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(parent, "b0c745a1b2c3"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(parent, "b0c745a1b2c3"));
    RegCloseKey(parent);
}

TEST_F(RegistryTest, TwoProcessesSettingDifferentValuesBothKeepTheirs)
{
    // The key is created before forking, so each child only has to open it.
    RegCloseKey(Create(HKEY_CURRENT_USER, kKey));
    pid_t children[2];
    for (int child = 0; child < 2; ++child)
    {
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0)
        {
            HKEY key;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
                _exit(1);
            const char* name = child == 0 ? "First" : "Second";
            // Each child writes its own value thirty times, so the two children save the same file
            // while interleaved, and both names must end at 30.
            for (DWORD i = 1; i <= 30; ++i)
                if (RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4) != ERROR_SUCCESS)
                    _exit(2);
            _exit(0);
        }
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // This process sees their values without a reset: reads follow the file.
    DWORD first = 0, second = 0;
    EXPECT_TRUE(GetDword("First", first));
    EXPECT_TRUE(GetDword("Second", second));
    EXPECT_EQ(30u, first);
    EXPECT_EQ(30u, second);
}

TEST_F(RegistryTest, StaleTemporaryFileFromACrashedSaveLosesNothing)
{
    HKEY key = Create(HKEY_CURRENT_USER, kKey);
    SetDword(key, "Kept", 7);
    RegCloseKey(key);
    // A truncated .tmp is placed next to the hive, as an interrupted save would leave it.
    ScratchFolder::Write(HiveFile() + ".tmp", "SXH480 registry 1\n[Software\\Morva Electr");

    SxhRegistryResetForTest();
    DWORD value = 0;
    ASSERT_TRUE(GetDword("Kept", value));
    EXPECT_EQ(7u, value);
    key = Create(HKEY_CURRENT_USER, kKey);
    SetDword(key, "Added", 8);
    RegCloseKey(key);
    SxhRegistryResetForTest();
    EXPECT_TRUE(GetDword("Kept", value));
    EXPECT_EQ(7u, value);
    EXPECT_TRUE(GetDword("Added", value));
    EXPECT_EQ(8u, value);
    // By now the stale temporary file must be gone.
    EXPECT_FALSE(std::filesystem::exists(HiveFile() + ".tmp"));
}

TEST_F(RegistryTest, BadLinesAreSkippedAndAFileOfGarbageIsKeptAside)
{
    // Broken has only two hex digits and Unterminated lacks its closing quote; both are skipped,
    // while Good on the line between them still loads.
    ScratchFolder::Write(HiveFile(), std::string("SXH480 registry 1\n[") + kKey + "]\n\"Broken\"=dword:12\n"
                                         "\"Good\"=dword:00000005\n\"Unterminated=sz:\"x\n");
    DWORD value = 0;
    EXPECT_FALSE(GetDword("Broken", value));
    ASSERT_TRUE(GetDword("Good", value));
    EXPECT_EQ(5u, value);

    // Fourteen bytes of binary data with embedded zeros; the explicit length keeps the zeros in
    // the string.
    const std::string garbage("\x7f" "ELF\0\0\x01garbage", 14);
    ScratchFolder::Write(HiveFile(), garbage);
    SxhRegistryResetForTest();
    EXPECT_FALSE(GetDword("Good", value));
    // The unreadable file is kept byte for byte under .bad, and the hive starts empty, so a later
    // save can store Fresh.
    EXPECT_EQ(garbage, ScratchFolder::Read(HiveFile() + ".bad"));
    HKEY key = Create(HKEY_CURRENT_USER, kKey);
    SetDword(key, "Fresh", 1);
    RegCloseKey(key);
    SxhRegistryResetForTest();
    EXPECT_TRUE(GetDword("Fresh", value));
}

TEST_F(RegistryTest, FailedSaveLeavesTheOldFileIntact)
{
    HKEY key = Create(HKEY_CURRENT_USER, kKey);
    SetDword(key, "Value", 1);
    const std::string before = ScratchFolder::Read(HiveFile());
    // A folder where the temporary file must go makes the save fail, for every user.
    std::filesystem::create_directory(HiveFile() + ".tmp");
    DWORD two = 2;
    // The failed save must show up as an error from RegSetValueExA, and the value must not switch
    // to 2 in memory either: GetDword still reads 1.
    EXPECT_NE(ERROR_SUCCESS, RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4));
    RegCloseKey(key);
    EXPECT_EQ(before, ScratchFolder::Read(HiveFile()));
    DWORD value = 0;
    EXPECT_TRUE(GetDword("Value", value));
    EXPECT_EQ(1u, value);
}

// Leaves only `spare` file descriptors free until it goes.
class FewDescriptors
{
public:
    // Lowers the soft limit to 256 so the open loop ends quickly, fills every free descriptor with
    // /dev/null, then closes up to spare of them.
    explicit FewDescriptors(int spare)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
        for (int i = 0; i < spare && !m_taken.empty(); ++i)
        {
            close(m_taken.back());
            m_taken.pop_back();
        }
    }
    // The held descriptors are closed before the saved limit is restored.
    ~FewDescriptors()
    {
        for (int fd : m_taken)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

TEST_F(RegistryTest, AFileThatCannotBeOpenedNowFailsTheCallAndLosesNothing)
{
    HKEY key = Create(HKEY_CURRENT_USER, kKey);
    SetDword(key, "Value", 7);
    RegCloseKey(key);
    const std::string before = ScratchFolder::Read(HiveFile());
    // No descriptor at all, and one only (the save's lock takes it, the read finds none).
    for (int spare : {0, 1})
    {
        // Reset each round, so that the open has to read the file while the limit is in force.
        SxhRegistryResetForTest();
        {
            FewDescriptors few(spare);
            HKEY opened = NULL;
            const LSTATUS open = RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &opened);
            if (spare == 0)
            {
                EXPECT_EQ(ERROR_CANTREAD, open);
            }
            DWORD two = 2;
            // Writes through the root key itself; with either zero or one spare descriptor the
            // save must fail.
            EXPECT_NE(ERROR_SUCCESS, RegSetValueExA(HKEY_CURRENT_USER, "Other", 0, REG_DWORD,
                                                    reinterpret_cast<const BYTE*>(&two), 4))
                << spare;
            if (opened)
                RegCloseKey(opened);
        }
        // A file that merely could not be opened must not be treated as garbage and moved to .bad.
        EXPECT_FALSE(std::filesystem::exists(HiveFile() + ".bad")) << spare;
        EXPECT_EQ(before, ScratchFolder::Read(HiveFile())) << spare;
        DWORD value = 0;
        // With the descriptors back, the value written before both rounds still reads 7.
        EXPECT_TRUE(GetDword("Value", value)) << spare;
        EXPECT_EQ(7u, value) << spare;
    }
}

} // namespace
