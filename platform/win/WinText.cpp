/*
 * Provides the narrow-string and code-page calls of the Win32 text API on top of the C library,
 * and handles every code page it accepts as UTF-8. A small UTF-8 decoder (SequenceLength,
 * IsContinuation, DecodeUtf8) and an encoder (AppendUtf8) are shared by all the calls. The
 * character-stepping calls walk UTF-8 sequences, MultiByteToWideChar decodes into UTF-16 with
 * surrogate pairs, and WideCharToMultiByte joins those pairs and encodes them back. Both
 * conversions build the whole result in a vector first, so an output size of zero returns the
 * needed count and a short buffer fails without anything being written. Errors go through
 * SetLastError, and no state is kept between calls.
 */
#include "WinFile.h"

#include "WinModule.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{

// A UTF-8 continuation byte has the pattern 10xxxxxx, and masking with 0xC0 keeps the top two
// bits. So 0xA9 gives 0x80 and counts, while 0xC3 gives 0xC0 and does not.
bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Maps a lead byte to its sequence length. Bytes that cannot start a sequence get length 1: stray
// continuations 0x80-0xBF, the overlong leads 0xC0 and 0xC1, and 0xF5 and above. Callers therefore
// step over them one byte at a time, and DecodeUtf8 marks them invalid.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

// The ANSI and OEM defaults are handled as UTF-8 as well. Any other page makes both conversions
// fail with ERROR_INVALID_PARAMETER.
bool IsUtf8CodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Decodes one UTF-8 character; an invalid sequence gives U+FFFD for its first byte.
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end, bool& invalid)
{
    const unsigned char lead = *p;
    const int length = SequenceLength(lead);
    invalid = false;
    if (length == 1)
    {
        ++p;
        if (lead >= 0x80)
        {
            invalid = true;
            return 0xFFFD;
        }
        return lead;
    }
    // A sequence cut off by the end of the input consumes only its lead byte, so the bytes after
    // it are decoded on their own.
    if (end - p < length)
    {
        ++p;
        invalid = true;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte. For length 2 the mask is 0xFF >> 3 = 0x1F, for
    // length 3 it is 0x0F, and for length 4 it is 0x07.
    char32_t value = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i)
    {
        if (!IsContinuation(p[i]))
        {
            ++p;
            invalid = true;
            return 0xFFFD;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Two-byte overlongs never get here, because SequenceLength already rejects 0xC0 and 0xC1. For
    // three or four bytes the value must actually need that many bytes, so E0 80 80 (value 0) is
    // refused. Values above U+10FFFF from an F4 lead, and UTF-16 surrogate values, are refused
    // too.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    {
        ++p;
        invalid = true;
        return 0xFFFD;
    }
    p += length;
    return value;
}

// Chooses 1 to 4 bytes by the code point's range. For example, U+00E9 is below 0x800, so it
// becomes 0xC0|0x03 = C3 followed by 0x80|0x29 = A9.
void AppendUtf8(std::vector<char>& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(char(c));
    else if (c < 0x800)
    {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Folds a comparison result to -1, 0 or 1, so the lstrcmp calls return only those three values.
int Sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

} // namespace

LPSTR CharNextA(LPCSTR lpsz)
{
    // A null pointer or a pointer at the terminating NUL comes back unchanged, so stepping never
    // passes the end of the string.
    if (!lpsz || !*lpsz)
        return const_cast<LPSTR>(lpsz);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(lpsz);
    const int length = SequenceLength(*p);
    ++p;
    // Skips at most length-1 further bytes and stops at the first byte that is not a continuation.
    // A truncated sequence and the NUL therefore both end the step early.
    for (int i = 1; i < length && IsContinuation(*p); ++i)
        ++p;
    return reinterpret_cast<LPSTR>(const_cast<unsigned char*>(p));
}

LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent)
{
    if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart)
        return const_cast<LPSTR>(lpszStart);
    const char* p = lpszCurrent - 1;
    // Walks back over at most three continuation bytes. For "é" (C3 A9) with lpszCurrent just past
    // A9, p starts at A9 and moves back to C3.
    while (p > lpszStart && IsContinuation(static_cast<unsigned char>(*p)) && lpszCurrent - p < 4)
        --p;
    // SequenceLength(C3) is 2, which equals the distance, so C3 is returned. When the lead does
    // not match the distance, the step back is a single byte.
    if (SequenceLength(static_cast<unsigned char>(*p)) == lpszCurrent - p)
        return const_cast<LPSTR>(p);
    return const_cast<LPSTR>(lpszCurrent - 1);
}

LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return NULL;
    return std::strcpy(lpString1, lpString2);
}

LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2)
{
    if (!lpString1 || !lpString2)
        return NULL;
    return std::strcat(lpString1, lpString2);
}

LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength)
{
    if (!lpString1 || !lpString2)
        return NULL;
    if (iMaxLength <= 0)
        return lpString1;
    int i = 0;
    // Copies at most iMaxLength-1 bytes and always terminates the result. With iMaxLength 4 and
    // "hello" the result is "hel".
    for (; i < iMaxLength - 1 && lpString2[i]; ++i)
        lpString1[i] = lpString2[i];
    lpString1[i] = '\0';
    return lpString1;
}

int lstrlenA(LPCSTR lpString)
{
    return lpString ? int(std::strlen(lpString)) : 0;
}

int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2)
{
    // Null pointers compare as empty strings.
    return Sign(std::strcmp(lpString1 ? lpString1 : "", lpString2 ? lpString2 : ""));
}

int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2)
{
    return Sign(strcasecmp(lpString1 ? lpString1 : "", lpString2 ? lpString2 : ""));
}

int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...)
{
    if (!lpOut || !lpFmt)
        return 0;
    // The output buffer is taken to hold 1024 bytes. vsnprintf writes at most that many, including
    // the NUL, and returns the full length it wanted; that length is clamped to 1023 when the text
    // was cut.
    const int limit = 1024;
    va_list args;
    va_start(args, lpFmt);
    const int n = std::vsnprintf(lpOut, limit, lpFmt, args);
    va_end(args);
    if (n < 0)
    {
        lpOut[0] = '\0';
        return 0;
    }
    return n < limit ? n : limit - 1;
}

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    // The product is taken in 64 bits so it cannot overflow. The quotient is rounded half away
    // from zero by adding half the divisor to the magnitude: MulDiv(5, 3, 2) gives (15 + 1) / 2 =
    // 8, and MulDiv(-5, 3, 2) gives -8.
    const long long product = (long long)nNumber * nNumerator;
    const bool negative = (product < 0) != (nDenominator < 0);
    const unsigned long long magnitude = product < 0 ? 0ull - (unsigned long long)product : (unsigned long long)product;
    const unsigned long long divisor = nDenominator < 0 ? 0ull - (unsigned long long)(long long)nDenominator
                                                        : (unsigned long long)nDenominator;
    const unsigned long long quotient = (magnitude + divisor / 2) / divisor;
    // The negative limit is one larger so that INT_MIN can still be returned. Any result beyond
    // the int range yields -1.
    if (quotient > (negative ? 2147483648ull : 2147483647ull))
        return -1;
    return negative ? int(-(long long)quotient) : int(quotient);
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar)
{
    if (!IsUtf8CodePage(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative count means NUL-terminated input whose terminator is converted too, so the
    // returned count includes it.
    const size_t length = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    const unsigned char* end = p + length;
    std::vector<WCHAR> out;
    out.reserve(length);
    while (p < end)
    {
        bool invalid;
        const char32_t c = DecodeUtf8(p, end, invalid);
        if (invalid && (dwFlags & MB_ERR_INVALID_CHARS))
        {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        // Characters above U+FFFF become a surrogate pair. For U+1F600, subtracting 0x10000 leaves
        // 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (c >= 0x10000)
        {
            out.push_back(WCHAR(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(WCHAR(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(WCHAR(c));
    }
    // The whole result exists before the buffer is checked. A buffer size of zero therefore
    // returns the needed count, and a buffer that is too small fails without being written.
    if (cchWideChar == 0)
        return int(out.size());
    if (out.size() > size_t(cchWideChar))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(WCHAR));
    return int(out.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR /*lpDefaultChar*/, LPBOOL lpUsedDefaultChar)
{
    if (!IsUtf8CodePage(CodePage) || !lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = 0;
    if (cchWideChar < 0)
    {
        while (lpWideCharStr[length])
            ++length;
        ++length;
    }
    else
        length = size_t(cchWideChar);
    bool replaced = false;
    std::vector<char> out;
    // Three bytes per unit covers the worst case. A unit below U+10000 needs at most three bytes,
    // and a surrogate pair, which is two units, needs four.
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i)
    {
        char32_t c = lpWideCharStr[i];
        // Only a high surrogate directly followed by a low surrogate is joined. Any lone surrogate
        // becomes U+FFFD and sets the used-default flag, whatever lpDefaultChar holds.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && lpWideCharStr[i + 1] >= 0xDC00 && lpWideCharStr[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (lpWideCharStr[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            c = 0xFFFD;
            replaced = true;
        }
        AppendUtf8(out, c);
    }
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = replaced ? TRUE : FALSE;
    if (cbMultiByte == 0)
        return int(out.size());
    if (out.size() > size_t(cbMultiByte))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return int(out.size());
}

void OutputDebugStringA(LPCSTR lpOutputString)
{
    // The text goes to standard error as it is, with no newline added.
    if (lpOutputString)
        std::fputs(lpOutputString, stderr);
}
