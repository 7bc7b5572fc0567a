// The program's own version block (the strings a version resource would hold).
#pragma once

#define SXH_VERSION_TRANSLATION_LANG 0x0409
#define SXH_VERSION_TRANSLATION_CODEPAGE 0x04B0
#define SXH_VERSION_FILEVERSION "1, 0, 0, 1"
#define SXH_VERSION_PRODUCTVERSION "1, 0, 0, 1"
#define SXH_VERSION_LEGALCOPYRIGHT "Copyright (C) 2026 Morva Electronics Inc."
#define SXH_VERSION_FILEDESCRIPTION "SXH480 Tool"
#define SXH_VERSION_PRODUCTNAME "SXH480 Tool"
