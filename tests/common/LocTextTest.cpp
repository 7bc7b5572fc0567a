/*
 * Tests the localisation layer: CLocRaw turns UTF-16LE bytes into UTF-8 lines, CLocText loads a
 * language table and translates English texts by language ID, and the Loc* functions build search
 * paths, parse font texts and serve a process-wide table. Each test builds its table as UTF-8
 * text, converts it with Utf16Le, writes it into a scratch folder with WriteBytes and then loads
 * it. The global table is loaded only once per process, so those tests run their bodies inside
 * EXPECT_EXIT children. Their SetUp points the working directory and SXH_SYSTEM_DIR into the
 * scratch folder, so every search place lies inside it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Afx.h"
#include "CLocRaw.h"
#include "CLocText.h"
#include "LocText.h"

namespace fs = std::filesystem;

namespace
{
// Encodes UTF-8 text as UTF-16 code units and writes each unit low byte first. For example, 'a'
// (0x0061) becomes the bytes 0x61 and 0x00. With bom set the output starts with FF FE, so an empty
// text gives just those two bytes.
std::string Utf16Le(const std::string& utf8, bool bom)
{
    std::string out;
    if (bom)
        out = "\xFF\xFE";
    // The empty case returns before the conversion, whose buffer size comes from the first call's
    // count.
    if (utf8.empty())
        return out;
    // The first call passes a null buffer, so it only counts the UTF-16 units needed; the second
    // call fills a buffer of that size. A character outside the basic plane takes two units (a
    // surrogate pair), and each unit is written as two bytes.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::u16string wide(size_t(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    for (char16_t ch : wide)
    {
        out += char(ch & 0xFF);
        out += char(ch >> 8);
    }
    return out;
}

// Creates any missing parent folders, then writes the bytes in binary mode so that no line ends
// are altered; an existing file is replaced.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The same folder in a death test's child process, which must not wipe what the parent made.
fs::path ScratchFolder(const char* name)
{
    fs::path dir = fs::path(testing::TempDir()) / "sxh-loc" / name;
    // The internal_run_death_test flag is set only in a death test's child. Only the parent clears
    // leftovers from earlier runs, so files the parent wrote before EXPECT_EXIT are still there
    // when the child reruns this.
    if (GTEST_FLAG_GET(internal_run_death_test).empty())
        fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Feeds the bytes into a CLocRaw one at a time and strips a leading byte order mark. It then
// collects lines until ReadLine returns false.
std::vector<std::string> ReadAllLines(const std::string& bytes)
{
    CLocRaw raw;
    for (char c : bytes)
        raw.Add(BYTE(c));
    raw.RemoveByteOrderMark();
    std::vector<std::string> lines;
    CString line;
    while (raw.ReadLine(line))
        lines.push_back(line.Str());
    return lines;
}

// Three languages besides English, and blocks that show each lookup rule.
const char kTable[] =
    "' sample table\r\n"
    "1033=English\r\n"
    "1041=Japanese\r\n"
    "1034=Spanish\r\n"
    "0=Nobody\r\n"
    "x=Garbage\r\n"
    "2052=Chinese\r\n"
    "\r\n"
    "English=Cancel\r\n"
    "Japanese=\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB\r\n"
    "; a comment inside a block does not end it\r\n"
    "Spanish=Cancelar\r\n"
    "Chinese=\xE5\x8F\x96\xE6\xB6\x88\r\n"
    "\r\n"
    "English=Only Japanese\r\n"
    "Japanese=JP only\r\n"
    "\r\n"
    "English=Empty Spanish\r\n"
    "Spanish=\r\n"
    "\r\n"
    "English=Split\r\n"
    "\r\n"
    "Japanese=after the empty line\r\n"
    "\r\n"
    "English=Wait!\\nA little more.\r\n"
    "Japanese=Wait JP!\\nMore.\\t\\\"q\\\"\r\n"
    "\r\n"
    "English=MS Sans Serif/8\r\n"
    "Japanese=MS UI Gothic/9\r\n";
}  // namespace

// The cases show the line rules. CR LF, a lone LF and a zero unit each end a line. A CR not
// followed by LF is dropped. A trailing odd byte is ignored. Characters beyond one unit come back
// as UTF-8.
TEST(CLocRaw, SplitsLinesAtEveryKindOfLineEnd)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // "bom only" and "single odd byte" expect no lines, so input that yields no text also yields
    // no empty line.
    const Case cases[] = {
        {"crlf with bom", Utf16Le("a\r\nb\r\n", true), {"a", "b"}},
        {"no bom, lf, last line open", Utf16Le("a\nb", false), {"a", "b"}},
        {"zero char ends a line", Utf16Le(std::string("a\0b", 3), true), {"a", "b"}},
        {"empty lines stay", Utf16Le("a\r\n\r\n\nb", true), {"a", "", "", "b"}},
        {"lone cr dropped", Utf16Le("x\ry\r\n", true), {"xy"}},
        {"cr before crlf", Utf16Le("x\r\r\ny", true), {"x", "y"}},
        {"utf-8 out", Utf16Le("\xE6\x97\xA5\xF0\x9F\x98\x80", true), {"\xE6\x97\xA5\xF0\x9F\x98\x80"}},
        {"odd trailing byte ignored", Utf16Le("ab", true) + "\x41", {"ab"}},
        {"bom only", Utf16Le("", true), {}},
        {"single odd byte", std::string("\x41"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAllLines(c.bytes), c.lines) << c.name;
}

TEST(CLocRaw, ReadsTheLineWithAGivenNumber)
{
    CLocRaw raw;
    for (char c : Utf16Le("zero\r\none\ntwo", false))
        raw.Add(BYTE(c));
    CString line;
    ASSERT_TRUE(raw.ReadLine(2, line));
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(raw.ReadLine(0, line));
    EXPECT_EQ(line, "zero");
    ASSERT_TRUE(raw.ReadLine(line));
    EXPECT_EQ(line, "one");
    EXPECT_FALSE(raw.ReadLine(3, line));
}

// Writes kTable as UTF-16LE with a BOM into a folder named after the current test and loads it.
// The test stops unless Load returns 1.
class CLocTextFile : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = ScratchFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteBytes(m_dir / "t.LOC", Utf16Le(kTable, true));
        ASSERT_EQ(m_table.Load((m_dir / "t.LOC").c_str()), 1);
    }
    fs::path m_dir;
    CLocText m_table;
};

TEST_F(CLocTextFile, TranslatesByTheLookupRules)
{
    struct Case
    {
        const char* english;
        UINT lang;
        const char* expected;
    };
    // The header IDs are decimal, for example 1034 is 0x40A. 0xC0A has the same low ten bits
    // (0x0A) as 0x40A, so it falls back to Spanish. 0x404 shares primary 0x04 with 2052 (0x804),
    // so it gets the Chinese entry. An empty translation, a text past a block's empty line, or a
    // missing language all give back the English. The \n, \t and \" escapes are turned into real
    // characters in both the key and the translation.
    const Case cases[] = {
        {"Cancel", 0x411, "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB"},
        {"Cancel", 0x40A, "Cancelar"},   // after a comment line in the block
        {"Cancel", 0xC0A, "Cancelar"},   // same primary language, default sublanguage
        {"Cancel", 0x404, "\xE5\x8F\x96\xE6\xB6\x88"},  // first entry of the primary language
        {"Cancel", 0x409, "Cancel"},
        {"Cancel", 0x809, "Cancel"},     // another English sublanguage finds "English"
        {"Cancel", 0x407, "Cancel"},     // no such language
        {"Cancel", 0, "Cancel"},         // the "0=" entry was skipped
        {"Only Japanese", 0x40A, "Only Japanese"},
        {"Only Japanese", 0x411, "JP only"},
        {"Empty Spanish", 0x40A, "Empty Spanish"},
        {"Split", 0x411, "Split"},       // the line after the empty line is no longer the block's
        {"Wait!\nA little more.", 0x411, "Wait JP!\nMore.\t\"q\""},
        {"Not in the table", 0x411, "Not in the table"},
        {"", 0x411, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_table.Translate(c.english, c.lang), c.expected) << c.english << " / " << c.lang;
    // The header has six ID lines, but "0=" and "x=" are not counted, which leaves four languages.
    EXPECT_EQ(m_table.GetLanguageCount(), 4);
}

TEST(CLocText, MalformedFilesKeepEveryTextEnglish)
{
    const fs::path dir = ScratchFolder("malformed");
    struct Case
    {
        const char* name;
        std::string bytes;
        BOOL loaded;
    };
    const std::string entry = "English=Cancel\r\nJapanese=JP\r\n";
    // Every non-empty file here loads (Load returns 1), yet none of them gives a translation. A
    // successful load alone does not mean a usable table.
    const Case cases[] = {
        {"no language table", Utf16Le("1041=Japanese\r\n\r\n" + entry, true), 1},
        {"table line last", Utf16Le(entry + "\r\n1033=English", true), 1},
        {"table line last with line end", Utf16Le(entry + "\r\n1033=English\r\n", true), 1},
        {"odd byte count", Utf16Le("1033=English\r\n1041=Japanese", true) + "\x01", 1},
        {"not utf-16", std::string("1033=English\n1041=Japanese\n\n") + entry, 1},
        {"empty", std::string(), 0},
    };
    for (const Case& c : cases)
    {
        // The same file name is rewritten for each case, and a fresh CLocText reads it, so no
        // state carries over between cases.
        const fs::path file = dir / "m.LOC";
        WriteBytes(file, c.bytes);
        CLocText table;
        EXPECT_EQ(table.Load(file.c_str()), c.loaded) << c.name;
        EXPECT_EQ(table.Translate("Cancel", 0x411), "Cancel") << c.name;
        EXPECT_EQ(table.Translate("Cancel", 0x409), "Cancel") << c.name;
    }
    CLocText table;
    // A missing path and a folder with a .LOC name both fail to load.
    EXPECT_EQ(table.Load((dir / "missing.LOC").c_str()), 0);
    fs::create_directories(dir / "folder.LOC");
    EXPECT_EQ(table.Load((dir / "folder.LOC").c_str()), 0);
}

TEST(CLocText, RefusesAFileBeyondTheSizeLimit)
{
    const fs::path file = ScratchFolder("huge") / "huge.LOC";
    WriteBytes(file, Utf16Le(std::string("1033=English\r\n1041=Japanese\r\n\r\nEnglish=A\r\nJapanese=B\r\n"), true));
    // resize_file pads the file with zero bytes to two bytes past kMaxFileSize. Load then refuses
    // the file, keeps no lines and leaves texts untranslated.
    fs::resize_file(file, CLocText::kMaxFileSize + 2);
    CLocText table;
    EXPECT_EQ(table.Load(file.c_str()), 0);
    EXPECT_FALSE(table.HasLines());
    EXPECT_EQ(table.Translate("A", 0x411), "A");
}

TEST(LocText, FontTextSplitsIntoFaceAndSize)
{
    struct Case
    {
        const char* font;
        const char* face;
        int size;
    };
    // Font text has the form "face/size". The face is everything before the first slash and the
    // size is the number after it. With no slash the size is 8, and "A/12/3" shows that only the
    // first slash counts.
    const Case cases[] = {
        {"MS Sans Serif/8", "MS Sans Serif", 8},
        {"MS UI Gothic/9", "MS UI Gothic", 9},
        {"Tahoma", "Tahoma", 8},
        {"A/12/3", "A", 12},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LocGetFontSize(c.font), c.size) << c.font;
        // LocGetFontFace takes a writable char buffer, so each case passes a copy of the literal.
        std::string buffer = c.font;
        EXPECT_STREQ(LocGetFontFace(buffer.data()), c.face);
    }
}

// The search places are, in order: the app name plus ".LOC" in the working directory, then
// ServiceTool.LOC there, then ServiceTool.LOC under SXH_SYSTEM_DIR/Rirazid. An app name that
// already ends in ".loc" adds the upper-cased name as a second place. Each CWinApp is scoped so
// that it ends before the next one is made.
TEST(LocText, SearchPlacesFollowTheApplicationNameAndSystemFolder)
{
    setenv("SXH_SYSTEM_DIR", "/srv/sysdata", 1);
    {
        CWinApp app("SXH480 Tool");
        std::vector<CString> expected = {"./SXH480 Tool.LOC", "./ServiceTool.LOC",
                                         "/srv/sysdata/Rirazid/ServiceTool.LOC"};
        EXPECT_EQ(LocGetSearchPaths(), expected);
    }
    {
        CWinApp app("tool.loc");
        std::vector<CString> expected = {"./tool.loc.LOC", "TOOL.LOC", "./ServiceTool.LOC",
                                         "/srv/sysdata/Rirazid/ServiceTool.LOC"};
        EXPECT_EQ(LocGetSearchPaths(), expected);
    }
    unsetenv("SXH_SYSTEM_DIR");
}

// The global table loads once per process, so each of these runs in a fresh one.
class LocTextGlobal : public testing::Test
{
protected:
    void SetUp() override
    {
        // In the "threadsafe" style, the child re-runs the test from the start, including this
        // SetUp. That is why ScratchFolder must not wipe the folder in a child.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        m_dir = ScratchFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "cwd");
        fs::create_directories(m_dir / "sys");
        setenv("SXH_SYSTEM_DIR", (m_dir / "sys").c_str(), 1);
        m_oldCwd = fs::current_path();
        fs::current_path(m_dir / "cwd");
    }
    void TearDown() override
    {
        // Restores the working directory and environment so that tests run later are not affected.
        fs::current_path(m_oldCwd);
        unsetenv("SXH_SYSTEM_DIR");
    }
    // Builds a table whose Japanese "Cancel" is the given marker, so a test can tell which file
    // was loaded. Its format entries reorder or change conversions compared with the English.
    static std::string Table(const char* cancel)
    {
        return Utf16Le(std::string("1033=English\r\n1041=Japanese\r\n\r\nEnglish=Cancel\r\nJapanese=") + cancel +
                           "\r\n\r\nEnglish=addr 0x%x, %d bytes\r\nJapanese=%d bytes at 0x%x\r\n\r\n"
                           "English=%d of %s\r\nJapanese=%s: %d\r\n\r\nEnglish=%5d done\r\nJapanese=done %-3d\r\n",
                       true);
    }
    fs::path m_dir;
    fs::path m_oldCwd;
};

TEST_F(LocTextGlobal, FirstPlaceWithAFileWins)
{
    const fs::path app = m_dir / "cwd" / "SXH480 Tool.LOC";
    const fs::path cwd = m_dir / "cwd" / "ServiceTool.LOC";
    const fs::path sys = m_dir / "sys" / "Rirazid" / "ServiceTool.LOC";
    // All three files exist and the app-named file wins. After that file is deleted, LocLoadFile
    // keeps the loaded table, because loading happens once.
    EXPECT_EXIT(
        {
            WriteBytes(sys, Table("SYS"));
            WriteBytes(app, Table("APP"));
            WriteBytes(cwd, Table("CWD"));
            CWinApp theApp("SXH480 Tool");
            LocSetLanguage(0x411);
            bool ok = LocGetString("Cancel") == "APP";
            fs::remove(app);
            LocLoadFile();
            ok = ok && LocGetString("Cancel") == "APP";  // loaded once
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // No CWinApp is made here, and the app-named file was deleted in the first child, so the
    // working-directory file wins. The '#' padding makes the check fail unless LocGetText puts the
    // terminator right after the three characters.
    EXPECT_EXIT(
        {
            WriteBytes(sys, Table("SYS"));
            WriteBytes(cwd, Table("CWD"));
            LocSetLanguage(0x411);
            int n = LocGetTextLength("Cancel");
            std::string buffer(size_t(n) + 1, '#');
            LocGetText(buffer.data(), "Cancel");
            std::exit(n == 3 && std::string(buffer.c_str()) == "CWD" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // With the working-directory file gone, only the system-folder file is left.
    EXPECT_EXIT(
        {
            WriteBytes(sys, Table("SYS"));
            fs::remove(cwd);
            LocSetLanguage(0x411);
            std::exit(LocGetString("Cancel") == "SYS" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// When no file is found, texts come back unchanged and font texts are parsed from the English. A
// file written afterwards is not found, because the search is not repeated.
TEST_F(LocTextGlobal, WithoutAFileEverythingStaysEnglishAndNoSearchRepeats)
{
    EXPECT_EXIT(
        {
            LocSetLanguage(0x411);
            bool ok = LocGetString("Cancel") == "Cancel" && LocGetTextLength("Cancel") == 6;
            char face[] = "MS Sans Serif/8";
            int nSize = LocGetFontSize(LocGetString("MS Sans Serif/8"));
            ok = ok && nSize == 8 && std::string(LocGetFontFace(face)) == "MS Sans Serif";
            WriteBytes(m_dir / "cwd" / "ServiceTool.LOC", Table("LATE"));
            ok = ok && LocGetString("Cancel") == "Cancel";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A format translation is used only if it reads the same arguments in the same order. "%d bytes at
// 0x%x" and "%s: %d" swap the order, so the English is kept. "done %-3d" reads one int with a
// different width and flags, so it is accepted. The table is written before EXPECT_EXIT, and the
// child writes it again when it re-runs the body.
TEST_F(LocTextGlobal, FormatTranslationsMustReadTheSameArguments)
{
    WriteBytes(m_dir / "cwd" / "ServiceTool.LOC", Table("CWD"));
    EXPECT_EXIT(
        {
            LocSetLanguage(0x411);
            bool ok = LocGetFormat("addr 0x%x, %d bytes") == "addr 0x%x, %d bytes";
            ok = ok && LocGetFormat("%d of %s") == "%d of %s";
            ok = ok && LocGetFormat("%5d done") == "done %-3d";
            ok = ok && LocGetFormat("Cancel") == "CWD";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
