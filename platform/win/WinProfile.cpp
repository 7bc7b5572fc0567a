/*
 * Answers the two profile calls by reading the INI file afresh on each call, line by line through
 * LineReader, with ParseLine classifying each line. FindValue walks to the first section whose
 * name matches without regard to case and returns the first matching key. ListNames collects
 * section or key names, dropping later names that differ only in case. CopyValue or CopyList then
 * copy the result into the caller's buffer and terminate it within nSize, and ParseProfileInt
 * converts integers. No state is kept between calls, and a file that cannot be opened reads as
 * empty because LineReader then yields no lines.
 */
#include "WinProfile.h"

#include "WinFile.h"
#include "WinModule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Longer lines are unreadable (skipped), so a binary file cannot make one giant line.
const size_t kMaxLine = 64 * 1024;
// A file larger than this is not rewritten.
const long long kMaxWritableFile = 64ll * 1024 * 1024;

// FindValue and ListNames treat Unreadable lines like Blank and Comment lines. Only Section and
// Pair lines change their walk.
enum class LineKind
{
    Blank,
    Comment,
    Section,
    Pair,
    Unreadable
};

// Only space and tab count as blanks. LineReader has already removed a trailing '\r'.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string TrimRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// Case folding covers ASCII A-Z only, so other bytes must match exactly. The sizes are compared
// first, so b is read only up to its terminator.
bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// content: the line without its line end.
LineKind ParseLine(const std::string& content, std::string& name, std::string& value)
{
    // The raw line is checked before trimming, so a line longer than kMaxLine counts as unreadable
    // even when most of it is blanks. LineReader keeps at most kMaxLine + 1 bytes, so any overlong
    // line arrives here with exactly that size.
    if (content.size() > kMaxLine || content.find('\0') != std::string::npos)
        return LineKind::Unreadable;
    const std::string text = Trim(content);
    if (text.empty())
        return LineKind::Blank;
    if (text[0] == ';')
        return LineKind::Comment;
    // Text after the first ']' is ignored, and a missing ']' takes the rest of the line. For
    // example, "[ Main ] x" gives "Main", "[Main" gives "Main", and "[]" gives an empty name.
    if (text[0] == '[')
    {
        const size_t close = text.find(']');
        name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return LineKind::Section;
    }
    // The line is split at the first '=', so the value may contain more of them: "a = b=c" gives
    // name "a" and value "b=c".
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        return LineKind::Unreadable;
    name = Trim(text.substr(0, equals));
    if (name.empty())
        return LineKind::Unreadable;
    value = Trim(text.substr(equals + 1));
    // Quotes are removed only when the same character opens and closes the value: 'x' gives x,
    // while "x' stays as it is. A single quote character alone is kept, and blanks inside the
    // quotes survive, so " a " gives a with its blanks.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return LineKind::Pair;
}

// Reads lines of any length without keeping more than kMaxLine + 1 bytes of one.
class LineReader
{
public:
    // If fopen fails, m_file stays null and Next returns false at once, so a missing file reads
    // like an empty one.
    explicit LineReader(const char* path) : m_file(std::fopen(path, "rb")) {}
    ~LineReader()
    {
        if (m_file)
            std::fclose(m_file);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool IsOpen() const { return m_file != nullptr; }

    bool Next(std::string& line)
    {
        line.clear();
        if (!m_file)
            return false;
        int c;
        bool any = false;
        // Bytes beyond kMaxLine + 1 are read and dropped up to the newline. This keeps the reader
        // in step with the next line, and the kept part is still long enough for ParseLine to mark
        // the line unreadable.
        while ((c = std::getc(m_file)) != EOF)
        {
            any = true;
            if (c == '\n')
                break;
            if (line.size() <= kMaxLine)
                line += char(c);
        }
        // The any flag tells an empty last line apart from the end of the file. For example, "a\n"
        // yields "a" and then false, while "a\n\n" yields "a", then "", then false.
        if (!any)
            return false;
        // Only one '\r' directly before the newline is removed, so CRLF files read the same as LF
        // files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A UTF-8 byte order mark is removed from the first line only.
        if (m_first)
        {
            m_first = false;
            if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
                line.erase(0, 3);
        }
        return true;
    }

private:
    FILE* m_file;
    bool m_first = true;
};

// A given file name is used exactly as passed. A null name means win.ini in the folder
// GetWindowsDirectoryA reports. If that call fails or its result does not fit in MAX_PATH, the
// path is just the separator followed by win.ini.
std::string ProfilePath(LPCSTR file)
{
    if (file)
        return file;
    char folder[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(folder, sizeof(folder));
    return (n > 0 && n < sizeof(folder) ? std::string(folder) : std::string()) + SXH_PATH_SEP_STR "win.ini";
}

// The value of the key in the first section of that name.
bool FindValue(const std::string& path, LPCSTR section, LPCSTR key, std::string& value)
{
    LineReader reader(path.c_str());
    std::string line, name, text;
    // Blanks around the wanted key do not count, as around the key in the file.
    const std::string wanted = Trim(key);
    bool inSection = false;
    bool seenSection = false;
    while (reader.Next(line))
    {
        switch (ParseLine(line, name, text))
        {
        case LineKind::Section:
            // Reaching the next header after the wanted section ends the search. Later sections
            // with the same name are never entered, because seenSection stays set.
            if (inSection)
                return false;
            inSection = !seenSection && EqualNoCase(name, section);
            seenSection = seenSection || inSection;
            break;
        case LineKind::Pair:
            // The first pair with the wanted name wins, and later duplicates in the section are
            // ignored.
            if (inSection && EqualNoCase(name, wanted.c_str()))
            {
                value = text;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

// The spelling seen first is kept: "Main" followed by "MAIN" lists only "Main".
void AddUnique(std::vector<std::string>& names, const std::string& name)
{
    for (const auto& existing : names)
        if (EqualNoCase(existing, name.c_str()))
            return;
    names.push_back(name);
}

// Section NULL: the sections; else the keys of the first section of that name.
std::vector<std::string> ListNames(const std::string& path, LPCSTR section)
{
    std::vector<std::string> names;
    LineReader reader(path.c_str());
    std::string line, name, text;
    bool inSection = false;
    bool seenSection = false;
    while (reader.Next(line))
    {
        const LineKind kind = ParseLine(line, name, text);
        if (kind == LineKind::Section)
        {
            // With no section given, every header is listed, including an empty name from "[]".
            // With a section given, listing stops at the header that follows it.
            if (!section)
                AddUnique(names, name);
            else if (inSection)
                break;
            else if (!seenSection && EqualNoCase(name, section))
                inSection = seenSection = true;
        }
        else if (kind == LineKind::Pair && inSection)
            AddUnique(names, name);
    }
    return names;
}

// The caller guarantees size is at least 1. For example, value "hello" with size 4 copies "hel"
// plus a NUL and returns 3.
DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size)
{
    const size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return DWORD(n);
}

// Each name terminated, then a final terminator; a cut list returns size - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    // Below two bytes there is no room for the double terminator, so only a single NUL is written
    // and 0 is returned.
    if (size < 2)
    {
        buffer[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const auto& name : names)
    {
        // A name fits only if, with its NUL, it leaves the last byte free for the list terminator.
        // For example, with size 10 and names "ab" and "cde", pos becomes 3 and then 7, the final
        // NUL goes at 7, and 7 is returned.
        if (pos + name.size() + 1 <= size - 1)
        {
            std::memcpy(buffer + pos, name.c_str(), name.size() + 1);
            pos += name.size() + 1;
            continue;
        }
        // A name that filled the buffer to its last byte leaves no room at all.
        const size_t room = pos < size - 2 ? size - 2 - pos : 0;
        std::memcpy(buffer + pos, name.data(), room);
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }
    buffer[pos] = '\0';
    // An empty list still gets two NULs, which is possible here because size is at least 2.
    if (pos == 0)
        buffer[1] = '\0';
    return DWORD(pos);
}

// Digits are read up to the first non-digit, so "12abc" gives 12 and "abc" or a bare "0x" gives 0.
// Arithmetic wraps modulo 2^32, and a minus sign negates the wrapped value, so "-1" gives
// 0xFFFFFFFF.
UINT ParseProfileInt(const std::string& text)
{
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    uint32_t value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        for (p += 2;; ++p)
        {
            const char c = *p;
            const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                            : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (digit < 0)
                break;
            value = value * 16u + uint32_t(digit);
        }
    }
    else
    {
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value * 10u + uint32_t(*p - '0');
    }
    return negative ? UINT(0u - value) : UINT(value);
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName)
{
    // With no buffer or no room, nothing can be written, so 0 is returned without opening the
    // file.
    if (!lpReturnedString || nSize == 0)
        return 0;
    const std::string path = ProfilePath(lpFileName);
    // A null section lists the sections even when a key is given, because ListNames looks only at
    // the section argument.
    if (!lpAppName || !lpKeyName)
        return CopyList(ListNames(path, lpAppName), lpReturnedString, nSize);
    std::string value;
    if (FindValue(path, lpAppName, lpKeyName, value))
        return CopyValue(value, lpReturnedString, nSize);
    // A null default becomes an empty string. A key that is present with an empty value returns
    // that empty value, not the default.
    return CopyValue(TrimRight(lpDefault ? lpDefault : ""), lpReturnedString, nSize);
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    // Unlike the string call, a null name does not list anything; it simply gives the default.
    if (!lpAppName || !lpKeyName)
        return UINT(nDefault);
    std::string value;
    // A present but empty value ("key=") gives the default, while a non-numeric value gives 0.
    if (!FindValue(ProfilePath(lpFileName), lpAppName, lpKeyName, value) || value.empty())
        return UINT(nDefault);
    return ParseProfileInt(value);
}
