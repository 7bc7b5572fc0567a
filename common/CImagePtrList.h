// A doubly linked list of images that owns the images it holds.
#pragma once

#include <memory>

#include "CImage.h"

class CImagePtrList
{
public:
    CImagePtrList() = default;
    CImagePtrList(const CImagePtrList&) = delete;
    CImagePtrList& operator=(const CImagePtrList&) = delete;
    virtual ~CImagePtrList();
    virtual int GetCount() const { return m_nCount; }
    virtual BOOL IsEmpty() const { return m_nCount == 0; }

protected:
    // Takes the image over; FALSE, leaving it with the caller, when no node can be had.
    BOOL AddTail(std::unique_ptr<CImage>& pImage);
    // The first image, unlinked; NULL when the list is empty or its node held none.
    std::unique_ptr<CImage> RemoveHead();
    void RemoveAll();

private:
    struct Node
    {
        Node* pNext;
        Node* pPrev;
        std::unique_ptr<CImage> pImage;
    };
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    int m_nCount = 0;
};
