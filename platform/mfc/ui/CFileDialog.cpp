/*
 * Wraps the common open and save dialogs around one OPENFILENAME. The constructor points m_ofn at
 * buffers and strings held by this object, so the object must outlive DoModal. After IDOK, the Get
 * methods split the chosen path held in m_szFileName.
 */
#include "CFileDialog.h"

#include <cstring>

#include "AfxUi.h"
#include "CWnd.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog), m_szFileName{}, m_szFileTitle{}
{
    m_ofn.lStructSize = sizeof(OPENFILENAME);
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : NULL;
    // Explorer style and resizing are always added to the caller's flags.
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrFile = m_szFileName;
    // The sizes are in chars, since the buffers are char arrays.
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    if (lpszDefExt)
    {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName)
        strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
    if (lpszFilter)
    {
        // The text keeps its length: each '|' becomes the NUL between the Win32 pairs.
        m_strFilter = lpszFilter;
        // For example, "Text|*.txt||" becomes "Text\0*.txt\0\0", and the final pair of NULs ends
        // the list.
        LPSTR p = m_strFilter.GetBuffer(m_strFilter.GetLength());
        for (LPSTR q = p; *q; ++q)
            if (*q == '|')
                *q = '\0';
        m_ofn.lpstrFilter = p;
        m_ofn.nFilterIndex = 1;
    }
}

INT_PTR CFileDialog::DoModal()
{
    // With no owner given, the owner is picked when the dialog opens.
    if (!m_ofn.hwndOwner)
        m_ofn.hwndOwner = AfxGetSafeOwner(nullptr);
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    CString p = GetPathName();
    int slash = p.ReverseFind(SXH_PATH_SEP);
    // For example, a path "dir" + separator + "b.txt" gives "b.txt"; a path with no separator is
    // returned whole.
    return slash < 0 ? p : p.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString n = GetFileName();
    int dot = n.ReverseFind('.');
    // For example, "b.tar.gz" gives "gz", and a name with no dot gives an empty string.
    return dot < 0 ? CString() : n.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString n = GetFileName();
    int dot = n.ReverseFind('.');
    // For example, "b.tar.gz" gives "b.tar".
    return dot < 0 ? n : n.Left(dot);
}

CString CFileDialog::GetFolderPath() const
{
    CString p = GetPathName();
    int slash = p.ReverseFind(SXH_PATH_SEP);
    // A path with no separator has no folder, so the result is empty.
    return slash < 0 ? CString() : p.Left(slash);
}
