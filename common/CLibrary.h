// One module handle with the module operations of the imaging library.
#pragma once

#include "Windows.h"

class CLibrary
{
public:
    CLibrary();
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    virtual ~CLibrary();

    // A handle held before is replaced without being freed.
    virtual HMODULE Load(LPCSTR file);
    virtual BOOL Free();
    virtual FARPROC GetProcAddress(LPCSTR name);
    // With no handle held: the program's own file.
    virtual int GetModuleFileName(char* buffer, int size);
    virtual BOOL GetFileVersion(char* buffer, int size);
    virtual BOOL GetLegalCopyright(char* buffer, int size);
    // Adopts the handle only when none is held; always TRUE.
    virtual BOOL Attach(HMODULE handle);
    // Forgets the handle without freeing it.
    virtual HMODULE Detach();

    HMODULE GetHandle() const { return m_hModule; }

private:
    BOOL GetVersionString(LPCSTR name, char* buffer, int size);

    HMODULE m_hModule = NULL;
};

// One string of a file's version block, in its first translation; FALSE (buffer untouched) when the
// file has no version block or no such string.
BOOL GetVersionInfoString(LPCSTR file, LPCSTR name, char* buffer, int size);
