/*
 * Load reads a whole table file into a CLocRaw, and Parse turns it into m_lines: every line except
 * comments, with escapes resolved. ParseLanguageTable then fills m_names and m_ids in step, one
 * entry per language, from the lines after "1033=English" up to the first empty line. Translate
 * finds the line "English=<text>" and then, before the next empty line, the line that starts with
 * the language's name and "=". An empty table makes every lookup return the English text.
 */
#include "CLocText.h"

#include <cstdlib>

#include "Afx.h"
#include "CLocRaw.h"
#include "DebugLog.h"

namespace
{
const char kTableStart[] = "1033=English";
const char kEnglishKey[] = "English=";

BOOL IsComment(const CString& line)
{
    return !line.IsEmpty() && (line[0] == '\'' || line[0] == ';');
}

void ResolveEscapes(CString& line)
{
    // The early return skips three replace passes for the many lines without a backslash.
    if (line.Find('\\') < 0)
        return;
    line.Replace("\\n", "\n");
    line.Replace("\\t", "\t");
    line.Replace("\\\"", "\"");
}
}  // namespace

CLocText::CLocText() = default;
CLocText::~CLocText() = default;

BOOL CLocText::Load(LPCSTR pszPath)
{
    CLocRaw raw;
    CFile file;
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyWrite))
        return 0;
    try
    {
        ULONGLONG nLength = file.GetLength();
        if (nLength == 0)
            return 0;
        if (nLength > kMaxFileSize)
        {
            LogPrintf("Translation file %s is too big (%llu bytes); not loaded.\n", pszPath,
                      (unsigned long long)nLength);
            return 0;
        }
        // The buffer is sized to the file and then cut to what Read delivered, so a short read
        // keeps only the bytes actually read.
        raw.SetSize(INT_PTR(nLength));
        UINT nRead = file.Read(raw.GetData(), UINT(nLength));
        if (nRead == 0)
            return 0;
        raw.SetSize(INT_PTR(nRead));
    }
    catch (CException* e)
    {
        // A folder or an unreadable file by that name is no table.
        e->Delete();
        return 0;
    }
    Parse(raw);
    return 1;
}

void CLocText::Parse(CLocRaw& raw)
{
    m_lines.RemoveAll();
    m_names.RemoveAll();
    m_ids.RemoveAll();

    raw.RemoveByteOrderMark();
    raw.ResetCursor();
    CString line;
    while (raw.ReadLine(line))
    {
        if (IsComment(line))
            continue;
        ResolveEscapes(line);
        m_lines.AddTail(line);
    }
    ParseLanguageTable();
}

void CLocText::ParseLanguageTable()
{
    POSITION pos = m_lines.GetHeadPosition();
    CString line;
    // Without the table, or with its first line last in the file, no language has a name and
    // every lookup gives the English text.
    if (!FindLine(pos, kTableStart, FALSE, FALSE, line) || pos == nullptr)
    {
        LogPrintf("Translation file without a language table; texts stay in English.\n");
        return;
    }
    // English is always entry 0 with id 1033, and its name is the text after "1033=".
    m_names.AddTail(kTableStart + 5);
    m_ids.Add(1033);
    while (pos)
    {
        const CString& entry = m_lines.GetNext(pos);
        if (entry.IsEmpty())
            break;
        int nEquals = entry.Find('=');
        if (nEquals < 0)
            continue;
        // A key that is not a number gives 0 and, like any id above 0xFFFF, is skipped.
        long nId = std::strtol(entry.Left(nEquals), nullptr, 10);
        if (nId <= 0 || nId > 0xFFFF)
            continue;
        m_names.AddTail(entry.Mid(nEquals + 1));
        m_ids.Add(UINT(nId));
    }
}

BOOL CLocText::FindLine(POSITION& pos, LPCSTR pszKey, BOOL bPrefix, BOOL bStopAtEmpty,
                        CString& strLine) const
{
    const std::string_view key(pszKey);
    while (pos)
    {
        const CString& line = m_lines.GetNext(pos);
        const std::string& s = line.Str();
        if (bPrefix ? s.starts_with(key) : s == key)
        {
            strLine = line;
            return TRUE;
        }
        if (bStopAtEmpty && s.empty())
            break;
    }
    strLine.Empty();
    return FALSE;
}

CString CLocText::GetLanguageName(UINT nLangId) const
{
    // The primary language sits in the low 10 bits, and 0x400 selects sublanguage 1. For 0x0C0A
    // the tries are 0x0C0A, then 0x040A, then any entry whose primary is 0x0A. m_ids[i] belongs to
    // the i-th name.
    const UINT nPrimary = nLangId & 0x3FF;
    const UINT candidates[2] = {nLangId, nPrimary | 0x400};
    for (UINT nWanted : candidates)
    {
        POSITION pos = m_names.GetHeadPosition();
        for (INT_PTR i = 0; pos; ++i)
        {
            const CString& name = m_names.GetNext(pos);
            if (m_ids[i] == nWanted)
                return name;
        }
    }
    POSITION pos = m_names.GetHeadPosition();
    for (INT_PTR i = 0; pos; ++i)
    {
        const CString& name = m_names.GetNext(pos);
        if ((m_ids[i] & 0x3FF) == nPrimary)
            return name;
    }
    return CString();
}

CString CLocText::Translate(LPCSTR pszEnglish, UINT nLangId) const
{
    CString english(pszEnglish);
    CString name = GetLanguageName(nLangId);
    if (name.IsEmpty())
        return english;

    CString line;
    POSITION pos = m_lines.GetHeadPosition();
    // The English key must equal the whole line after escapes were resolved. pos is then left
    // after that line, so the language search covers only that text's block.
    if (!FindLine(pos, CString(kEnglishKey) + english, FALSE, FALSE, line))
        return english;
    CString key = name + "=";
    if (!FindLine(pos, key, TRUE, TRUE, line))
        return english;
    CString translation = line.Mid(key.GetLength());
    // An empty translation such as "German=" falls back to the English text.
    return translation.IsEmpty() ? english : translation;
}
