// The configuration parameters of the editor; the list owns them.
#pragma once

#include "CListT.h"
#include "CScannerCfg.h"

class CScannerCfgList : public CPtrList
{
public:
    CScannerCfgList() : CPtrList(10) {}
    CScannerCfgList(const CScannerCfgList&) = delete;
    CScannerCfgList& operator=(const CScannerCfgList&) = delete;
    virtual ~CScannerCfgList();

    // The parameter of that name, or NULL.
    CScannerCfg* FindByName(LPCSTR pszName) const;
};
