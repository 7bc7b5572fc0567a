#include "AccessCodes.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

#include "CStdioFile.h"
#include "ProgramUtil.h"

CString GetAccessCodeFilePath()
{
    const char* named = std::getenv("SXH_ACCESS_CODES");
    if (named && *named)
        return CString(named);
    CString module = GetModulePath();
    return module.IsEmpty() ? module : ReplacePathExtension(module, "codes");
}

int MatchAccessCode(LPCSTR pszCode, LPCSTR pszTablePath)
{
    // The table holds words of letters only, so an empty code need not cost seven slow hashes.
    if (!pszCode || !*pszCode || !pszTablePath || !*pszTablePath || sodium_init() < 0)
        return 0;
    CStdioFile file;
    if (!file.Open(pszTablePath, CFile::modeRead | CFile::typeText))
        return 0;
    const size_t length = std::strlen(pszCode);
    CString line;
    for (int entry = 0; entry < 7 && file.ReadString(line); entry++)
    {
        line.Trim();
        if (line.GetLength() >= int(crypto_pwhash_STRBYTES))
            continue;
        if (crypto_pwhash_str_verify((LPCSTR)line, pszCode, length) == 0)
            return kAccessCodeLevels[entry];
    }
    return 0;
}
