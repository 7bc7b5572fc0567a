/*
 * Owns its parameters. The destructor deletes each one, and FindByName returns the first whose
 * name equals the given text, or NULL.
 */
#include "CScannerCfgList.h"

CScannerCfgList::~CScannerCfgList()
{
    while (!IsEmpty())
        delete static_cast<CScannerCfg*>(RemoveHead());
}

CScannerCfg* CScannerCfgList::FindByName(LPCSTR pszName) const
{
    for (POSITION pos = GetHeadPosition(); pos;)
    {
        CScannerCfg* cfg = static_cast<CScannerCfg*>(GetNext(pos));
        if (cfg->m_strName == pszName)
            return cfg;
    }
    return NULL;
}
