/*
 * Checks the access-code table end to end. The writer or the installation script produces a file
 * with a head line and seven hashed entries; LoadAccessCodeTable or ParseAccessCodeTable reads it
 * into an AccessCodeTable, and MatchAccessCode gives the level of a typed code. The tests cover
 * levels by table position and keep damaged, absent, unreadable and writable files apart as
 * distinct results. They also check that the script's verdict matches the program's on many table
 * texts. A last test opens each frame template and runs the driver's layout check on it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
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
    // Starts at -1, so a match that never set a level shows as -1 and not as a real level.
    int level = -1;
    EXPECT_EQ(MatchAccessCode(code, table, level), ACCESS_HASH_OK) << code;
    return level;
}

std::string ReadText(const std::string& path)
{
    // Reads the whole file as text; a file that cannot be opened gives an empty string.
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
    // Levels go by table position: the first three entries give 1, the fourth 5, the fifth 3, the
    // sixth 4 and the seventh 6. The repeated ALPHA keeps the first entry's 1. A trailing blank,
    // lower case, a prefix or the empty code all give 0.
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

    // ADMIN in the seventh position gives 6.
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
    // The head is the first line with its line feed, and the rest are the seven entries. salt
    // keeps the head from "salt=" on, so altered heads can be rebuilt around it.
    const std::string head = good.substr(0, good.find('\n') + 1);
    const std::string entries = good.substr(head.size());
    const std::string salt = head.substr(head.find("salt="));
    AccessCodeTable table;
    EXPECT_EQ(ParseAccessCodeTable(CString(good.c_str()), table), ACCESS_CODES_OK);
    // Trailing blank lines are accepted.
    EXPECT_EQ(ParseAccessCodeTable(CString((good + "\n\n").c_str()), table), ACCESS_CODES_OK);

    // Each of these must read as damaged. t=0 and t=17, and m=7 and m=1048577, fall outside the
    // accepted costs while t=2 m=8 pass. A hash name other than argon2id is refused.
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
    // A folder opens but cannot be read as a table.
    EXPECT_EQ(LoadAccessCodeTable(std::filesystem::temp_directory_path().c_str(), table), ACCESS_CODES_UNREADABLE)
        << "a folder";
    for (auto other : {std::filesystem::perms::group_write, std::filesystem::perms::others_write})
    {
        // Adds one write bit, checks it, then removes it, so each bit is tested alone and the file
        // ends with owner permissions only.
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
    // The script reads one code per line from standard input, here in lower case.
    const std::string command = "printf 'one\\ntwo\\nthree\\nfour\\nfive\\nsix\\nseven\\n' | " SXH_SOURCE_DIR
                                "/scripts/write-access-codes '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // No group write and no permission at all for others.
    EXPECT_EQ(std::filesystem::status(path).permissions() &
                  (std::filesystem::perms::group_write | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    const std::string text = ReadText(path);
    // Neither the typed codes nor their upper-cased forms appear in the file.
    for (const char* code : {"one", "ONE", "SEVEN"})
        EXPECT_EQ(text.find(code), std::string::npos) << "the codes are stored nowhere";
    AccessCodeTable table;
    ASSERT_EQ(LoadAccessCodeTable(path.c_str(), table), ACCESS_CODES_OK);
    // "four" was the fourth line, so FOUR gives 5.
    EXPECT_EQ(LevelOf("FOUR", table), 5);
    EXPECT_EQ(LevelOf("SEVEN", table), 6);
    EXPECT_EQ(LevelOf("seven", table), 0) << "the table holds upper-cased codes";
    std::remove(path.c_str());
}

// ./run --real-units asks the installation script whether a table lets a demonstration code in, and
// starts the tool on its "none" alone: the script must read every table as the program does. Each
// table is given to both, and the script's answer (0 a code opens it, 1 none does, 2 no table) must
// be the one that the program's own reading and matching gives.
TEST(AccessCodes, TheInstallationScriptReadsEveryTableAsTheProgramDoes)
{
    const std::vector<std::string> demonstration = {"DEMOSERVICEA", "DEMOSERVICEB", "DEMOSERVICEC", "DEMOFACTORY",
                                                    "DEMOCHECKER",  "DEMOMONITOR",  "DEMOADMIN"};
    const std::string path = (std::filesystem::temp_directory_path() / "sxh-codes-verdict").string();
    // Writes a table for seven codes through the program's own writer and returns its lines, so
    // the cases can rearrange them.
    const auto linesOf = [&](const std::vector<std::string>& codes) {
        WriteAccessCodeFile(path, codes);
        std::vector<std::string> lines;
        std::stringstream text(ReadText(path));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> demo = linesOf(demonstration);
    // The site codes share none of the demonstration codes, so a site table loads but lets none of
    // them in.
    const std::vector<std::string> site =
        linesOf({"SITESERVA", "SITESERVB", "SITESERVC", "SITEFACTORY", "SITECHECKER", "SITEMONITOR", "SITEADMIN"});
    // Puts end between lines and last after the final one, so each kind of line ending can be
    // built.
    const auto join = [](std::vector<std::string> lines, const std::string& end, const std::string& last) {
        std::string text;
        for (size_t i = 0; i < lines.size(); i++)
            text += lines[i] + (i + 1 < lines.size() ? end : last);
        return text;
    };
    const auto edited = [](std::vector<std::string> lines, size_t line, const std::string& from,
                           const std::string& to) {
        lines[line].replace(lines[line].find(from), from.size(), to);
        return lines;
    };
    // Upper-cases every entry line but leaves the head, which starts with argon2id, as written.
    std::vector<std::string> upperHex = site;
    for (std::string& line : upperHex)
        if (line.rfind("argon2id", 0) != 0)
            for (char& c : line)
                c = char(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> blanks = demo;
    // Pads each line with a blank and a tab before it and a blank and a CR after it.
    for (std::string& line : blanks)
        line = " \t" + line + " \r";
    std::vector<std::string> gap = demo;
    // An empty line between the head and the first entry.
    gap.insert(gap.begin() + 1, "");

    const struct
    {
        const char* name;
        std::string text;
        int verdict;
        // Permission bits added to owner read and write for that case.
        std::filesystem::perms extra = std::filesystem::perms::none;
    } cases[] = {
        {"line feeds", join(demo, "\n", "\n"), 0},
        {"CR LF", join(demo, "\r\n", "\r\n"), 0},
        {"CR CR LF", join(demo, "\r\r\n", "\r\r\n"), 0},
        {"no end to the last line", join(demo, "\n", ""), 0},
        {"blanks and tabs around each line", join(blanks, "\n", "\n"), 0},
        {"blank lines after the table", join(demo, "\n", "\n \t\n\r\n\n"), 0},
        {"CR alone", join(demo, "\r", "\r"), 2},
        {"a blank line inside", join(gap, "\n", "\n"), 2},
        {"a blank line before", "\n" + join(demo, "\n", "\n"), 2},
        {"a signed cost", join(edited(demo, 0, "t=", "t=+"), "\n", "\n"), 2},
        {"two blanks in the head", join(edited(demo, 0, " m=", "  m="), "\n", "\n"), 2},
        {"a blank inside a verifier", join(edited(demo, 3, demo[3].substr(2, 1), " "), "\n", "\n"), 2},
        {"cut short", join(demo, "\n", "\n").substr(0, 300), 2},
        {"a NUL after it", join(demo, "\n", "\n") + std::string(1, '\0') + "\n", 2},
        {"longer than a table may be", join(demo, "\n", "\n") + std::string(4096, ' ') + "\n", 2},
        {"writable by its group", join(demo, "\n", "\n"), 2, std::filesystem::perms::group_write},
        {"the installation's codes", join(site, "\n", "\n"), 1},
        {"the installation's codes, CR CR LF", join(site, "\r\r\n", "\r\r\n"), 1},
        {"the installation's codes in upper-case hex", join(upperHex, "\n", "\n"), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::remove(path.c_str());
        // Written in binary so CR bytes reach the file as given.
        std::ofstream(path, std::ios::binary) << c.text;
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                               c.extra);
        AccessCodeTable table;
        // Stays 2 unless the table loads. It then becomes 1, or 0 if any demonstration code
        // matches.
        int program = 2;
        if (LoadAccessCodeTable(path.c_str(), table) == ACCESS_CODES_OK)
        {
            program = 1;
            for (const std::string& code : demonstration)
                if (LevelOf(code.c_str(), table) != 0)
                    program = 0;
        }
        const std::string command = "printf '%s\\n' DEMOSERVICEA DEMOSERVICEB DEMOSERVICEC DEMOFACTORY DEMOCHECKER "
                                    "DEMOMONITOR DEMOADMIN | " SXH_SOURCE_DIR "/scripts/write-access-codes --accepts '" +
                                    path + "'";
        // std::system returns a wait status, which is decoded with WIFEXITED and WEXITSTATUS.
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), program) << "the script's answer against the program's";
        EXPECT_EQ(program, c.verdict) << "what the program makes of the table";
    }
    std::remove(path.c_str());
}

TEST_F(AppTest, FrameTemplatesHaveNoLayoutFaults)
{
    // Each frame template is shown, checked by the driver's layout check and cancelled.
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
        // The message, and with it faults.front(), is built only when the check fails, so front()
        // is read only on a non-empty vector.
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}
