/*
 * Starts child processes with posix_spawn for CreateProcessA and ShellExecuteA and keeps them as
 * ProcessObjects in the handle table. The command line is split into argv by the Windows runtime
 * rules. An optional environment block becomes envp, and SpawnSetup supplies the working folder,
 * the standard handles and a clean signal state. After each spawn, WatchChild starts a thread that
 * reaps the child, stores its exit code and sets finished under sxh::SyncMutex, waking waiters
 * through SyncCondition. GetExitCodeProcess reads the same fields under that mutex.
 */
#include "WinProcess.h"

#include "WinFileObject.h"
#include "WinKernel.h"
#include "WinModule.h"
#include "WinThread.h"

#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

// The current environment, given to children when no block is passed.
extern char** environ;

namespace
{

// exitCode holds STILL_ACTIVE until the watcher stores the real code; the object is signalled for
// any wait once finished is set.
class ProcessObject : public sxh::KernelObject
{
public:
    pid_t pid = 0;
    bool finished = false; // guarded by sxh::SyncMutex()
    DWORD exitCode = STILL_ACTIVE;

    bool IsWaitable() const override { return true; }
    bool IsSignalledFor(DWORD) const override { return finished; }
};

// Each child is reaped by a detached thread that holds the object until the child ends.
void WatchChild(const std::shared_ptr<ProcessObject>& process)
{
    // The thread holds its own shared_ptr, so the object outlives closed handles until the child
    // is reaped. waitpid is retried on EINTR.
    std::thread([process] {
        int status = 0;
        pid_t done;
        do
            done = waitpid(process->pid, &status, 0);
        while (done < 0 && errno == EINTR);
        DWORD code = 0;
        // A child ended by a signal reports 128 plus the signal number: SIGKILL (9) gives 137. If
        // waitpid fails, the code stays 0.
        if (done == process->pid)
            code = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : WIFSIGNALED(status) ? DWORD(128 + WTERMSIG(status)) : 0;
        // Both fields change under the shared mutex, and notify_all wakes every waiter to check
        // its objects again.
        std::lock_guard<std::mutex> guard(sxh::SyncMutex());
        process->exitCode = code;
        process->finished = true;
        sxh::SyncCondition().notify_all();
    }).detach();
}

// The first word of a command line as the Windows runtime reads the program name: quotes only group.
size_t SplitProgramName(const char* p, std::string& name)
{
    // Backslashes are plain here and a quote only toggles grouping. Example: "C:\Program
    // Files\a.exe" -x gives C:\Program Files\a.exe, and the returned index is that of the blank
    // before -x.
    size_t i = 0;
    while (p[i] == ' ' || p[i] == '\t')
        ++i;
    bool quoted = false;
    for (; p[i]; ++i)
    {
        if (p[i] == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (p[i] == ' ' || p[i] == '\t'))
            break;
        name += p[i];
    }
    return i;
}

// The block is a run of NUL-terminated "NAME=value" strings ended by an empty one. A block that
// starts with NUL gives an empty list, so the child gets no variables.
std::vector<std::string> ParseEnvironmentBlock(const char* block)
{
    std::vector<std::string> entries;
    for (const char* p = block; *p; p += std::strlen(p) + 1)
        entries.emplace_back(p);
    return entries;
}

// Owns the spawn file actions and attributes for one spawn. Copying is deleted so the destructor
// frees them only once.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // SIGKILL and SIGSTOP are removed because their handling cannot be changed.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        // The child starts with no blocked signals and default dispositions, whatever this process set.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Returns posix_spawn's error number (0 on success) instead of setting errno; pid is written only
// on success.
int Spawn(const std::string& program, const std::vector<std::string>& args, const char* folder,
          const std::vector<std::string>* environment, const LPSTARTUPINFOA startup, pid_t& pid)
{
    SpawnSetup setup;
    if (folder && *folder)
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder);
    if (startup && (startup->dwFlags & STARTF_USESTDHANDLES))
    {
        const HANDLE handles[3] = {startup->hStdInput, startup->hStdOutput, startup->hStdError};
        // Only handles that look up as file objects are duplicated onto descriptors 0 to 2; any
        // other slot keeps the parent's descriptor.
        for (int target = 0; target < 3; ++target)
            if (auto file = sxh::LookupHandleAs<sxh::FileObject>(handles[target]))
                posix_spawn_file_actions_adddup2(&setup.actions, file->fd, target);
    }
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment)
    {
        for (const auto& entry : *environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }
    char** env = environment ? envp.data() : environ;
    // A name with a slash is used as a path; a bare name is searched along PATH by posix_spawnp.
    if (program.find('/') != std::string::npos)
        return posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), env);
    return posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), env);
}

} // namespace

// The program name comes first, by SplitProgramName. In arguments, 2n backslashes before a quote
// give n backslashes and toggle quoting, and 2n+1 give n backslashes and a literal quote. Other
// backslashes stay literal, and a doubled quote inside quotes gives one quote. Example: a\\\"b
// gives a\"b; "x y" z gives x y and z. A null or blank line gives an empty list.
std::vector<std::string> SxhSplitCommandLine(LPCSTR lpCommandLine)
{
    std::vector<std::string> args;
    if (!lpCommandLine)
        return args;
    std::string program;
    const char* p = lpCommandLine + SplitProgramName(lpCommandLine, program);
    // Only an empty name with nothing after it ends here; "" arg still gives an empty argv[0]
    // followed by arg.
    if (program.empty() && *p == '\0')
        return args;
    args.push_back(program);
    for (;;)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        while (*p)
        {
            size_t backslashes = 0;
            while (p[backslashes] == '\\')
                ++backslashes;
            if (p[backslashes] == '"')
            {
                arg.append(backslashes / 2, '\\');
                p += backslashes;
                if (backslashes % 2 == 1)
                {
                    arg += '"';
                    ++p;
                }
                else if (quoted && p[1] == '"')
                {
                    arg += '"';
                    p += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++p;
                }
                continue;
            }
            if (backslashes)
            {
                arg.append(backslashes, '\\');
                p += backslashes;
                continue;
            }
            if (!quoted && (*p == ' ' || *p == '\t'))
                break;
            arg += *p++;
        }
        args.push_back(arg);
    }
    return args;
}

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES /*lpProcessAttributes*/,
                    LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, BOOL /*bInheritHandles*/, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation)
{
    // Suspended starts are refused with ERROR_NOT_SUPPORTED, because the spawned child runs at
    // once.
    if (!lpProcessInformation || (dwCreationFlags & CREATE_SUSPENDED))
    {
        SetLastError(lpProcessInformation ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> args = SxhSplitCommandLine(lpCommandLine);
    std::string program;
    // A given application name is the file to run, while argv still comes from the command line;
    // with no command line, argv is that name alone.
    if (lpApplicationName && *lpApplicationName)
    {
        program = lpApplicationName;
        if (args.empty())
            args.push_back(program);
    }
    else if (!args.empty())
        program = args[0];
    if (program.empty())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> environment;
    if (lpEnvironment)
        environment = ParseEnvironmentBlock(static_cast<const char*>(lpEnvironment));
    auto process = std::make_shared<ProcessObject>();
    // On failure the object is dropped without a handle, and the returned errno value is mapped
    // through SxhWin32ErrorFromErrno.
    const int err = Spawn(program, args, lpCurrentDirectory, lpEnvironment ? &environment : nullptr, lpStartupInfo,
                          process->pid);
    if (err != 0)
    {
        SetLastError(SxhWin32ErrorFromErrno(err));
        return FALSE;
    }
    WatchChild(process);
    // The primary thread is the process itself here: both handles signal when the child exits.
    lpProcessInformation->hProcess = sxh::InsertHandle(process);
    lpProcessInformation->hThread = sxh::InsertHandle(process);
    // The child's pid serves as both process id and thread id.
    lpProcessInformation->dwProcessId = DWORD(process->pid);
    lpProcessInformation->dwThreadId = DWORD(process->pid);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto process = sxh::LookupHandleAs<ProcessObject>(hProcess);
    if (!process || !lpExitCode)
    {
        SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Locks the same mutex the watcher thread writes under.
    std::lock_guard<std::mutex> guard(sxh::SyncMutex());
    *lpExitCode = process->finished ? process->exitCode : STILL_ACTIVE;
    return TRUE;
}

HINSTANCE ShellExecuteA(HWND /*hwnd*/, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR /*lpParameters*/,
                        LPCSTR lpDirectory, INT /*nShowCmd*/)
{
    // A null operation counts as "open"; any other verb reports SE_ERR_NOASSOC.
    if (lpOperation && strcasecmp(lpOperation, "open") != 0)
        return reinterpret_cast<HINSTANCE>(intptr_t(SE_ERR_NOASSOC));
    if (!lpFile || !*lpFile)
        return reinterpret_cast<HINSTANCE>(intptr_t(SE_ERR_FNF));
    std::string target(lpFile);
    // A relative file is joined to lpDirectory when one is given, and the existence check uses the
    // joined path.
    if (target[0] != '/' && lpDirectory && *lpDirectory)
        target = std::string(lpDirectory) + SXH_PATH_SEP + target;
    struct stat st;
    if (stat(target.c_str(), &st) != 0)
        return reinterpret_cast<HINSTANCE>(intptr_t(SE_ERR_FNF));
    auto process = std::make_shared<ProcessObject>();
    // xdg-open is searched along PATH and inherits this process's environment and descriptors.
    // ENOENT means it was not found and maps to SE_ERR_NOASSOC; other errors map to SE_ERR_OOM.
    const int err = Spawn("xdg-open", {"xdg-open", target}, lpDirectory, nullptr, nullptr, process->pid);
    if (err != 0)
        return reinterpret_cast<HINSTANCE>(intptr_t(err == ENOENT ? SE_ERR_NOASSOC : SE_ERR_OOM));
    // Watched so the child is reaped, though no handle to it is returned.
    WatchChild(process);
    // ShellExecute callers treat any value above 32 as success.
    return reinterpret_cast<HINSTANCE>(intptr_t(42));
}
