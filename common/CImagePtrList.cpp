/*
 * Keeps head, tail and count of heap nodes, each holding one image by unique_ptr; images enter at
 * the tail and leave at the head.
 */
#include "CImagePtrList.h"

#include <new>

CImagePtrList::~CImagePtrList()
{
    RemoveAll();
}

BOOL CImagePtrList::AddTail(std::unique_ptr<CImage>& pImage)
{
    Node* node = new (std::nothrow) Node{nullptr, m_pTail, nullptr};
    if (!node)
        return FALSE;
    node->pImage = std::move(pImage);
    if (m_pTail)
        m_pTail->pNext = node;
    else
        m_pHead = node;
    m_pTail = node;
    ++m_nCount;
    return TRUE;
}

std::unique_ptr<CImage> CImagePtrList::RemoveHead()
{
    Node* node = m_pHead;
    if (!node)
        return nullptr;
    m_pHead = node->pNext;
    // Clearing prev leaves the new head unlinked; an emptied list drops its tail too.
    if (m_pHead)
        m_pHead->pPrev = nullptr;
    else
        m_pTail = nullptr;
    --m_nCount;
    std::unique_ptr<CImage> image = std::move(node->pImage);
    delete node;
    return image;
}

void CImagePtrList::RemoveAll()
{
    while (m_pHead)
        RemoveHead();
}
