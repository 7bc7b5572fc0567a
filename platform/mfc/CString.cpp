/*
 * Implements CString on the std::string m_s. Most index and count arguments are clamped, so
 * out-of-range values shrink the result or make it empty. NULL LPCSTR arguments read as empty
 * strings. Case changes touch only ASCII letters, leaving other bytes as they are. LoadString
 * reads from whatever function SxhSetStringResourceProc last installed.
 */
#include "CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
SXH_STRING_RESOURCE_PROC g_stringResource = nullptr;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
} // namespace

void SxhSetStringResourceProc(SXH_STRING_RESOURCE_PROC proc) { g_stringResource = proc; }

CString::CString(LPCSTR pch, int nLength)
{
    // strnlen stops at the first NUL, so ("ab\0cd", 5) gives "ab". A NULL pointer or a
    // non-positive length gives an empty string.
    if (pch && nLength > 0)
        m_s.assign(pch, strnlen(pch, size_t(nLength)));
}

void CString::FormatV(LPCSTR fmt, va_list args)
{
    if (!fmt)
    {
        m_s.clear();
        return;
    }
    va_list copy;
    // The first vsnprintf only measures, and it consumes its va_list. It therefore gets a copy,
    // and the original is kept for the real pass.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0)
    {
        m_s.clear();
        return;
    }
    std::string out(size_t(n) + 1, '\0');
    vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(size_t(n));
    m_s.swap(out);
}

void CString::Format(LPCSTR fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    FormatV(fmt, args);
    va_end(args);
}

void CString::AppendFormat(LPCSTR fmt, ...)
{
    // Formatting goes into a separate string. If formatting fails, the tail is empty and the
    // existing text is kept.
    CString tail;
    va_list args;
    va_start(args, fmt);
    tail.FormatV(fmt, args);
    va_end(args);
    m_s += tail.m_s;
}

int CString::Compare(LPCSTR psz) const
{
    int r = strcmp(m_s.c_str(), psz ? psz : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(LPCSTR psz) const
{
    const char* a = m_s.c_str();
    const char* b = psz ? psz : "";
    for (;; ++a, ++b)
    {
        // Bytes are compared as unsigned after ASCII letters are lowered, so bytes above 127 sort
        // after ASCII. The loop ends at the first difference or at the shared terminator.
        unsigned char ca = (unsigned char)AsciiLower(*a), cb = (unsigned char)AsciiLower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

CString& CString::MakeUpper()
{
    for (char& c : m_s)
        c = AsciiUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_s)
        c = AsciiLower(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

int CString::Replace(char chOld, char chNew)
{
    int n = 0;
    for (char& c : m_s)
        if (c == chOld)
        {
            c = chNew;
            ++n;
        }
    return n;
}

int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    // An empty pattern would match at every position, so it replaces nothing and returns 0.
    if (!pszOld || !*pszOld)
        return 0;
    const std::string from(pszOld), to(pszNew ? pszNew : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;)
    {
        // Matches are found left to right without overlap, so "aa" in "aaa" is hit once. Replacing
        // "X" with "yy" in "aXbX" gives "ayybyy" and returns 2.
        size_t hit = m_s.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++n;
    }
    if (n)
    {
        out.append(m_s, pos, std::string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return int(before - m_s.size());
}

int CString::Insert(int index, char ch)
{
    // Out-of-range indexes land at the ends: -3 inserts at the front and 99 at the back. The
    // result is the new length.
    index = std::clamp(index, 0, GetLength());
    m_s.insert(size_t(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCSTR psz)
{
    index = std::clamp(index, 0, GetLength());
    if (psz)
        m_s.insert(size_t(index), psz);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // erase clips the count at the end, so "abcdef".Delete(4, 10) leaves "abcd". An index at or
    // past the end deletes nothing.
    if (count > 0 && index < GetLength())
        m_s.erase(size_t(index), size_t(count));
    return GetLength();
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsBlank(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_s.size();
    while (n > 0 && IsBlank(m_s[n - 1]))
        --n;
    m_s.resize(n);
    return *this;
}

CString& CString::TrimLeft(char ch)
{
    // The character becomes a one-character set for the set-based overload. A NUL ch therefore
    // makes an empty set and trims nothing.
    char set[2] = {ch, 0};
    return TrimLeft(set);
}

CString& CString::TrimRight(char ch)
{
    char set[2] = {ch, 0};
    return TrimRight(set);
}

CString& CString::TrimLeft(LPCSTR pszTargets)
{
    if (!pszTargets || !*pszTargets)
        return *this;
    size_t i = m_s.find_first_not_of(pszTargets);
    m_s.erase(0, i == std::string::npos ? m_s.size() : i);
    return *this;
}

CString& CString::TrimRight(LPCSTR pszTargets)
{
    if (!pszTargets || !*pszTargets)
        return *this;
    size_t i = m_s.find_last_not_of(pszTargets);
    m_s.resize(i == std::string::npos ? 0 : i + 1);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(LPCSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    return CString(m_s.substr(0, size_t(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    // A negative start counts from 0. Mid(2, 10) of "abcd" is "cd", because substr clips the
    // count.
    if (count <= 0 || first >= GetLength())
        return CString();
    return CString(m_s.substr(size_t(first), size_t(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    if (count >= GetLength())
        return *this;
    return CString(m_s.substr(m_s.size() - size_t(count)));
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const
{
    // A NULL set acts as empty. SpanIncluding then gives an empty string, and SpanExcluding gives
    // the whole string.
    size_t n = m_s.find_first_not_of(pszCharSet ? pszCharSet : "");
    return Left(n == std::string::npos ? GetLength() : int(n));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const
{
    size_t n = m_s.find_first_of(pszCharSet ? pszCharSet : "");
    return Left(n == std::string::npos ? GetLength() : int(n));
}

int CString::Find(char ch, int start) const
{
    // start may equal the length. There a character search finds nothing, while an empty psz
    // returns the length.
    if (start < 0 || start > GetLength())
        return -1;
    size_t i = m_s.find(ch, size_t(start));
    return i == std::string::npos ? -1 : int(i);
}

int CString::Find(LPCSTR psz, int start) const
{
    if (!psz || start < 0 || start > GetLength())
        return -1;
    size_t i = m_s.find(psz, size_t(start));
    return i == std::string::npos ? -1 : int(i);
}

int CString::ReverseFind(char ch) const
{
    size_t i = m_s.rfind(ch);
    return i == std::string::npos ? -1 : int(i);
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    size_t i = m_s.find_first_of(pszCharSet ? pszCharSet : "");
    return i == std::string::npos ? -1 : int(i);
}

LPSTR CString::GetBuffer(int nMinLength)
{
    // The buffer only grows, padded with NULs. The pointer stays valid only until the string next
    // changes.
    if (nMinLength > GetLength())
        m_s.resize(size_t(nMinLength), '\0');
    return m_s.data();
}

LPSTR CString::GetBufferSetLength(int nLength)
{
    m_s.resize(nLength > 0 ? size_t(nLength) : 0u, '\0');
    return m_s.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // -1 cuts at the first NUL written into the buffer. A length larger than the current size is
    // ignored.
    if (nNewLength < 0)
        m_s.resize(strlen(m_s.c_str()));
    else if (size_t(nNewLength) <= m_s.size())
        m_s.resize(size_t(nNewLength));
}

BOOL CString::LoadString(UINT nID)
{
    // With no function installed or a NULL answer, the result is FALSE and the string is left as
    // it was.
    LPCSTR s = g_stringResource ? g_stringResource(nID) : nullptr;
    if (!s)
        return FALSE;
    m_s = s;
    return TRUE;
}

CString operator+(const CString& a, const CString& b) { return CString(a.Str() + b.Str()); }
CString operator+(const CString& a, LPCSTR b) { return CString(a.Str() + (b ? b : "")); }
CString operator+(LPCSTR a, const CString& b) { return CString(std::string(a ? a : "") + b.Str()); }
CString operator+(const CString& a, char b) { return CString(a.Str() + b); }
CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.Str()); }
