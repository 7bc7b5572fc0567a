/*
 * Tests dialog translation driven by a UTF-16LE table file. The table maps language ids to
 * language names and each English text to its translations, and its font entry gives face and size
 * as face/size. Each case does its work in a death-test child, so the table is read fresh. The
 * child's exit code carries the verdict. The fixture moves into a per-test scratch folder and
 * names it in SXH_SYSTEM_DIR; the child writes ServiceTool.LOC there. The checks cover the
 * template font, a size override, texts set at run time, ids without a template, and which font
 * sizes are accepted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "LocDialog.h"
#include "LocText.h"
#include "SxhTestDriver.h"
#include "resource.h"

namespace fs = std::filesystem;

namespace
{
// Puts the FF FE byte-order mark first, then a zero byte after each character. Each byte becomes
// one 16-bit unit, so only single-byte characters come out right.
std::string Utf16Le(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii)
    {
        out += c;
        out += '\0';
    }
    return out;
}

// Blocks are separated by blank lines. The first maps language ids to language names. Each later
// block gives one text per language, starting with the font as face/size.
const char kTable[] =
    "1033=English\r\n1041=Japanese\r\n\r\n"
    "English=MS Sans Serif/8\r\nJapanese=Gothic JP/11\r\n\r\n"
    "English=Control Sample\r\nJapanese=Sample JP\r\n\r\n"
    "English=&Push\r\nJapanese=&Push JP\r\n\r\n"
    "English=Typed\r\nJapanese=Typed JP\r\n";

// Built as every dialog of the tool: no template of its own, translated at the end of its start.
class CLocTestDialog : public CDialog
{
public:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The edit's text is set before LocalizeDialog runs, so translation reaches texts set at
        // run time too: Typed becomes Typed JP.
        GetDlgItem(IDC_SAMPLE_EDIT)->SetWindowText("Typed");
        LocalizeDialog(this);
        return TRUE;
    }
};

// The translation table loads once per process, so each case runs in a fresh one. The child ends
// with _Exit: the window layer keeps its Qt objects until the process ends.
class LocDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        // The threadsafe style runs the test binary again for the child, so the child starts
        // without the parent's state.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        m_dir = fs::path(testing::TempDir()) / "sxh-locdialog" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        // Only the parent clears the folder. The child, which has internal_run_death_test set,
        // leaves it as it is.
        if (GTEST_FLAG_GET(internal_run_death_test).empty())
            fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_oldCwd = fs::current_path();
        // The tests write ServiceTool.LOC by relative name, so it lands in the scratch folder that
        // SXH_SYSTEM_DIR also names.
        fs::current_path(m_dir);
        setenv("SXH_SYSTEM_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        fs::current_path(m_oldCwd);
        unsetenv("SXH_SYSTEM_DIR");
    }
    fs::path m_dir;
    fs::path m_oldCwd;
};
}  // namespace

bool TranslatedRun()
{
    std::ofstream("ServiceTool.LOC", std::ios::binary) << Utf16Le(kTable);
    // 0x411 is 1041, the id the table lists as Japanese.
    LocSetLanguage(0x411);
    CDialogTemplate tpl;
    CString face;
    WORD size = 0;
    // Without a size argument, face and size come from the table: Gothic JP, 11. Passing 14
    // replaces only the size.
    bool ok = LocPrepareTemplate(tpl, IDD_CONTROL_SAMPLE) && tpl.GetFont(face, size) && face == "Gothic JP" &&
              size == 11;
    ok = ok && LocPrepareTemplate(tpl, IDD_CONTROL_SAMPLE, 14) && tpl.GetFont(face, size) && face == "Gothic JP" &&
         size == 14;

    SxhTestDriver d;
    std::string caption, push, edit, radio, line;
    CLocTestDialog dlg;
    // The callback reads the texts while the modal dialog is shown, then ends it with IDOK, which
    // LocDoModal must return.
    d.OnModal(IDD_CONTROL_SAMPLE, [&](CDialog& shown) {
        caption = d.GetText(shown.m_hWnd);
        push = d.GetText(shown, IDC_SAMPLE_PUSH);
        edit = d.GetText(shown, IDC_SAMPLE_EDIT);
        radio = d.GetText(shown, IDC_SAMPLE_RADIO1);
        line = d.GetText(shown, IDC_SAMPLE_LINE);
        shown.EndDialog(IDOK);
    });
    if (!ok)
        fprintf(stderr, "font: [%s] %u\n", face.GetString(), unsigned(size));
    INT_PTR nResult = LocDoModal(dlg, IDD_CONTROL_SAMPLE);
    if (nResult != IDOK)
        fprintf(stderr, "result %d\n", int(nResult));
    ok = ok && nResult == IDOK;
    for (const std::string& f : d.Failures())
        fprintf(stderr, "driver: %s\n", f.c_str());
    // Radio &1 has no table entry and stays as it is. The line control is expected to have no
    // text.
    if (caption != "Sample JP" || push != "&Push JP" || edit != "Typed JP" || radio != "Radio &1" || !line.empty())
    {
        fprintf(stderr, "texts: [%s] [%s] [%s] [%s] [%s]\n", caption.c_str(), push.c_str(), edit.c_str(),
                radio.c_str(), line.c_str());
        ok = false;
    }
    return ok && d.Failures().empty();
}

bool UntranslatedRun()
{
    LocSetLanguage(0x411);
    CDialogTemplate tpl;
    CString face;
    WORD size = 0;
    // This child writes no table, so the template keeps MS Sans Serif 8 even with the language
    // set.
    bool ok = LocPrepareTemplate(tpl, IDD_CONTROL_SAMPLE) && tpl.GetFont(face, size) && face == "MS Sans Serif" &&
              size == 8;
    // An id without a template fails to prepare, and LocDoModal returns -1 for it.
    ok = ok && !LocPrepareTemplate(tpl, 0xFFF0);
    CLocTestDialog dlg;
    return ok && LocDoModal(dlg, 0xFFF0) == -1;
}

TEST_F(LocDialog, TranslatedTemplateFontAndTexts)
{
    // std::_Exit ends the child at once with the verdict as its code.
    EXPECT_EXIT(std::_Exit(TranslatedRun() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST_F(LocDialog, WithoutATableTheTemplateFontIsMsSansSerif8)
{
    EXPECT_EXIT(std::_Exit(UntranslatedRun() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// The point size of the template font that a table translating the font to "Gothic JP/<size>" gives
// (0 when the face is not the table's).
int TranslatedFontSize(const std::string& size)
{
    // This table holds only the language block and the font block.
    std::ofstream("ServiceTool.LOC", std::ios::binary)
        << Utf16Le("1033=English\r\n1041=Japanese\r\n\r\nEnglish=MS Sans Serif/8\r\nJapanese=Gothic JP/" +
                   size + "\r\n");
    LocSetLanguage(0x411);
    CDialogTemplate tpl;
    CString face;
    WORD points = 0;
    if (!LocPrepareTemplate(tpl, IDD_CONTROL_SAMPLE) || !tpl.GetFont(face, points) || face != "Gothic JP")
        return 0;
    // The point size becomes the child's exit code, which the test below compares through
    // ExitedWithCode.
    return points;
}

// Sizes from 6 to 24 points are taken as the table gives them; any other gives the usual 8.
TEST_F(LocDialog, ATranslatedFontSizeOutsideSixToTwentyFourPointsIsEight)
{
    // 6 and 24 are kept and 5 and 25 fall back to 8. A negative number, 65535, an empty size and
    // non-digits also give 8.
    const struct
    {
        const char* size;
        int points;
    } cases[] = {{"6", 6},  {"24", 24},   {"11", 11}, {"5", 8}, {"25", 8},
                 {"-1", 8}, {"65535", 8}, {"", 8},    {"x", 8}};
    for (const auto& c : cases)
        EXPECT_EXIT(std::_Exit(TranslatedFontSize(c.size)), testing::ExitedWithCode(c.points), "") << c.size;
}
