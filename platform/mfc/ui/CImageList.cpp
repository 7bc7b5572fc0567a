/*
 * Owns one image list handle: Create replaces any list held before, and DeleteImageList and the
 * destructor destroy it. Add and Draw unwrap bitmaps and device contexts for the ImageList
 * functions.
 */
#include "CImageList.h"

#include "CBitmap.h"
#include "CDC.h"

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != NULL;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    ImageList_Destroy(m_hImageList);
    m_hImageList = NULL;
    return TRUE;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Add(m_hImageList, pbmImage ? HBITMAP(pbmImage->m_hObject) : NULL,
                         pbmMask ? HBITMAP(pbmMask->m_hObject) : NULL);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    // Pixels of crMask's colour become transparent in the added pictures.
    return ImageList_AddMasked(m_hImageList, pbmImage ? HBITMAP(pbmImage->m_hObject) : NULL, crMask);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    // A null pDC gives FALSE without drawing.
    return pDC ? ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle) : FALSE;
}
