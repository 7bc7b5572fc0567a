/*
 * Checks the process layer against Windows behaviour. SxhSplitCommandLine is compared with a table
 * of quoting cases. CreateProcessA runs a real /bin/sh child, whose recorded arguments, working
 * folder and exit code are compared. A missing program must fail with ERROR_FILE_NOT_FOUND.
 * ShellExecuteA "open" must find an xdg-open placed first on PATH and hand it the file as a single
 * argument. Each process test works inside its own ScratchFolder, and the shell-open test puts
 * PATH back before checking results.
 */
#include "WinProcess.h"

#include "WinModule.h"
#include "WinThread.h"

#include "ScratchFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{

TEST(CommandLineTest, SplitsByTheWindowsQuotingRules)
{
    // Each case pairs a raw command line with the exact vector the splitter must return; the empty
    // line must give no arguments at all, not one empty argument.
    struct Case
    {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog   a\t b  ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\App\\\" /ISISDriverName:SXH480.pxn", {"C:\\Program Files\\App\\", "/ISISDriverName:SXH480.pxn"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},    // 2n+1 backslashes: n and a literal quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}}, // 2n backslashes: n, and the quote groups
        {"p a\\b\\c", {"p", "a\\b\\c"}},     // backslashes before no quote stay
        {"p \"a\"\"b\"", {"p", "a\"b"}},    // "" inside quotes is a quote
        {"p \"\"", {"p", ""}},
        {"p \"unterminated arg", {"p", "unterminated arg"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.args, SxhSplitCommandLine(c.line)) << c.line;
}

TEST(ProcessTest, ChildGetsItsArgumentVectorAndBothHandlesSignalAtItsExit)
{
    ScratchFolder folder;
    // No shell between us and the program: the blanks, quotes and ';' reach it as they are.
    std::string line = "/bin/sh -c \"printf '%s|' \\\"$@\\\" > out.txt; pwd >> out.txt; exit 3\" sh \"a b\" c\\\"d \";x\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_FORCEONFEEDBACK;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, NORMAL_PRIORITY_CLASS, NULL,
                               folder.Path().c_str(), &startup, &info));
    // The thread handle is waited on first, then the process handle is polled with a zero
    // time-out, so both handles must be signalled once the child has exited.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hThread, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(3u, code);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // pwd prints the resolved path, so the expected text uses the canonical form of the folder
    // rather than the path as given.
    const std::string canonical = std::filesystem::canonical(folder.Path()).string();
    // printf prints each positional argument followed by '|', so the three arguments a b, c"d and
    // ;x must arrive unsplit and unquoted.
    EXPECT_EQ("a b|c\"d|;x|" + canonical + "\n", ScratchFolder::Read(folder / "out.txt"));
}

TEST(ProcessTest, MissingProgramFails)
{
    char line[] = "\"/nonexistent/Pexil3\" /ISISDriverName:SXH480.pxn";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST(ProcessTest, ShellOpenRunsTheViewerWithTheFileAsItsOneArgument)
{
    ScratchFolder folder;
    const std::string viewer = folder / "xdg-open";
    // The viewer writes the argument count and first argument to opened.part and then renames it
    // to opened, so the polling loop below never reads a half-written file.
    ScratchFolder::Write(viewer, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/opened.part\"\n"
                                 "mv \"$(dirname \"$0\")/opened.part\" \"$(dirname \"$0\")/opened\"\n");
    chmod(viewer.c_str(), 0700);
    // The name holds blanks, dots and a ';', and the expected "1|" plus the full name requires it
    // to reach the viewer as one argument.
    const std::string file = folder / "qoz1A2B.TMP.txt; rm -rf x";
    ScratchFolder::Write(file, "text");
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The scratch folder goes first on PATH so its fake xdg-open is the one found.
    setenv("PATH", (folder.Path() + ":" + oldPath).c_str(), 1);
    const intptr_t result = reinterpret_cast<intptr_t>(ShellExecuteA(NULL, "open", file.c_str(), NULL, NULL, SW_SHOWNORMAL));
    EXPECT_EQ(SE_ERR_NOASSOC, reinterpret_cast<intptr_t>(ShellExecuteA(NULL, "print", file.c_str(), NULL, NULL, SW_SHOW)));
    EXPECT_EQ(SE_ERR_FNF, reinterpret_cast<intptr_t>(ShellExecuteA(NULL, "open", (folder / "absent").c_str(), NULL, NULL, SW_SHOW)));
    setenv("PATH", oldPath.c_str(), 1);
    // ShellExecuteA reports success with a value above 32; smaller values are error codes such as
    // SE_ERR_NOASSOC and SE_ERR_FNF checked above.
    EXPECT_GT(result, 32);
    // The viewer may still be running after ShellExecuteA returns, so the result file is polled
    // every 5 ms for up to ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(folder / "opened") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ("1|" + file, ScratchFolder::Read(folder / "opened"));
}

} // namespace
