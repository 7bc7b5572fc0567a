/*
 * Holds one parameter's bytes. The constructor sizes m_Value to the given length, and Get and Set
 * pass exactly that buffer and size to the scanner's vendor read or write, each with its own
 * sub-code and parameter.
 */
#include "CScannerCfg.h"

#include "CScannerZelto.h"
#include "ProgramUtil.h"

CScannerCfg::CScannerCfg() : m_ReadSub(0), m_WriteSub(0), m_ReadParam(0), m_WriteParam(0), m_nKind(KIND_VALUE) {}

CScannerCfg::CScannerCfg(LPCSTR pszName, BYTE readSub, DWORD readParam, BYTE writeSub, DWORD writeParam, int kind,
                         int length)
    : m_strName(pszName), m_ReadSub(readSub), m_WriteSub(writeSub), m_ReadParam(readParam),
      m_WriteParam(writeParam), m_nKind(kind)
{
    m_Value.SetSize(length);
}

void CScannerCfg::Get()
{
    GetScanner()->ReadVendorData(m_ReadSub, int(m_ReadParam), m_Value.GetData(), int(m_Value.GetSize()));
}

void CScannerCfg::Set()
{
    GetScanner()->WriteVendorData(m_WriteSub, int(m_WriteParam), m_Value.GetData(), int(m_Value.GetSize()));
}
