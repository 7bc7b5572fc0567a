// The translation table: the lines of one table file and its language table.
#pragma once

#include "CArrayT.h"
#include "CListT.h"
#include "CString.h"

class CLocRaw;

class CLocText
{
public:
    CLocText();
    virtual ~CLocText();
    CLocText(const CLocText&) = delete;
    CLocText& operator=(const CLocText&) = delete;

    // 1 when the file was read and parsed, 0 when it could not be opened, is empty or too big.
    BOOL Load(LPCSTR pszPath);
    // Replaces the table with the lines of raw (used by Load).
    void Parse(CLocRaw& raw);

    // The translation of pszEnglish into nLangId, or pszEnglish when there is none.
    CString Translate(LPCSTR pszEnglish, UINT nLangId) const;
    // The name of the table entry for nLangId, with the fallbacks to the same primary language.
    CString GetLanguageName(UINT nLangId) const;
    // Walks from pos; bPrefix: the line begins with pszKey, else equals it. bStopAtEmpty ends the
    // walk at the first empty line. pos is left after the match.
    BOOL FindLine(POSITION& pos, LPCSTR pszKey, BOOL bPrefix, BOOL bStopAtEmpty, CString& strLine) const;

    BOOL HasLines() const { return !m_lines.IsEmpty(); }
    INT_PTR GetLanguageCount() const { return m_ids.GetSize(); }

    // Bigger files are not loaded: a real table is far smaller, and every lookup walks the lines.
    static constexpr ULONGLONG kMaxFileSize = 16u * 1024u * 1024u;

private:
    void ParseLanguageTable();

    CUIntArray m_ids;
    CStringList m_names{10};
    CStringList m_lines{10};
};
