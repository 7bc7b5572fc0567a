// Modules, version blocks, OS facts, memory and the last error.
//
// LoadLibraryA looks in the table of built-in modules first (names case-insensitive, with or without
// ".dll", a folder in front ignored), then asks dlopen. The table registers "kernel32" and "Shell32.dll"
// itself on first use; other stand-ins register theirs with SxhRegisterModule.
#pragma once

#include "WinTypes.h"
#include "WinMessages.h"

#include <cstddef>

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

HMODULE LoadLibraryA(LPCSTR lpLibFileName);
HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// NULL: the program itself. A built-in module counts as loaded while it is registered.
HMODULE GetModuleHandleA(LPCSTR lpModuleName);

// One export of a built-in module.
struct SxhModuleExport
{
    const char* name;
    FARPROC proc;
};
// Any function as an export; the cast goes through void (*)(), which matches every function type.
template <class F> inline FARPROC SxhExportProc(F* function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}
// Adds or replaces a built-in module; the name and the exports are copied.
void SxhRegisterModule(const char* moduleName, const SxhModuleExport* exports, size_t count);
// Called when the last reference of a registered built-in module is freed (as a library's
// detach runs when Windows unloads it).
void SxhSetModuleUnloadHook(const char* moduleName, void (*unloaded)());
// Tests: hide an export or a whole module (LoadLibraryA and GetProcAddress then fail), and bring every
// hidden one back.
void SxhRemoveModuleExportForTest(const char* moduleName, const char* exportName);
void SxhRemoveModuleForTest(const char* moduleName);
void SxhRestoreModulesForTest();

// Version blocks: the program's own file has the one compiled in from res/VersionBlock.h ("FileVersion",
// "ProductVersion", "LegalCopyright", "FileDescription", "ProductName"); other files have none.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\VarFileInfo\Translation" (a WORD language, a WORD code page) and "\StringFileInfo\llllcccc\Name".
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;

struct OSVERSIONINFOEXA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

// Windows NT 6.1, unless a test program's SXH_OS_VERSION ("5.0", "6.1", ...; WinTestHooks.h) names
// another; read at every call.
// dwOSVersionInfoSize must be the size of OSVERSIONINFOA or OSVERSIONINFOEXA.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
// From LC_ALL, LC_MESSAGES or LANG (the first set): the common locales by table, else the language's
// primary id with its default sublanguage; 0x409 when nothing matches.
LANGID GetUserDefaultLangID();

struct MEMORYSTATUSEX
{
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};
typedef MEMORYSTATUSEX* LPMEMORYSTATUSEX;

struct MEMORYSTATUS
{
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
typedef MEMORYSTATUS* LPMEMORYSTATUS;

// From /proc/meminfo (sysconf when it cannot be read). dwLength must be sizeof(MEMORYSTATUSEX).
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);
// Tests: pretend the machine has this much physical memory (0: the real amount).
void SxhSetPhysicalMemoryForTest(ULONGLONG bytes);
// Bytes of large blocks given back and kept for reuse (see VirtualAlloc).
ULONGLONG SxhGetKeptMemoryForTest();

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

// mmap / munmap of whole mappings (MEM_RELEASE with size 0 only). Committed blocks of 256 KiB and more
// that are released are kept, within a bound, for the next block of the same size (cleared then).
LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

typedef void* HLOCAL;
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
// malloc / calloc; blocks of 256 KiB and more as committed VirtualAlloc blocks (zero, and kept when freed).
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalFree(HLOCAL hMem);                 // NULL on success

// Per thread.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
// The Win32 code for an errno value (ERROR_FILE_NOT_FOUND for ENOENT, ...).
DWORD SxhWin32ErrorFromErrno(int err);

// The "kernel32" answer is TRUE (the pointer-free transport forms) unless a test asks for FALSE.
BOOL IsWow64Process(HANDLE hProcess, PBOOL Wow64Process);
void SxhSetWow64ForTest(BOOL isWow64);

#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROGRAM_FILES_COMMON 0x002B
// Both folders are /opt (a test program's $SXH_PROGRAM_FILES_DIR); other folders are not known (FALSE).
BOOL SHGetSpecialFolderPathA(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);
