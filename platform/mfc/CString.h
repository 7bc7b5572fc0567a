// CString: MFC's string over std::string (UTF-8 is the "ANSI" code page here).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "WinTypes.h"

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCSTR psz) : m_s(psz ? psz : "") {}
    // At most nLength characters, stopping at the first NUL.
    CString(LPCSTR pch, int nLength);
    CString(char ch, int nRepeat = 1) : m_s(nRepeat > 0 ? size_t(nRepeat) : 0u, ch) {}
    CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}
    CString(const unsigned char* pch, int nLength) : CString(reinterpret_cast<LPCSTR>(pch), nLength) {}
    CString(const std::string& s) : m_s(s) {}
    // Explicit: an implicit one would make string_view == "literal" ambiguous wherever this is seen.
    explicit CString(std::string_view s) : m_s(s) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR psz)
    {
        m_s = psz ? psz : "";
        return *this;
    }
    CString& operator=(char ch)
    {
        m_s.assign(1, ch);
        return *this;
    }

    CString& operator+=(const CString& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CString& operator+=(LPCSTR psz)
    {
        if (psz)
            m_s += psz;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_s += ch;
        return *this;
    }

    operator LPCSTR() const { return m_s.c_str(); }
    LPCSTR GetString() const { return m_s.c_str(); }
    const std::string& Str() const { return m_s; }

    int GetLength() const { return int(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int i) const { return m_s.at(size_t(i)); }
    void SetAt(int i, char ch) { m_s.at(size_t(i)) = ch; }
    char operator[](int i) const { return GetAt(i); }

    // printf-style; CString arguments must be passed as (LPCSTR).
    // printf formats, checked by the compiler: a CString argument needs its (LPCSTR) cast.
    void Format(LPCSTR fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(LPCSTR fmt, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormat(LPCSTR fmt, ...) __attribute__((format(printf, 2, 3)));

    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, LPCSTR psz);
    int Delete(int index, int count = 1);

    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(LPCSTR pszTargets);

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;

    int Find(char ch, int start = 0) const;
    int Find(LPCSTR psz, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // The buffer holds at least nMinLength characters plus the terminator.
    LPSTR GetBuffer(int nMinLength = 0);
    LPSTR GetBufferSetLength(int nLength);
    // -1: the length up to the first NUL.
    void ReleaseBuffer(int nNewLength = -1);

    // A string of the program's string table; FALSE when the id has none.
    BOOL LoadString(UINT nID);

private:
    std::string m_s;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.Str() == b.Str(); }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
inline bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Str() < b.Str(); }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }

// The string table behind CString::LoadString; the resources set it at start-up.
typedef LPCSTR (*SXH_STRING_RESOURCE_PROC)(UINT nID);
void SxhSetStringResourceProc(SXH_STRING_RESOURCE_PROC proc);
