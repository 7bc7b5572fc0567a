// The program module, its INI file and version block, and the accessors of the application object.
#pragma once

#include "CString.h"
#include "WinTypes.h"

// The full path of the program file.
CString GetModulePath();
// That path without its last separator and file name; a path without a separator stays whole.
CString GetModuleFolder();
// pszPath with its extension replaced by pszExtension ("ini", "KEY", ...), or with "." and
// pszExtension appended when the file name has none (program files here have no extension).
CString ReplacePathExtension(LPCSTR pszPath, LPCSTR pszExtension);
// The program INI file: the program path with the extension "ini"; empty without a module path.
CString GetProgramIniPath();
// The temporary folder, ending in its separator; empty when the system names none that fits in
// MAX_PATH (the system's error code is then left as GetTempPathA set it).
CString GetTempFolder();
// A file of that folder; empty without the folder, so a dump has nowhere to go rather than landing
// in the current folder.
CString GetTempFilePath(LPCSTR name);

// Always 1. Without a module path the buffer gets the default.
int GetProgramIniString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszBuffer, DWORD nSize);
int GetProgramIniInt(LPCSTR pszSection, LPCSTR pszKey, int nDefault);
// At most 1023 bytes of the value.
CString ReadProgramIniString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault);

// The "FileVersion" and "LegalCopyright" strings of a file's version block; empty without one.
CString GetFileVersionString(LPCSTR pszPath);
CString GetLegalCopyrightString(LPCSTR pszPath);

// Defined by the application: the scanner object and the user level (0..6) it holds.
class CScannerZelto;
CScannerZelto* GetScanner();
int GetUserLevel();
