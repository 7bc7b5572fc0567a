/*
 * Checks the application object's profile store. Integers and strings written under a section
 * become typed values below Software\<registry key>\<app name>, and they come back after the hive
 * is read again. Each profile test points XDG_CONFIG_HOME at its own scratch folder and resets the
 * registry layer before and after, so no test sees another test's hive. The last test needs no
 * folder: it follows the current-application pointer and name as objects are made and destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Afx.h"
#include "MfcTestFolder.h"

namespace
{
// Passed to SetRegistryKey. kAppKey spells out the full path that the profile then uses, so the
// raw reads can look there directly.
const char kKey[] = "Morva Electronics Inc.\\Holmi-ServiceTool";
const char kAppKey[] = "Software\\Morva Electronics Inc.\\Holmi-ServiceTool\\SXH480 Tool";

// Sets the registry key in the constructor, so every profile call made on it has a key to write
// under.
class TestApp : public CWinApp
{
public:
    TestApp() : CWinApp("SXH480 Tool") { SetRegistryKey(kKey); }
};

// The user hive lives in a folder of the test.
class CWinAppProfile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The overwrite flag 1 replaces any inherited value. The reset that follows makes the next
        // registry access load from this folder instead of an earlier one.
        setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
        SxhRegistryResetForTest();
    }
    void TearDown() override
    {
        // Unset before the reset, so nothing loads from m_dir again: m_dir is removed when the
        // fixture is destroyed after TearDown.
        unsetenv("XDG_CONFIG_HOME");
        SxhRegistryResetForTest();
    }

    // Reads a value straight from the store, to see where the profile put it.
    static bool RawValue(LPCSTR subKey, LPCSTR name, DWORD& type, std::string& data)
    {
        HKEY k;
        // When the key is missing, returns false and leaves type and data untouched.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        BYTE buf[256] = {};
        DWORD size = sizeof buf;
        LONG r = RegQueryValueExA(k, name, NULL, &type, buf, &size);
        RegCloseKey(k);
        // data keeps exactly the size the query reported, so a stored string may end in its NUL.
        // This is why callers compare data.c_str().
        data.assign(reinterpret_cast<char*>(buf), size);
        return r == ERROR_SUCCESS;
    }

    MfcTestFolder m_dir;
};
} // namespace

TEST_F(CWinAppProfile, ValuesSurviveANewApplicationObject)
{
    {
        TestApp app;
        EXPECT_TRUE(app.WriteProfileInt("General", "WRITELOG", 1));
        // The negative number is stored as the DWORD's bit pattern and turned back into -5 by the
        // int() cast on reading.
        EXPECT_TRUE(app.WriteProfileInt("Scanner", "VBOffsetMin", -5));
        EXPECT_TRUE(app.WriteProfileString("Restore", "InitalDir", "/home/u/dumps/"));
    }
    SxhRegistryResetForTest(); // read the hive file again, as a new run does

    TestApp app;
    EXPECT_EQ(app.GetProfileInt("General", "WRITELOG", 0), 1u);
    EXPECT_EQ(int(app.GetProfileInt("Scanner", "VBOffsetMin", 0)), -5);
    EXPECT_EQ(app.GetProfileString("Restore", "InitalDir"), "/home/u/dumps/");
    EXPECT_EQ(app.GetProfileInt("general", "writelog", 0), 1u) << "names are case-insensitive";

    DWORD type = 0;
    std::string data;
    // The section becomes a subkey of the application key. The integer is stored typed as
    // REG_DWORD, not as text.
    ASSERT_TRUE(RawValue((std::string(kAppKey) + "\\General").c_str(), "WRITELOG", type, data));
    EXPECT_EQ(type, REG_DWORD);
    ASSERT_TRUE(RawValue((std::string(kAppKey) + "\\Restore").c_str(), "InitalDir", type, data));
    EXPECT_EQ(type, REG_SZ);
}

TEST_F(CWinAppProfile, EmptySectionIsTheApplicationKey)
{
    TestApp app;
    // An empty section writes straight into the application key, beside its subkeys. A section
    // named like the app is a different place.
    EXPECT_TRUE(app.WriteProfileString("", "TabrinFile", "/data/tabrin.dat"));
    EXPECT_TRUE(app.WriteProfileString("SXH480 Tool", "TabrinFile", "/other.dat"));
    EXPECT_EQ(app.GetProfileString("", "TabrinFile"), "/data/tabrin.dat");
    EXPECT_EQ(app.GetProfileString("SXH480 Tool", "TabrinFile"), "/other.dat") << "a section named like the app is a subkey";

    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(RawValue(kAppKey, "TabrinFile", type, data));
    // c_str() cuts off any trailing NUL that the stored string carried.
    EXPECT_EQ(std::string(data.c_str()), "/data/tabrin.dat");
}

TEST_F(CWinAppProfile, MissingOrMistypedValuesGiveTheDefault)
{
    TestApp app;
    EXPECT_EQ(app.GetProfileInt("Never", "Written", 10), 10u);
    EXPECT_EQ(app.GetProfileString("Never", "Written", "QKR"), "QKR");
    EXPECT_EQ(app.GetProfileString("Never", "Written"), "");

    ASSERT_TRUE(app.WriteProfileString("Firm Load", "AutoReset", "1"));
    ASSERT_TRUE(app.WriteProfileInt("Firm Load", "LastFile", 7));
    // Reads check the stored type. AutoReset holds the text "1", so the default 0 is returned
    // rather than a parsed number.
    EXPECT_EQ(app.GetProfileInt("Firm Load", "AutoReset", 0), 0u) << "a text is no DWORD";
    EXPECT_EQ(app.GetProfileString("Firm Load", "LastFile", "none"), "none") << "a DWORD is no text";
    EXPECT_EQ(app.GetProfileInt("Firm Load", "Missing", 3), 3u);

    // Deleting both entries first leaves the section empty before the NULL entry removes it. The
    // check below expects opening the subkey to fail.
    ASSERT_TRUE(app.WriteProfileString("Firm Load", "AutoReset", NULL));
    EXPECT_EQ(app.GetProfileString("Firm Load", "AutoReset", "gone"), "gone") << "a NULL value deletes the entry";
    ASSERT_TRUE(app.WriteProfileString("Firm Load", "LastFile", NULL));
    ASSERT_TRUE(app.WriteProfileString("Firm Load", NULL, NULL));
    HKEY k;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kAppKey) + "\\Firm Load").c_str(), 0, KEY_READ, &k),
              ERROR_SUCCESS)
        << "a NULL entry deletes the section";
}

TEST_F(CWinAppProfile, NoRegistryKeyMeansNoProfile)
{
    // No SetRegistryKey call, so there is no profile name: writes fail and reads give the default.
    CWinApp app("Plain");
    EXPECT_FALSE(app.WriteProfileInt("General", "WRITELOG", 1));
    EXPECT_EQ(app.GetProfileInt("General", "WRITELOG", 4), 4u);
    EXPECT_EQ(app.m_pszProfileName, nullptr);
}

TEST(CWinApp, AfxGetAppAnswersTheNewestObject)
{
    // No application object exists yet, since this test uses no fixture and makes none before this
    // line.
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        CWinApp unnamed;
        EXPECT_STREQ(unnamed.m_pszAppName, "mfc_tests") << "without a name, the program file's";
        EXPECT_STREQ(unnamed.m_pszExeName, "mfc_tests");
        CWinApp app("SXH480 Tool");
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_STREQ(AfxGetAppName(), "SXH480 Tool");
        // Besides storing the key, this sets m_pszProfileName to the application name.
        app.SetRegistryKey(kKey);
        EXPECT_STREQ(app.m_pszRegistryKey, kKey);
        EXPECT_STREQ(app.m_pszProfileName, "SXH480 Tool");
        EXPECT_EQ(app.m_pMainWnd, nullptr);

        // The application replaces its name with a heap copy of its own, as it may.
        free(const_cast<char*>(app.m_pszAppName));
        // AfxGetApp()->m_pszAppName is read on each call, so the new name shows at once. The field
        // must hold a block from malloc, since the old one is released with free().
        app.m_pszAppName = strdup("Renamed");
        EXPECT_STREQ(AfxGetAppName(), "Renamed");
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    // Once every object is destroyed, the name is null too, not a stale pointer.
    EXPECT_EQ(AfxGetAppName(), nullptr);
}
