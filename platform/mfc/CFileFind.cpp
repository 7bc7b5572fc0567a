/*
 * Finds matching names by reading the whole folder once in FindFile, keeping a name-sorted
 * snapshot of each match with its folder flag and size. FindNextFile then only steps an index, and
 * the accessors read the entry just behind it, so they answer empty values until the first
 * FindNextFile.
 */
#include "CFileFind.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace
{
// Windows wildcards know only * and ?; a '[' is an ordinary character there.
std::string ToFnmatch(const CString& pattern)
{
    if (pattern == "*.*")
        return "*";
    std::string out;
    for (char c : pattern.Str())
    {
        // A "[" becomes the bracket set "[[]", which matches only a literal "["; FNM_NOESCAPE
        // keeps a backslash literal too.
        if (c == '[')
            out += "[[]";
        else
            out += c;
    }
    return out;
}
} // namespace

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD dwUnused)
{
    (void)dwUnused;
    Close();
    CString pattern(pstrName ? pstrName : "*.*");
    int slash = pattern.ReverseFind('/');
    CString folder = slash < 0 ? CString(".") : slash == 0 ? CString("/") : pattern.Left(slash);
    std::string glob = ToFnmatch(pattern.Mid(slash + 1));

    char real[PATH_MAX];
    if (!realpath(folder, real))
        return FALSE;
    DIR* dir = opendir(real);
    if (!dir)
        return FALSE;
    m_root = real;
    CString prefix = m_root.Right(1) == "/" ? m_root : m_root + "/";
    while (dirent* d = readdir(dir))
    {
        std::string_view name(d->d_name);
        if (name == "." || name == ".." || fnmatch(glob.c_str(), d->d_name, FNM_CASEFOLD | FNM_NOESCAPE) != 0)
            continue;
        struct stat st;
        // A name that cannot be stat'ed, such as a dangling link, is kept as a file of length 0.
        bool ok = stat(prefix + d->d_name, &st) == 0;
        m_entries.push_back({CString(d->d_name), ok && S_ISDIR(st.st_mode), ok ? ULONGLONG(st.st_size) : 0});
    }
    closedir(dir);
    // Byte order, so upper case sorts before lower case: "B" comes before "a".
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.name.Str() < b.name.Str(); });
    if (m_entries.empty())
    {
        m_root.Empty();
        return FALSE;
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_next >= m_entries.size())
        return FALSE;
    // With two matches, the first call answers TRUE on the first; the second answers FALSE yet
    // makes the second current, and later calls answer FALSE without moving.
    ++m_next;
    return m_next < m_entries.size();
}

void CFileFind::Close()
{
    m_root.Empty();
    m_entries.clear();
    m_next = 0;
}

const CFileFind::Entry* CFileFind::Current() const { return m_next == 0 ? nullptr : &m_entries[m_next - 1]; }

CString CFileFind::GetFileName() const
{
    const Entry* e = Current();
    return e ? e->name : CString();
}

CString CFileFind::GetFilePath() const
{
    const Entry* e = Current();
    if (!e)
        return CString();
    return m_root.Right(1) == "/" ? m_root + e->name : m_root + "/" + e->name;
}

BOOL CFileFind::IsDirectory() const
{
    const Entry* e = Current();
    return e && e->directory;
}

ULONGLONG CFileFind::GetLength() const
{
    const Entry* e = Current();
    return e ? e->length : 0;
}
