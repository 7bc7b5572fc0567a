/*
 * Fills the command block from its template at construction through SetData.
 */
#include "CCDB.h"

CCDB::CCDB(const BYTE* tmpl, int length)
{
    SetData(tmpl, length);
}

CCDB::~CCDB() = default;
