// A data page that travels with a command block, built from its template the same way.
#pragma once

#include "CCDB.h"

class CPageData : public CCDB
{
public:
    CPageData() = default;
    CPageData(const BYTE* tmpl, int length) : CCDB(tmpl, length) {}
    ~CPageData() override;
};
