/*
 * Release frees the map only when it is owned. Reset with the pointer already held does nothing,
 * so the held map is never deleted while it is kept.
 */
#include "CFlashMapPtr.h"

void CFlashMapPtr::Release()
{
    if (m_owns)
        delete m_map;
    m_map = NULL;
    m_owns = FALSE;
}

void CFlashMapPtr::Reset(CFlashMap* map)
{
    if (map == m_map)
        return;
    Release();
    m_map = map;
    m_owns = map != NULL;
}
