// Where long scanner operations of a check report their progress: the status line of the check
// page that runs them (nowhere when no page is bound).
#pragma once

#include "CString.h"

class CCheckTemplatePropertyPage;

class CCheckProcStatusManager
{
public:
    explicit CCheckProcStatusManager(CCheckTemplatePropertyPage* pPage = NULL) : m_pPage(pPage) {}
    virtual ~CCheckProcStatusManager() = default;

    virtual void PostStatus(LPCSTR pszText);
    // Each English text of the null-terminated array, translated, joined with "\r\n" so far.
    virtual void PostStatusLines(const LPCSTR* ppszTexts);

protected:
    CCheckTemplatePropertyPage* m_pPage;
};
