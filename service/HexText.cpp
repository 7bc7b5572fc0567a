/*
 * Converts between DWORD values and the hexadecimal texts of the editors. Parsing is strict: any
 * character that is not a hex digit rejects the whole text.
 */
#include "HexText.h"

#include <cctype>
#include <cstring>

CString FormatHex(DWORD value)
{
    CString text;
    text.Format("%X", unsigned(value));
    return text;
}

DWORD ParseHex(LPCSTR pszText, BOOL* pbValid)
{
    static const char kDigits[] = "0123456789ABCDEF";
    DWORD value = 0;
    for (const char* p = pszText ? pszText : ""; *p; ++p)
    {
        const char upper = char(std::toupper(static_cast<unsigned char>(*p)));
        const char* at = std::strchr(kDigits, upper);
        // strchr also matches the string's own terminator for a zero character; the !upper test
        // rules that out.
        if (!at || !upper)
        {
            if (pbValid)
                *pbValid = FALSE;
            return 0;
        }
        // Each digit shifts the value four bits left. For "1A", 1 gives 1 and then A gives 26;
        // bits pushed past 32 fall off.
        value = value * 16 + DWORD(at - kDigits);
    }
    if (pbValid)
        *pbValid = TRUE;
    return value;
}
