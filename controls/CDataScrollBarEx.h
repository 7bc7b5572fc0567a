// A data scroll bar over a variable of type T.
#pragma once

#include "CDataScrollBar.h"

template <class T> class CDataScrollBarEx : public CDataScrollBar
{
public:
    ~CDataScrollBarEx() override = default;

    void SetData(int nPos) override
    {
        if (m_pData)
            *m_pData = T(nPos);
    }
    void AttachData(void* pData) override
    {
        if (!pData)
            return;
        m_pData = static_cast<T*>(pData);
        SetScrollPos(int(*m_pData), TRUE);
    }

    T* m_pData = nullptr;
};
