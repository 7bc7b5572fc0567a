/*
 * Tests archive values that remember what they read from the application profile and write back
 * only when the current value differs from it. The fixture points XDG_CONFIG_HOME at a new folder
 * per test. It resets the registry layer before creating the app and after destroying it, so
 * profile values do not pass from one test to the next. Before each archive write, the tests put a
 * different value straight into the profile. The value found afterwards then shows whether the
 * archive wrote at all.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "Afx.h"
#include "SettingsArchive.h"

namespace fs = std::filesystem;

// A profile of its own in a scratch registry. Another writer changes the stored value behind each
// archive's back, so a write of the archive shows up as that value being overwritten.
class SettingsArchive : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / "sxh-archive" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder is named after the test and cleared first, so values left by an earlier run
        // of the same test are gone.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        // The reset comes before the app exists, so the new CWinApp starts without registry state
        // from an earlier test.
        SxhRegistryResetForTest();
        m_app = std::make_unique<CWinApp>("SXH480 Tool");
        m_app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
    }
    void TearDown() override
    {
        // The app is destroyed before the second reset and before XDG_CONFIG_HOME is unset, the
        // reverse of SetUp.
        m_app.reset();
        SxhRegistryResetForTest();
        unsetenv("XDG_CONFIG_HOME");
    }
    fs::path m_dir;
    std::unique_ptr<CWinApp> m_app;
};

TEST_F(SettingsArchive, NumberIsWrittenOnlyWhenItDiffersFromTheValueAsRead)
{
    struct Case
    {
        const char* name;
        std::function<void(CQozArchiveLong&)> change;
        int writes;
        bool written;
    };
    // Only the comparison with the value as read counts. Going to 9 and back to 3 leaves nothing
    // to write. A change written twice writes 9 both times, because the stored value stays 3.
    const Case cases[] = {
        {"unchanged", [](CQozArchiveLong&) {}, 1, false},
        {"changed and back", [](CQozArchiveLong& a) { a.SetValue(9); a.SetValue(3); }, 1, false},
        {"changed", [](CQozArchiveLong& a) { a.SetValue(9); }, 1, true},
        {"changed, written twice", [](CQozArchiveLong& a) { a.SetValue(9); }, 2, true},
    };
    for (const Case& c : cases)
    {
        // Each case starts from 3 in the profile, so the read returns 3 and keeps it as the stored
        // value. The default 5 is not used.
        m_app->WriteProfileInt("Scanner", "Gain", 3);
        CQozArchiveLong a;
        EXPECT_EQ(ReadArchiveLong(a, "Scanner", "Gain", 5), 3);
        EXPECT_EQ(a.GetSection(), "Scanner");
        EXPECT_EQ(a.GetEntry(), "Gain");
        c.change(a);
        for (int i = 0; i < c.writes; ++i)
        {
            // The profile is overwritten with -1 before each write, so a 9 afterwards can only
            // come from WriteArchiveLong.
            m_app->WriteProfileInt("Scanner", "Gain", -1);
            WriteArchiveLong(a);
            EXPECT_EQ(int(m_app->GetProfileInt("Scanner", "Gain", 0)), c.written ? 9 : -1) << c.name << " " << i;
        }
        // Writing does not update the stored value. That is why the second write of the two-write
        // case writes again.
        EXPECT_EQ(a.GetStoredValue(), 3) << c.name;
    }
}

TEST_F(SettingsArchive, TextCountsLetterCaseAsAChange)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool written;
    };
    // The comparison is case-sensitive: path/a.tif differs from Path/A.tif and is written.
    const Case cases[] = {
        {"same text", "Path/A.tif", false},
        {"other case", "path/a.tif", true},
        {"other text", "Path/B.tif", true},
    };
    for (const Case& c : cases)
    {
        m_app->WriteProfileString("", "TabrinFile", "Path/A.tif");
        CQozArchiveString s;
        EXPECT_EQ(ReadArchiveString(s, "", "TabrinFile", "none"), "Path/A.tif");
        // Assigning a C string sets the current value. IsModified compares it with the text as
        // read.
        s = c.value;
        EXPECT_EQ(bool(s.IsModified()), c.written) << c.name;
        m_app->WriteProfileString("", "TabrinFile", "other writer");
        WriteArchiveString(s);
        EXPECT_EQ(m_app->GetProfileString("", "TabrinFile"), c.written ? c.value : "other writer") << c.name;
    }
}

TEST_F(SettingsArchive, MissingValueReadsTheDefaultAndIsWrittenOnlyWhenChanged)
{
    CQozArchiveLong n;
    // A missing entry reads the default 0, and 0 also becomes the stored value. An immediate write
    // therefore does nothing, and GetProfileInt falls back to its own default 77.
    EXPECT_EQ(ReadArchiveLong(n, "General", "WRITELOG", 0), 0);
    WriteArchiveLong(n);
    EXPECT_EQ(int(m_app->GetProfileInt("General", "WRITELOG", 77)), 77);
    n.SetValue(1);
    WriteArchiveLong(n);
    EXPECT_EQ(int(m_app->GetProfileInt("General", "WRITELOG", 77)), 1);

    CQozArchiveString s;
    // Strings work the same way: the default becomes the stored text, so the entry stays absent
    // until the value changes.
    EXPECT_EQ(ReadArchiveString(s, "DumpDialog", "InitalDir", "/home/u/"), "/home/u/");
    WriteArchiveString(s);
    EXPECT_EQ(m_app->GetProfileString("DumpDialog", "InitalDir", "missing"), "missing");
    s.SetValue("/srv/");
    WriteArchiveString(s);
    EXPECT_EQ(m_app->GetProfileString("DumpDialog", "InitalDir", "missing"), "/srv/");
}

TEST(QozArchive, ConstructionAndCopiesKeepBothValues)
{
    CQozArchive base;
    // The type numbers are 0 for the base, 1 for the number and 2 for the text archive.
    EXPECT_EQ(base.GetType(), 0);
    EXPECT_FALSE(base.IsModified());

    // One constructor argument sets only the stored value. The current value stays 0, or empty for
    // text, so the object counts as modified from the start.
    CQozArchiveLong stored(4);
    EXPECT_EQ(stored.GetType(), 1);
    EXPECT_EQ(stored.GetValue(), 0);
    EXPECT_EQ(stored.GetStoredValue(), 4);
    CQozArchiveLong both(5, 4);
    both.SetLocation("Scanner", "Gain");
    EXPECT_TRUE(both.IsModified());
    CQozArchiveLong copy;
    // Assignment copies the location together with both the current and the stored value.
    copy = both;
    EXPECT_EQ(copy.GetSection(), "Scanner");
    EXPECT_EQ(copy.GetEntry(), "Gain");
    EXPECT_EQ(copy.GetValue(), 5);
    EXPECT_EQ(copy.GetStoredValue(), 4);
    // Copying into the base class keeps section and entry.
    CQozArchive sliced(copy);
    EXPECT_EQ(sliced.GetEntry(), "Gain");

    CQozArchiveString text("read");
    EXPECT_EQ(text.GetType(), 2);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(text.IsModified());
    CQozArchiveString pair("now", "read");
    pair.SetLocation("Hardware", "Last");
    CQozArchiveString textCopy;
    textCopy = pair;
    EXPECT_EQ(textCopy, "now");
    EXPECT_EQ(textCopy.GetStoredValue(), "read");
    EXPECT_EQ(textCopy.GetSection(), "Hardware");
    // Setting the stored value equal to the current one clears the modified state without any
    // write.
    textCopy.SetStoredValue("now");
    EXPECT_FALSE(textCopy.IsModified());

    // Written through the base: only the object's own IsModified decides.
    const CQozArchive& asBase = pair;
    // pair still holds "now" against "read", so it reports modified through the base reference as
    // well.
    EXPECT_TRUE(asBase.IsModified());
}
