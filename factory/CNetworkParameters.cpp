/*
 * Owns the items of one block and hands each out pointed at that block, so it reads its field from
 * the bytes last read in; the destructor deletes every added item, so each must come from new.
 */
#include "CNetworkParameters.h"

#include <cstring>

#include "CParamBase.h"

const char CNetworkParameters::kMaskedValue[] = "********";

CNetworkParameters::CNetworkParameters(int blockSize) : m_Block(blockSize) {}

CNetworkParameters::~CNetworkParameters()
{
    while (!m_Items.IsEmpty())
        delete static_cast<CParamBase*>(m_Items.RemoveHead());
}

void CNetworkParameters::AddItem(CParamBase* item) { m_Items.AddTail(item); }

CParamBase* CNetworkParameters::GetItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return NULL;
    CParamBase* item = static_cast<CParamBase*>(m_Items.GetAt(m_Items.FindIndex(index)));
    // Items keep no block of their own, so every lookup points the item at this object's block
    // before returning it; FindIndex walks from the head, so the cost grows with the index.
    item->SetBlock(m_Block.GetData(), int(m_Block.GetSize()));
    return item;
}

CString CNetworkParameters::GetValueByName(LPCSTR name)
{
    for (POSITION pos = m_Items.GetHeadPosition(); pos;)
    {
        CParamBase* item = static_cast<CParamBase*>(m_Items.GetNext(pos));
        item->SetBlock(m_Block.GetData(), int(m_Block.GetSize()));
        // A NULL name matches nothing, so the loop runs to the end and the fallback text comes
        // back.
        if (name && item->GetName() == name)
            return item->GetValueText();
    }
    return CString("Unknown key name");
}

BOOL CNetworkParameters::IsSecretName(LPCSTR name)
{
    if (!name)
        return FALSE;
    // "WL_WEP_KEY0_AP0" is a key, "WL_WEP_KEY_ID_ST0" only says which one is used.
    const BOOL wepKey = std::strncmp(name, "WL_WEP_KEY", 10) == 0 && name[10] >= '0' && name[10] <= '9';
    // The ST0 passphrase is matched by its whole name, while WPA keys match by prefix, so both
    // WL_WPA_PSK_AP0 and WL_WPA_PSK_ST4 count.
    return std::strncmp(name, "WL_WPA_PSK_", 11) == 0 || wepKey || std::strcmp(name, "SECURITY KEY~ST0") == 0;
}
