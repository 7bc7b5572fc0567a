/*
 * Tests the debug log. ConvertLineEnds is checked on its own. LogPrintf and WriteLogLine write
 * each call as one line with a date, time and thread-id prefix into the file named by SetLogFile.
 * ResetLogFile reads a profile switch that decides whether logging starts. Log files are checked
 * either against a whole-file regex or split by LoggedTexts, which checks and strips each prefix.
 * The profile test runs each start in a death-test child, since logging starts once per process;
 * CCritSection's reentrant scoped lock is tested last.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Afx.h"
#include "CCritSection.h"
#include "CCritSectionLock.h"
#include "DebugLog.h"

namespace fs = std::filesystem;

namespace
{
// The same folder in a death test's child process, which must not wipe what the parent made.
fs::path ScratchFolder(const char* name)
{
    fs::path dir = fs::path(testing::TempDir()) / "sxh-log" / name;
    // Only the parent, whose internal death-test flag is empty, wipes the folder.
    if (GTEST_FLAG_GET(internal_run_death_test).empty())
        fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The texts of the log's lines, each with its line end, after checking every prefix.
std::vector<std::string> LoggedTexts(const fs::path& path)
{
    // A prefix is year/month/day hour:minute:second.millisecond with space-padded fields, then
    // three spaces, then ID( with the thread id as 8 space-padded hex digits ), then " : ".
    static const std::regex prefix(
        R"(^\d{4}/[ \d]\d/[ \d]\d [ \d]\d:\d\d:\d\d\.\d{3}   ID\([ 0-9A-F]{7}[0-9A-F]\) : )");
    std::string all = ReadFile(path);
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < all.size())
    {
        // Lines end at CRLF, and a last line without one runs to the end of the file. A line
        // missing its prefix fails the check and is kept whole.
        size_t end = all.find("\r\n", start);
        end = end == std::string::npos ? all.size() : end + 2;
        std::string line = all.substr(start, end - start);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(line, m, prefix)) << line;
        texts.push_back(m.empty() ? line : line.substr(size_t(m.length(0))));
        start = end;
    }
    return texts;
}
}  // namespace

// Only a bare \n gains a \r; an existing \r\n, and the \n of \r\r\n, stay as they are.
TEST(DebugLog, ConvertLineEndsInsertsCarriageReturns)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a\nb", "a\r\nb"},     {"a\r\nb\n", "a\r\nb\r\n"}, {"\n", "\r\n"},
        {"\n\n", "\r\n\r\n"},   {"a\r\r\n", "a\r\r\n"},     {"", ""},
        {"no line end", "no line end"},
    };
    for (const Case& c : cases)
    {
        CString s(c.in);
        ConvertLineEnds(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(DebugLog, WritesPrefixedLinesWithCrLf)
{
    const fs::path file = ScratchFolder("prefix") / "a.log";
    std::ofstream(file) << "old run\n";
    EXPECT_TRUE(SetLogFile(file.c_str()));
    // SetLogFile deletes the old file at once, and the file comes back on the first write.
    EXPECT_FALSE(fs::exists(file));
    // LogPrintf answers the length of the formatted text before line-end conversion: "value
    // 42\nnext x\r\n" is 8 + 1 + 6 + 2 = 17.
    EXPECT_EQ(LogPrintf("value %d\nnext %s\r\n", 42, "x"), 17);
    WriteLogLine("raw\r\n");

    char id[16];
    // The thread id is written in upper-case hex, right-aligned in 8 characters.
    snprintf(id, sizeof(id), "%8X", unsigned(GetCurrentThreadId()));
    const std::string prefix =
        std::string(R"(\d{4}/[ \d]\d/[ \d]\d [ \d]\d:\d\d:\d\d\.\d{3}   ID\()") + id + R"(\) : )";
    // One prefix per call: a text's own line ends do not start new prefixed lines.
    const std::regex whole(prefix + "value 42\r\nnext x\r\n" + prefix + "raw\r\n");
    std::string all = ReadFile(file);
    EXPECT_TRUE(std::regex_match(all, whole)) << all;
}

// In each case the logged text, with its line end, stays within kLogBufferSize - 1 bytes and ends
// in CRLF, while LogPrintf still answers the input's full length.
TEST(DebugLog, LongTextsAreCutToTheBufferEndingInCrLf)
{
    const fs::path file = ScratchFolder("cut") / "cut.log";
    SetLogFile(file.c_str());
    struct Case
    {
        const char* name;
        std::string text;
        std::string logged;
    };
    const std::string fits(1021, 'f');
    const std::string eAcute = "\xC3\xA9";
    // 1021 characters plus CRLF just fit. Conversion can grow the text: 1000 bare newlines become
    // only 511 pairs. A pair that would not fit is dropped rather than split, and a two-byte
    // character that does not fit is dropped whole rather than halved.
    const Case cases[] = {
        {"fits exactly", fits + "\n", fits + "\r\n"},
        {"too long to format", std::string(3000, 'x'), std::string(1021, 'x') + "\r\n"},
        {"grows past the buffer", std::string(1000, '\n'), [] {
             std::string s;
             for (int i = 0; i < 510; ++i)
                 s += "\r\n";
             return s + "\r\n";
         }()},
        {"cut inside a pair", std::string(1020, 'p') + "\n\n\n", std::string(1020, 'p') + "\r\n"},
        {"no split character", std::string(1020, 'u') + eAcute + "tail\n", std::string(1020, 'u') + "\r\n"},
    };
    for (const Case& c : cases)
    {
        fs::remove(file);
        EXPECT_EQ(LogPrintf("%s", c.text.c_str()), int(c.text.size())) << c.name;
        std::string all = ReadFile(file);
        std::string text = all.substr(all.find(" : ") + 3);
        EXPECT_LE(text.size(), size_t(kLogBufferSize - 1)) << c.name;
        EXPECT_EQ(text, c.logged) << c.name;
    }
}

// Four threads write 200 lines each; every logged line must be whole, and each thread's lines must
// appear in order.
TEST(DebugLog, LinesFromManyThreadsNeverInterleave)
{
    const fs::path file = ScratchFolder("threads") / "t.log";
    SetLogFile(file.c_str());
    const int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogPrintf("thread %d line %d %s\n", t, i, std::string(size_t(40 + i % 50), char('a' + t)).c_str());
        });
    for (std::thread& th : threads)
        th.join();

    std::vector<std::string> texts = LoggedTexts(file);
    ASSERT_EQ(texts.size(), size_t(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    static const std::regex body(R"(^thread (\d) line (\d+) ([a-d]+)\r\n$)");
    for (const std::string& text : texts)
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, body)) << text;
        int t = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[2]), next[size_t(t)]++);
        EXPECT_EQ(m[3].str(), std::string(size_t(40 + std::stoi(m[2]) % 50), char('a' + t)));
    }
}

TEST(DebugLog, ProfileSwitchDecidesAndEachStartBeginsAFreshFile)
{
    // Threadsafe death tests re-run the test binary for each child, so each start is a fresh
    // process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = ScratchFolder("reset");
    // Set in the children only: the scratch folder itself lies in the test's temporary folder.
    const std::string tmp = (dir / "tmp").string(), config = (dir / "config").string();
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    char szTemp[MAX_PATH] = {};
    // The temporary path is asked for with TMPDIR set as the children will have it, so the log's
    // path matches theirs.
    DWORD nTemp = GetTempPathA(MAX_PATH, szTemp);
    unsetenv("TMPDIR");
    ASSERT_GT(nTemp, 0u);
    const fs::path log = fs::path(szTemp) / "HolmiTool.log";

    // Logging starts only once per process, so each run is a process of its own.
    auto start = [&](int nWriteLog, const char* text) {
        setenv("TMPDIR", tmp.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        CWinApp app("SXH480 Tool");
        app.SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        // A negative nWriteLog leaves the WRITELOG value absent.
        if (nWriteLog >= 0)
            app.WriteProfileInt("General", "WRITELOG", nWriteLog);
        CQozArchiveLong logSwitch;
        ResetLogFile(logSwitch);
        int n = LogPrintf("%s\n", text);
        // The child exits with 0 only if LogPrintf returned the text's length and the switch read
        // back the written value, or 0 when none was written.
        std::exit(n == int(strlen(text)) + 1 && logSwitch.GetValue() == (nWriteLog > 0 ? nWriteLog : 0) ? 0 : 1);
    };

    // With the switch missing or 0, no log file appears.
    EXPECT_EXIT(start(-1, "missing"), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EXIT(start(0, "off"), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(log));

    // Each start with logging on begins a fresh file, so the second run's file holds only its own
    // line.
    EXPECT_EXIT(start(1, "first run"), testing::ExitedWithCode(0), "");
    EXPECT_EQ(LoggedTexts(log), std::vector<std::string>{"first run\r\n"});
    EXPECT_EXIT(start(1, "second run"), testing::ExitedWithCode(0), "");
    EXPECT_EQ(LoggedTexts(log), std::vector<std::string>{"second run\r\n"});
}

// Four threads take the lock twice each round. Reentry must not deadlock, and the unguarded
// read-then-write must lose no increments: 4 * 20000 = 80000.
TEST(CCritSection, ScopedLockSerialisesAndIsReentrant)
{
    CCritSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                CCritSectionLock outer(cs);
                CCritSectionLock inner(cs);
                long v = counter;
                counter = v + 1;
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(counter, 80000);

    cs.Enter();
    std::thread other([&] {
        CCritSectionLock lock(cs);
        counter = -1;
    });
    // While this thread holds the section, the other thread's lock waits, so the counter is
    // unchanged after 20 ms; only Leave lets it write -1.
    Sleep(20);
    EXPECT_EQ(counter, 80000);  // still held by this thread
    cs.Leave();
    other.join();
    EXPECT_EQ(counter, -1);
}
