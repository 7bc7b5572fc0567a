// Command files: what the reader takes from a file, what it refuses and where, and what the scanner
// object then sends (checked in the unit's command log).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "CCmdError.h"
#include "CCommandScript.h"
#include "CFileException.h"
#include "ScannerFixture.h"

namespace
{
// Writes the given text to a fresh temporary file and removes it when it goes out of scope, so
// each parse reads a real file path.
class ScriptFile
{
public:
    explicit ScriptFile(const std::string& text)
    {
        // mkstemp replaces the X's with a unique name and creates the file; the descriptor is
        // closed at once because the text is written through a stream below.
        char name[] = "/tmp/sxh-script-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        m_path = name;
        // Binary mode keeps the newlines exactly as given in the text.
        std::ofstream(m_path, std::ios::trunc | std::ios::binary) << text;
    }
    ~ScriptFile() { std::remove(m_path.c_str()); }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// What one Read leaves behind: its result, the block and data as hex text, and the error code and
// file line it reports.
struct Parsed
{
    BOOL ok;
    std::string cdb, data;
    int error, line;
};

// Reads the text through CCommandScript as a text-mode file, with an optional per-line filter and
// its context, and captures every result even when Read fails.
Parsed Parse(const std::string& text, COMMAND_LINE_FILTER filter = nullptr, void* context = nullptr)
{
    ScriptFile f(text);
    CStdioFile file(f.Path(), CFile::modeRead | CFile::typeText);
    CCommandScript script;
    Parsed p;
    p.ok = script.Read(file, filter, context);
    p.cdb = Hex(Bytes(script.GetCdb()));
    p.data = Hex(Bytes(script.GetData()));
    p.error = script.GetError();
    p.line = script.GetLine();
    return p;
}

// The header line before the cdb line, the par line and the 99 after the empty line contribute
// nothing; the test below expects only the ten block bytes and 01 02 03 04.
const char kExample[] = "header line\n"
                        "  cdb 2A 00 B1 00 00 80 00 08 00 00 ; the device block\n"
                        "par ignored 55 66\n"
                        "01 02 03\n"
                        "04\n"
                        "\n"
                        "99\n";
} // namespace

TEST(CommandScriptTest, ReadsTheBlockAndDataUpToTheFirstEmptyLine)
{
    const Parsed p = Parse(kExample);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.cdb, "2A 00 B1 00 00 80 00 08 00 00");
    EXPECT_EQ(p.data, "01 02 03 04");
}

TEST(CommandScriptTest, HexRunsKeepTheirLastTwoDigitsAndOtherCharactersEndThem)
{
    // Each run of hex digits gives one byte from its last two digits, and any other character ends
    // the run: "1234" gives 34, "0x12" gives 00 then 12, and "a,B;7F" gives 0A 0B because the
    // semicolon ends the line.
    struct Row
    {
        const char* line;
        const char* bytes;
    } rows[] = {
        {"1234", "34"},
        {"  a,B;7F", "0A 0B"},
        {"0x12 zz 3", "00 12 03"},
        {"   ", ""},
        {"; all comment 11", ""},
    };
    for (const Row& r : rows)
    {
        CByteArray out;
        CCommandScript::AppendHexBytes(r.line, out);
        EXPECT_EQ(Hex(Bytes(out)), r.bytes) << r.line;
    }
}

TEST(CommandScriptTest, RefusesFilesWithNothingSoundToSendAndNamesTheLine)
{
    // Each refused file gives its error code and the line the reader names, and leaves block and
    // data empty; an upper-case CDB does not count as the command line, and 5- and 17-byte blocks
    // are refused where 6, 10, 12 and 16 pass.
    struct Row
    {
        const char* name;
        const char* text;
        int error;
        int line;
    } rows[] = {
        {"no command line", "01 02\n03\n", CCommandScript::SCRIPT_NO_COMMAND, 2},
        {"upper-case CDB", "CDB 2A 00 8C 00 00 00 00 00 01 00\n01\n", CCommandScript::SCRIPT_NO_COMMAND, 2},
        {"no bytes on the command line", "x\ncdb ; none\n01\n", CCommandScript::SCRIPT_NO_COMMAND, 2},
        {"5-byte block", "cdb 2A 00 8C 00 00\n01\n", CCommandScript::SCRIPT_BAD_LENGTH, 1},
        {"17-byte block", "\ncdb 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\n01\n",
         CCommandScript::SCRIPT_BAD_LENGTH, 2},
        {"no data lines", "cdb 2A 00 8C 00 00 00 00 00 01 00\n\n01\n", CCommandScript::SCRIPT_NO_DATA, 2},
        {"data lines without bytes", "cdb 2A 00 8C 00 00 00 00 00 01 00\npar 01\n;x\n", CCommandScript::SCRIPT_NO_DATA,
         3},
    };
    for (const Row& r : rows)
    {
        const Parsed p = Parse(r.text);
        EXPECT_FALSE(p.ok) << r.name;
        EXPECT_EQ(p.error, r.error) << r.name;
        EXPECT_EQ(p.line, r.line) << r.name;
        EXPECT_EQ(p.cdb, "") << r.name;
        EXPECT_EQ(p.data, "") << r.name;
    }
    // Accepted block lengths, each followed by one data byte.
    for (const char* block : {"cdb 00 01 02 03 04 05\n", "cdb 00 01 02 03 04 05 06 07 08 09 0A 0B\n",
                              "cdb 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"})
        EXPECT_TRUE(Parse(std::string(block) + "01\n").ok) << block;
}

TEST(CommandScriptTest, TheFilterSeesEveryDataLineAndMayRewriteOrAbandonIt)
{
    struct Seen
    {
        std::vector<std::string> lines;
        int stopAt = -1;
    };
    // Logs each line it is handed, returns 0 to abandon the read at the stopAt-th line, and
    // otherwise rewrites any line holding the marker to two hex bytes before passing it on.
    auto filter = [](CString& line, void* context) -> int {
        Seen* seen = static_cast<Seen*>(context);
        seen->lines.push_back((LPCSTR)line);
        if (int(seen->lines.size()) == seen->stopAt)
            return 0;
        if (line.Find("{{{X}}}") >= 0)
            line = "AA BB ";
        return 1;
    };
    Seen seen;
    const Parsed p = Parse("cdb 2A 00 8C 00 00 00 00 00 01 00\n{{{X}}}\n  par 1\n 0C\n\nFF\n", filter, &seen);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.data, "AA BB 0C");
    // The filter sees the empty line that ends the data but neither the cdb line nor the FF after
    // it, and the par line adds no byte although it holds a 1.
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"{{{X}}}", "  par 1", " 0C", ""}));

    Seen stop;
    stop.stopAt = 2;
    const Parsed abandoned = Parse("cdb 2A 00 8C 00 00 00 00 00 01 00\n01\n02\n", filter, &stop);
    EXPECT_FALSE(abandoned.ok);
    EXPECT_EQ(abandoned.error, CCommandScript::SCRIPT_ABANDONED);
    EXPECT_EQ(abandoned.line, 3);
}

// The scanner object sends the file through the open unit; the service page write is one the unit
// takes, so the bytes can be read back from its log and its page.
class SendCommandScriptTest : public ScannerTest
{
protected:
    void SetUp() override { OpenScanner(); }
};

TEST_F(SendCommandScriptTest, SendsTheBlockWithItsDataAndNothingOfARefusedFile)
{
    // Eight rows of sixteen hex bytes counting from 00 to 7F follow the block, the 128 bytes the
    // unit's log must show.
    std::string text = "cdb 2A 00 8C 00 00 00 00 00 80 00\n";
    for (int row = 0; row < 8; row++)
    {
        for (int i = 0; i < 16; i++)
        {
            char b[4];
            std::snprintf(b, sizeof b, "%02X ", row * 16 + i);
            text += b;
        }
        text += "\n";
    }
    // The trailing empty line ends the data.
    ScriptFile good(text + "\n");
    int line = -1;
    ASSERT_TRUE(scanner->SendCommandScript(good.Path(), nullptr, nullptr, &line));
    EXPECT_EQ(line, 0);
    const SimRecord r = Last();
    EXPECT_EQ(Hex(r.cdb), "2A 00 8C 00 00 00 00 00 80 00");
    ASSERT_EQ(r.dataOut.size(), 128u);
    for (int i = 0; i < 128; i++)
        EXPECT_EQ(r.dataOut[size_t(i)], BYTE(i));

    device->ClearRecords();
    ScriptFile sixteen("cdb 2A 00 8C 00 00 00 00 00 80 00 00 00 00 00 00 00\n01\n");
    EXPECT_FALSE(scanner->SendCommandScript(sixteen.Path(), nullptr, nullptr, &line))
        << "the Still Image block cannot carry 16 bytes";
    EXPECT_EQ(line, 1);
    ScriptFile bad("cdb 2A 00 8C 00 00 00 00 00 80\n01\n");
    EXPECT_FALSE(scanner->SendCommandScript(bad.Path(), nullptr, nullptr, &line));
    EXPECT_EQ(line, 1);
    // Neither refused file reached the unit.
    EXPECT_TRUE(device->Records().empty());
}

TEST_F(SendCommandScriptTest, AMissingFileThrowsAFileException)
{
    bool thrown = false;
    try
    {
        // Opening the missing file throws a CFileException pointer, which the catch releases with
        // Delete; nothing is sent.
        scanner->SendCommandScript("/nonexistent/send_net1.usb", nullptr, nullptr);
    }
    catch (CFileException* e)
    {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(device->Records().empty());
}

TEST_F(SendCommandScriptTest, ACommandErrorOfTheSendReachesTheCaller)
{
    ScriptFile good("cdb 2A 00 8C 00 00 00 00 00 80 00\n01\n");
    // With lenient data-out off, the unit treats one data byte for a 128-byte block as a command
    // error, and the caller must delete the CCmdError pointer it catches.
    device->Options().lenientDataOut = false;
    bool thrown = false;
    try
    {
        scanner->SendCommandScript(good.Path(), nullptr, nullptr);
    }
    catch (CCmdError* e)
    {
        thrown = true;
        delete e;
    }
    EXPECT_TRUE(thrown) << "one data byte for a 128-byte block";
}
