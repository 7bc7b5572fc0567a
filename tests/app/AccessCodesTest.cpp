#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdlib>

#include "AccessCodes.h"
#include "AppFixture.h"
#include "LocDialog.h"
#include "resource.h"

namespace
{
// The level the code is worth; the hash must run.
int LevelOf(const char* code, const AccessCodeTable& table)
{
    int level = -1;
    EXPECT_EQ(MatchAccessCode(code, table, level), ACCESS_HASH_OK) << code;
    return level;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(AccessCodes, TableOrderDecidesTheLevelAndOnlyWholeWordsMatch)
{
    const std::string path = (std::filesystem::temp_directory_path() / "sxh-codes-test").string();
    // The same word twice: the first entry wins.
    WriteAccessCodeFile(path, {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "ALPHAX", "ALPHA"});
    AccessCodeTable table;
    ASSERT_EQ(LoadAccessCodeTable(path.c_str(), table), ACCESS_CODES_OK);
    const struct
    {
        const char* code;
        int level;
    } cases[] = {
        {"ALPHA", 1}, {"CHARLIE", 1}, {"DELTA", 5}, {"ECHO", 3}, {"ALPHAX", 4},
        {"ALPHA ", 0}, {"alpha", 0}, {"ALPH", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelOf(c.code, table), c.level) << '"' << c.code << '"';

    WriteAccessCodeFile(path, {"A", "B", "C", "D", "E", "F", "ADMIN"});
    ASSERT_EQ(LoadAccessCodeTable(path.c_str(), table), ACCESS_CODES_OK);
    EXPECT_EQ(LevelOf("ADMIN", table), 6);
    std::remove(path.c_str());
}

TEST(AccessCodes, FileFaultsAreToldApart)
{
    const std::string path = (std::filesystem::temp_directory_path() / "sxh-codes-faults").string();
    WriteAccessCodeFile(path, {"A", "B", "C", "D", "E", "F", "G"});
    const std::string good = ReadText(path);
    const std::string head = good.substr(0, good.find('\n') + 1);
    const std::string entries = good.substr(head.size());
    const std::string salt = head.substr(head.find("salt="));
    AccessCodeTable table;
    EXPECT_EQ(ParseAccessCodeTable(CString(good.c_str()), table), ACCESS_CODES_OK);
    EXPECT_EQ(ParseAccessCodeTable(CString((good + "\n\n").c_str()), table), ACCESS_CODES_OK);

    const std::string damaged[] = {
        "",
        head,                                                        // no entries
        good.substr(0, good.size() - 10),                            // the last entry cut
        head + entries + entries.substr(0, 65),                      // an eighth entry
        "argon2i t=2 m=8 " + salt + entries,                         // another hash
        "argon2id t=0 m=8 " + salt + entries,                        // costs outside their bounds
        "argon2id t=2 m=7 " + salt + entries,
        "argon2id t=17 m=8 " + salt + entries,
        "argon2id t=2 m=1048577 " + salt + entries,
        "argon2id t=2 m=8 salt=00\n" + entries,                      // a short salt
        head + "zz" + entries.substr(2),                             // not hex
        "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo\n" + entries, // the old one-hash-per-line form
    };
    for (const std::string& text : damaged)
        EXPECT_EQ(ParseAccessCodeTable(CString(text.c_str()), table), ACCESS_CODES_DAMAGED) << text;

    EXPECT_EQ(LoadAccessCodeTable(path.c_str(), table), ACCESS_CODES_OK);
    EXPECT_EQ(LoadAccessCodeTable((path + ".missing").c_str(), table), ACCESS_CODES_MISSING);
    EXPECT_EQ(LoadAccessCodeTable(std::filesystem::temp_directory_path().c_str(), table), ACCESS_CODES_UNREADABLE)
        << "a folder";
    for (auto other : {std::filesystem::perms::group_write, std::filesystem::perms::others_write})
    {
        std::filesystem::permissions(path, other, std::filesystem::perm_options::add);
        EXPECT_EQ(LoadAccessCodeTable(path.c_str(), table), ACCESS_CODES_UNSAFE);
        std::filesystem::permissions(path, other, std::filesystem::perm_options::remove);
    }
    std::remove(path.c_str());
}

TEST(AccessCodes, TheInstallationScriptWritesWhatTheProgramReads)
{
    const std::string path = (std::filesystem::temp_directory_path() / "sxh-codes-script").string();
    std::remove(path.c_str());
    const std::string command = "printf 'one\\ntwo\\nthree\\nfour\\nfive\\nsix\\nseven\\n' | " SXH_SOURCE_DIR
                                "/scripts/write-access-codes '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(std::filesystem::status(path).permissions() &
                  (std::filesystem::perms::group_write | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    const std::string text = ReadText(path);
    for (const char* code : {"one", "ONE", "SEVEN"})
        EXPECT_EQ(text.find(code), std::string::npos) << "the codes are stored nowhere";
    AccessCodeTable table;
    ASSERT_EQ(LoadAccessCodeTable(path.c_str(), table), ACCESS_CODES_OK);
    EXPECT_EQ(LevelOf("FOUR", table), 5);
    EXPECT_EQ(LevelOf("SEVEN", table), 6);
    EXPECT_EQ(LevelOf("seven", table), 0) << "the table holds upper-cased codes";
    std::remove(path.c_str());
}

TEST_F(AppTest, FrameTemplatesHaveNoLayoutFaults)
{
    for (UINT id : {IDD_ABOUTBOX, IDD_ZELTOTOOL_DIALOG, IDD_CONFIG, IDD_PASSWORD, IDD_COUNTERS})
    {
        SCOPED_TRACE(id);
        std::vector<std::string> faults;
        driver.OnModal(id, [&](CDialog& dlg) {
            faults = SxhTestDriver::CheckLayout(dlg.m_hWnd);
            dlg.EndDialog(IDCANCEL);
        });
        CDialog dlg;
        EXPECT_EQ(LocDoModal(dlg, id), IDCANCEL);
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}
