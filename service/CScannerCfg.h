// One named configuration parameter of the scanner, read and written with the vendor FF commands.
#pragma once

#include "CArrayT.h"
#include "CString.h"

class CScannerCfg
{
public:
    enum
    {
        KIND_VALUE = 0, // one big-endian integer
        KIND_ARRAY = 1  // single bytes
    };

    CScannerCfg();
    CScannerCfg(LPCSTR pszName, BYTE readSub, DWORD readParam, BYTE writeSub, DWORD writeParam, int kind,
                int length);
    virtual ~CScannerCfg() = default;

    // Both throw CCmdError*.
    void Get();
    void Set();

    CString m_strName;
    BYTE m_ReadSub;
    BYTE m_WriteSub;
    DWORD m_ReadParam;
    DWORD m_WriteParam;
    int m_nKind;
    CByteArray m_Value;
};
