/*
 * Answers Windows module calls from two sources. Built-in modules are export tables registered
 * in-process; any other name goes to dlopen. An HMODULE is the address of a Module record in one
 * process-wide table under one lock. Every handle is checked with Known before use. Built-in
 * records are never freed, so their handles stay valid even after the module is re-registered or
 * hidden by a test. dlopen records are reference-counted and deleted when the count reaches zero.
 */
#include "WinModule.h"

#include "WinFile.h"
#include "WinProcess.h"
#include "WinTestHooks.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{

struct Export
{
    FARPROC proc = nullptr;
    // Set by a test to hide this export. GetProcAddress then fails while the entry remains in the
    // map.
    bool removed = false;
};

struct Module
{
    std::string name;       // as registered or as loaded
    bool builtIn = false;
    bool removed = false;   // built-in hidden by a test
    bool program = false;   // the program itself
    std::map<std::string, Export> exports;
    void* library = nullptr; // dlopen handle
    // Counts LoadLibraryExA calls not yet matched by FreeLibrary. The program record is never
    // counted.
    int references = 0;
    void (*unloaded)() = nullptr; // built-in: called when its last reference is freed
};

// Normalizes names: keeps the text after the last slash or backslash, lowercases ASCII, and drops
// a trailing ".dll". "C:\\X\\Shell32.DLL" becomes "shell32". A name of just ".dll" stays as it is,
// because only names longer than 4 characters lose the suffix.
std::string ModuleKey(const char* name)
{
    std::string text(name);
    const size_t cut = text.find_last_of("/\\");
    if (cut != std::string::npos)
        text = text.substr(cut + 1);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (text.size() > 4 && text.compare(text.size() - 4, 4, ".dll") == 0)
        text.resize(text.size() - 4);
    return text;
}

// Declared ahead because the ModuleTable constructor registers the built-ins before the table is
// returned.
void RegisterLocked(struct ModuleTable& table, const char* name, const SxhModuleExport* exports, size_t count);

// Never destroyed; modules are addressed by pointer (HMODULE) and built-in records are never freed.
struct ModuleTable
{
    std::mutex lock;
    std::map<std::string, Module*> builtIns; // by ModuleKey
    std::set<Module*> loaded;                // dlopen records
    Module program;

    ModuleTable();

    // Accepts the program record, a live dlopen record, or a built-in record that is still the one
    // filed under its own key.
    bool Known(Module* module) const
    {
        return module == &program || loaded.count(module) != 0 ||
               (module && module->builtIn && builtIns.count(ModuleKey(module->name.c_str())) &&
                builtIns.at(ModuleKey(module->name.c_str())) == module);
    }
};

ModuleTable& Table()
{
    // Leaked on purpose, so handles stay valid through process teardown.
    static ModuleTable* table = new ModuleTable;
    return *table;
}

// Reports TRUE until a test changes it.
std::atomic<BOOL> g_wow64{TRUE};

void RegisterLocked(ModuleTable& table, const char* name, const SxhModuleExport* exports, size_t count)
{
    const std::string key = ModuleKey(name);
    // Takes a reference into the map slot. Re-registering a key reuses the existing record, so
    // earlier HMODULEs, reference counts and unload hooks survive while the exports are replaced.
    Module*& module = table.builtIns[key];
    if (!module)
        module = new Module;
    module->name = name;
    module->builtIn = true;
    module->removed = false;
    module->exports.clear();
    // Entries with a NULL name are skipped. When a name repeats, the later entry wins.
    for (size_t i = 0; i < count; ++i)
        if (exports[i].name)
            module->exports[exports[i].name] = Export{exports[i].proc, false};
}

ModuleTable::ModuleTable()
{
    // The empty name is never looked up. GetModuleFileNameA gives the program record the
    // executable's path instead.
    program.name = "";
    program.program = true;
    const SxhModuleExport kernel32[] = {
        {"IsWow64Process", SxhExportProc(&IsWow64Process)},
        {"GlobalMemoryStatusEx", SxhExportProc(&GlobalMemoryStatusEx)},
    };
    RegisterLocked(*this, "kernel32", kernel32, sizeof(kernel32) / sizeof(kernel32[0]));
    const SxhModuleExport shell32[] = {
        {"SHGetSpecialFolderPathA", SxhExportProc(&SHGetSpecialFolderPathA)},
        {"ShellExecuteA", SxhExportProc(&ShellExecuteA)},
    };
    RegisterLocked(*this, "Shell32.dll", shell32, sizeof(shell32) / sizeof(shell32[0]));
}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        // readlink writes no terminator and truncates silently. A result that fills the buffer may
        // be cut short, so the loop doubles the buffer and retries.
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (size_t(n) < buffer.size())
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

void SxhRegisterModule(const char* moduleName, const SxhModuleExport* exports, size_t count)
{
    if (!moduleName)
        return;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // A NULL table registers the module with no exports.
    RegisterLocked(table, moduleName, exports, exports ? count : 0);
}

void SxhSetModuleUnloadHook(const char* moduleName, void (*unloaded)())
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // An unregistered name is ignored; the hook is not kept for a later registration.
    auto it = table.builtIns.find(ModuleKey(moduleName));
    if (it != table.builtIns.end())
        it->second->unloaded = unloaded;
}

void SxhRemoveModuleExportForTest(const char* moduleName, const char* exportName)
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.builtIns.find(ModuleKey(moduleName));
    if (it == table.builtIns.end())
        return;
    auto entry = it->second->exports.find(exportName);
    if (entry != it->second->exports.end())
        entry->second.removed = true;
}

void SxhRemoveModuleForTest(const char* moduleName)
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.builtIns.find(ModuleKey(moduleName));
    if (it != table.builtIns.end())
        it->second->removed = true;
}

void SxhRestoreModulesForTest()
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Clears only the hide flags. Exports and modules are never erased, so each one comes back as
    // it was.
    for (auto& entry : table.builtIns)
    {
        entry.second->removed = false;
        for (auto& exported : entry.second->exports)
            exported.second.removed = false;
    }
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName)
{
    return LoadLibraryExA(lpLibFileName, NULL, 0);
}

HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE /*hFile*/, DWORD /*dwFlags*/)
{
    if (!lpLibFileName || !*lpLibFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Built-ins win before the filesystem is tried, so "KERNEL32.DLL" or a path ending in
    // "shell32.dll" resolves in-process.
    auto it = table.builtIns.find(ModuleKey(lpLibFileName));
    if (it != table.builtIns.end())
    {
        if (it->second->removed)
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return NULL;
        }
        ++it->second->references;
        return reinterpret_cast<HMODULE>(it->second);
    }
    // RTLD_NOW resolves every symbol now, so an unresolvable library fails here and not at a later
    // call.
    void* library = dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return NULL;
    }
    // dlopen returns the same handle for a library already loaded, even when reached through
    // another path. Matching on it keeps one record per library.
    for (Module* module : table.loaded)
    {
        if (module->library == library)
        {
            dlclose(library); // dlopen counted it once more; our record counts instead
            ++module->references;
            return reinterpret_cast<HMODULE>(module);
        }
    }
    Module* module = new Module;
    module->name = lpLibFileName;
    module->library = library;
    module->references = 1;
    table.loaded.insert(module);
    return reinterpret_cast<HMODULE>(module);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    Module* module = reinterpret_cast<Module*>(hLibModule);
    ModuleTable& table = Table();
    std::unique_lock<std::mutex> guard(table.lock);
    if (!module || !table.Known(module))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (module->program)
        return TRUE;
    // Taken before the decrement. Only a drop from 1 to 0 is the last free, and a count already at
    // 0 stays there.
    const bool last = module->references == 1;
    if (module->references > 0)
        --module->references;
    // Built-in records stay in the table at zero references. A later LoadLibraryExA counts up from
    // zero on the same record.
    if (module->builtIn)
    {
        void (*unloaded)() = last ? module->unloaded : nullptr;
        guard.unlock();
        // Outside the table's lock: the stand-in may let go of what it held for its callers.
        if (unloaded)
            unloaded();
        return TRUE;
    }
    // At zero the record leaves loaded, so Known rejects a copy of this handle afterwards.
    if (module->references == 0)
    {
        table.loaded.erase(module);
        dlclose(module->library);
        delete module;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    Module* module = reinterpret_cast<Module*>(hModule);
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!module || !table.Known(module))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Lookups by ordinal are not supported.
    if (!lpProcName || reinterpret_cast<uintptr_t>(lpProcName) < 0x10000u)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (module->builtIn)
    {
        auto it = module->exports.find(lpProcName);
        // A handle obtained before the module was hidden also fails lookups while it stays hidden.
        if (module->removed || it == module->exports.end() || it->second.removed)
        {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return it->second.proc;
    }
    void* symbol = module->library ? dlsym(module->library, lpProcName) : nullptr;
    if (!symbol)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// No reference is added, so the handle needs no FreeLibrary. A NULL name gives the program record.
HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(&table.program);
    auto it = table.builtIns.find(ModuleKey(lpModuleName));
    if (it != table.builtIns.end() && !it->second->removed)
        return reinterpret_cast<HMODULE>(it->second);
    // The comparison uses the normalized key, so "/lib/LibFoo.so" matches "libfoo.so".
    for (Module* module : table.loaded)
        if (ModuleKey(module->name.c_str()) == ModuleKey(lpModuleName))
            return reinterpret_cast<HMODULE>(module);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return NULL;
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    std::string path;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        Module* module = reinterpret_cast<Module*>(hModule);
        // NULL is accepted and means the program itself.
        if (module && !table.Known(module))
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        if (!module || module->program)
            path = ExecutablePath();
        else if (module->builtIn)
        {
            // A built-in module lives in the system folder, as its DLL would.
            char folder[MAX_PATH];
            const UINT n = GetWindowsDirectoryA(folder, sizeof(folder));
            // Windows folder "/w" and module "Shell32.dll" give "/w", the separator, then
            // "Shell32.dll". If the folder cannot be read, the path starts with the separator.
            path = std::string(n > 0 && n < sizeof(folder) ? folder : "") + SXH_PATH_SEP_STR + module->name;
        }
        else
        {
            link_map* map = nullptr;
            // The link map gives the path the loader resolved, which may differ from the name
            // passed to LoadLibraryExA. The given name is the fallback.
            if (dlinfo(module->library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
                path = map->l_name;
            if (path.empty())
                path = module->name;
        }
    }
    if (path.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!lpFilename || nSize == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Truncation: with nSize 5 and path "/opt/x", four characters and a terminator are copied and
    // 5 is returned.
    if (path.size() + 1 > nSize)
    {
        std::memcpy(lpFilename, path.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    // The length excludes the terminator.
    return DWORD(path.size());
}

BOOL IsWow64Process(HANDLE /*hProcess*/, PBOOL Wow64Process)
{
    if (!Wow64Process)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *Wow64Process = g_wow64.load();
    return TRUE;
}

void SxhSetWow64ForTest(BOOL isWow64)
{
    g_wow64.store(isWow64 ? TRUE : FALSE);
}

BOOL SHGetSpecialFolderPathA(HWND /*hwnd*/, LPSTR pszPath, int csidl, BOOL fCreate)
{
    // Only the two program-files folders are answered. Both resolve to the same directory.
    if (!pszPath || (csidl != CSIDL_PROGRAM_FILES && csidl != CSIDL_PROGRAM_FILES_COMMON))
        return FALSE;
    const char* configured = SxhTestHookValue("SXH_PROGRAM_FILES_DIR");
    std::string folder = (configured && *configured) ? std::string(configured) : std::string("/opt");
    // Trailing slashes are stripped, but a lone "/" is kept: "/srv//" becomes "/srv".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The terminator must fit within MAX_PATH as well.
    if (folder.size() + 1 > MAX_PATH)
        return FALSE;
    struct stat st;
    // Succeeds if the path exists, or if fCreate is set and mkdir makes it. mkdir creates only the
    // last level of the path.
    if (stat(folder.c_str(), &st) != 0 && (!fCreate || mkdir(folder.c_str(), 0755) != 0))
        return FALSE;
    std::memcpy(pszPath, folder.c_str(), folder.size() + 1);
    return TRUE;
}
