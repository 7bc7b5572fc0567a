/*
 * Keeps a self-contained copy of a dialog template, with its header, caption, font face, items
 * with their texts and the zero-ended list of shared place ids all held in members. SetTemplate
 * copies from a source, and Rebuild points the pointer fields of m_tpl and of each item at those
 * members, then sets m_hTemplate to &m_tpl. Each change to the members is followed by Rebuild,
 * because a string or vector that grows may move.
 */
#include "CDialogTemplate.h"

#include "WinUser.h"

CDialogTemplate::CDialogTemplate() : m_hTemplate(NULL), m_tpl{} {}

CDialogTemplate::CDialogTemplate(LPCDLGTEMPLATE pTemplate) : CDialogTemplate()
{
    SetTemplate(pTemplate);
}

CDialogTemplate::CDialogTemplate(const CDialogTemplate& other) : CDialogTemplate()
{
    // The copy is taken from other's members; a bitwise copy would leave pointers into other.
    if (other.m_hTemplate)
        SetTemplate(other.m_hTemplate);
}

CDialogTemplate& CDialogTemplate::operator=(const CDialogTemplate& other)
{
    if (this != &other)
    {
        // An empty source makes this template empty but leaves its stored data as it was.
        if (other.m_hTemplate)
            SetTemplate(other.m_hTemplate);
        else
            m_hTemplate = NULL;
    }
    return *this;
}

BOOL CDialogTemplate::Load(LPCSTR id)
{
    // A string id counts only in the form "#number", so "#105" gives 105 and any other string
    // gives 0.
    WORD n = IS_INTRESOURCE(id) ? WORD(uintptr_t(id)) : WORD(atoi(id && id[0] == '#' ? id + 1 : "0"));
    LPCDLGTEMPLATE t = SxhFindDialogTemplate(n);
    if (!t)
        return FALSE;
    return SetTemplate(t);
}

BOOL CDialogTemplate::SetTemplate(LPCDLGTEMPLATE t)
{
    if (!t)
        return FALSE;
    // Copy everything first: t may be this object's own copy.
    SXH_DLGTEMPLATE tpl = *t;
    std::string caption = t->caption ? t->caption : "";
    std::string face = t->fontFace ? t->fontFace : "";
    // Items are read only when the item array is not null.
    std::vector<SXH_DLGITEM> items(t->items, t->items + (t->items ? t->itemCount : 0));
    std::vector<std::string> classes, texts;
    for (const SXH_DLGITEM& it : items)
    {
        classes.push_back(it.className ? it.className : "");
        texts.push_back(it.text ? it.text : "");
    }
    std::vector<WORD> shared;
    // The list is read up to, but not including, its first 0.
    for (const WORD* p = t->sharedPlaceIds; p && *p; ++p)
        shared.push_back(*p);
    m_tpl = tpl;
    m_caption = std::move(caption);
    m_face = std::move(face);
    m_items = std::move(items);
    m_classes = std::move(classes);
    m_texts = std::move(texts);
    m_shared = std::move(shared);
    Rebuild();
    return TRUE;
}

void CDialogTemplate::Rebuild()
{
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        m_items[i].className = m_classes[i].c_str();
        m_items[i].text = m_texts[i].c_str();
    }
    m_tpl.caption = m_caption.c_str();
    m_tpl.fontFace = m_face.c_str();
    m_tpl.items = m_items.empty() ? nullptr : m_items.data();
    m_tpl.itemCount = int(m_items.size());
    // Keeps the list zero-ended, since readers stop at the first 0.
    if (!m_shared.empty() && m_shared.back() != 0)
        m_shared.push_back(0);
    m_tpl.sharedPlaceIds = m_shared.empty() ? nullptr : m_shared.data();
    m_hTemplate = &m_tpl;
}

BOOL CDialogTemplate::SetFont(LPCSTR lpFaceName, WORD nFontSize)
{
    if (!m_hTemplate)
        return FALSE;
    m_face = lpFaceName ? lpFaceName : "";
    m_tpl.fontSize = nFontSize;
    // DS_SETFONT marks the header as carrying a font.
    m_tpl.style |= DS_SETFONT;
    Rebuild();
    return TRUE;
}

BOOL CDialogTemplate::GetFont(CString& strFaceName, WORD& nFontSize) const
{
    if (!m_hTemplate)
        return FALSE;
    strFaceName = m_face.c_str();
    nFontSize = m_tpl.fontSize;
    return TRUE;
}
