// The translation of UI texts: every shown text passes through these functions in English.
// All texts are in the "ANSI" code page of this platform (UTF-8).
#pragma once

#include <vector>

#include "CString.h"
#include "WinTypes.h"

// The language of every later lookup; 0x409 until it is set.
void LocSetLanguage(UINT nLangId);

// Loads the table at the first call (once per process). The byte length of the translation of
// pszEnglish, or of pszEnglish itself when there is none.
int LocGetTextLength(LPCSTR pszEnglish);
// Copies the translation (or pszEnglish) into pszBuffer, which holds LocGetTextLength + 1 bytes.
LPSTR LocGetText(LPSTR pszBuffer, LPCSTR pszEnglish);

// Font texts are "face/size", as in "MS Sans Serif/8".
LPSTR LocGetFontFace(LPSTR pszFont);  // cuts at the first '/', in place
int LocGetFontSize(LPCSTR pszFont);   // the number after the first '/', 8 without one

// Looks for the table file in its search places and loads the first one that loads; always 1.
// The search runs once per process: a missing file is not looked for again.
int LocLoadFile();
// The places looked at, in order: "./" + the application name + ".LOC" (when there is an
// application), the upper-cased application name when it ends in ".LOC", "./ServiceTool.LOC",
// and the system data folder + "/Rirazid/ServiceTool.LOC".
std::vector<CString> LocGetSearchPaths();

// The call-site form without a caller-sized buffer.
CString LocGetString(LPCSTR pszEnglish);
// For texts used as a printf format: the translation only when its conversions are the same
// as the English text's, so a table file cannot change what the arguments are read as.
CString LocGetFormat(LPCSTR pszEnglishFormat);
