/*
 * Wraps the system colour brush for nIndex through Attach.
 */
#include "CBrush.h"

BOOL CBrush::CreateSysColorBrush(int nIndex)
{
    return Attach(HGDIOBJ(::GetSysColorBrush(nIndex)));
}
