// CDialogTemplate: an own copy of a dialog template of res/, whose font can be changed before a
// dialog is built from it. m_hTemplate is the copy, for CDialog::InitModalIndirect.
#pragma once

#include <string>
#include <vector>

#include "CObject.h"
#include "CString.h"
#include "WinDialogTemplate.h"

class CDialogTemplate : public CObject
{
public:
    CDialogTemplate();
    explicit CDialogTemplate(LPCDLGTEMPLATE pTemplate);
    CDialogTemplate(const CDialogTemplate& other);
    CDialogTemplate& operator=(const CDialogTemplate& other);

    // The template with this id (MAKEINTRESOURCE); FALSE when res/ has none.
    BOOL Load(LPCSTR lpDialogTemplateID);
    BOOL SetTemplate(LPCDLGTEMPLATE pTemplate);
    BOOL SetFont(LPCSTR lpFaceName, WORD nFontSize);
    BOOL GetFont(CString& strFaceName, WORD& nFontSize) const;
    BOOL IsEmpty() const { return m_hTemplate == NULL; }
    operator LPCDLGTEMPLATE() const { return m_hTemplate; }

    LPCDLGTEMPLATE m_hTemplate;

private:
    void Rebuild();

    SXH_DLGTEMPLATE m_tpl;
    std::string m_caption, m_face;
    std::vector<std::string> m_classes, m_texts;
    std::vector<SXH_DLGITEM> m_items;
    std::vector<WORD> m_shared;
};
