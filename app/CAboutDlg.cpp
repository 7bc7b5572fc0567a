#include "CAboutDlg.h"

#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "resource.h"

CAboutDlg::CAboutDlg() {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange*) {}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString path = GetModulePath();
    if (!path.IsEmpty() && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
    {
        CString version;
        GetDlgItemText(IDC_VERSION_LINE, version);
        SetDlgItemText(IDC_VERSION_LINE, version + " " + GetFileVersionString(path));
        CString copyright = GetLegalCopyrightString(path);
        copyright.Replace("Copyright", "");
        copyright.Replace("CopyRight", "");
        copyright.Replace("COPYRIGHT", "");
        copyright.Trim();
        SetDlgItemText(IDC_COPYRIGHT_LINE, copyright);
    }
    else
    {
        AfxMessageBox(LocGetString("Error, can not get version infomaton, cause garbled full path to application."));
    }
    LocalizeDialog(this);
    return TRUE;
}
