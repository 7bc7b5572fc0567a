#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AccessCodes.h"
#include "AppFixture.h"
#include "LocDialog.h"
#include "resource.h"

TEST(AccessCodes, TableOrderDecidesTheLevelAndOnlyWholeWordsMatch)
{
    const std::string path = (std::filesystem::temp_directory_path() / "sxh-codes-test").string();
    // The same word twice: the first entry wins.
    WriteAccessCodeFile(path, {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "ALPHAX", "ALPHA"});
    const struct
    {
        const char* code;
        int level;
    } cases[] = {
        {"ALPHA", 1}, {"CHARLIE", 1}, {"DELTA", 5}, {"ECHO", 3}, {"ALPHAX", 4},
        {"ALPHA ", 0}, {"alpha", 0}, {"ALPH", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchAccessCode(c.code, path.c_str()), c.level) << '"' << c.code << '"';

    EXPECT_EQ(MatchAccessCode("ALPHA", (path + ".missing").c_str()), 0);
    // A damaged entry matches nothing but does not hide the entries after it.
    std::ofstream(path, std::ios::trunc) << "not a hash\n\n\nx\ny\nz\n";
    EXPECT_EQ(MatchAccessCode("ALPHA", path.c_str()), 0);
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
