/*
 * Forwards progress texts to the bound page's status queue. A line list is posted once per line,
 * each time as the joined text so far.
 */
#include "CCheckProcStatusManager.h"

#include "CCheckTemplatePropertyPage.h"
#include "LocText.h"

void CCheckProcStatusManager::PostStatus(LPCSTR pszText)
{
    if (m_pPage)
        m_pPage->QueueStatusText(pszText);
}

void CCheckProcStatusManager::PostStatusLines(const LPCSTR* ppszTexts)
{
    CString text;
    for (; ppszTexts && *ppszTexts; ++ppszTexts)
    {
        text += LocGetString(*ppszTexts) + "\r\n";
        PostStatus(text);
    }
}
