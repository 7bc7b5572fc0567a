// A parameter block of the wireless module and the items that lay it out. The block is read
// whole by the scanner object; the items show it row by row.
#pragma once

#include "CListT.h"
#include "CMsgBuffer.h"
#include "CString.h"

class CParamBase;

class CNetworkParameters
{
public:
    explicit CNetworkParameters(int blockSize);
    virtual ~CNetworkParameters();
    CNetworkParameters(const CNetworkParameters&) = delete;
    CNetworkParameters& operator=(const CNetworkParameters&) = delete;

    // Fills the item list; once, on a fresh object.
    virtual void Build() = 0;

    // The block that the transfers read into.
    CMsgBuffer& GetBlock() { return m_Block; }
    int GetItemCount() const { return int(m_Items.GetCount()); }
    // The item at index, pointed at the block; NULL outside the list.
    CParamBase* GetItem(int index);
    // The value text of the first item of that name (case-sensitive), else "Unknown key name".
    CString GetValueByName(LPCSTR name);

    // The items that hold a wireless key or passphrase, which are never shown or written out.
    static BOOL IsSecretName(LPCSTR name);
    static const char kMaskedValue[];

protected:
    void AddItem(CParamBase* item);

    CMsgBuffer m_Block;
    CPtrList m_Items{10};
};
