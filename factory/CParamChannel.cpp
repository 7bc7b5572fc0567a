/*
 * Shows the stored byte plus one, so a stored 0 reads "1ch" and a stored 12 reads "13ch".
 */
#include "CParamChannel.h"

CParamChannel::~CParamChannel() = default;

CString CParamChannel::GetValueText() const
{
    const BYTE* p = Field();
    CString text;
    if (p)
        text.Format("%dch", p[0] + 1);
    return text;
}
