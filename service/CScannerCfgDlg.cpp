/*
 * Drives the configuration editor. At init the scanner fills m_List, two child editors are created
 * over the placeholder, and each parameter is read once. A combo change, Get and Set all end in
 * ShowParameter. It picks the byte editor or the integer editor by the parameter's kind, hides the
 * other, loads the bytes into the shown one and writes them as a hex line. Set first asks the
 * shown editor to store its text into the parameter's bytes, then writes them to the scanner.
 * m_pCurrent is the editor last shown, and m_Editors owns both children, array editor first.
 */
#include "CScannerCfgDlg.h"

#include <memory>

#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "CRect.h"
#include "CScannerCfgArray.h"
#include "CScannerCfgValueDlg.h"
#include "CScannerZelto.h"
#include "ProgramUtil.h"
#include "LocDialog.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CScannerCfgDlg, CDialog)
ON_BN_CLICKED(IDC_CFG_GET, &CScannerCfgDlg::OnBnClickedGet)
ON_BN_CLICKED(IDC_CFG_SET, &CScannerCfgDlg::OnBnClickedSet)
ON_BN_CLICKED(IDC_CFG_CLOSE, &CScannerCfgDlg::OnBnClickedClose)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CScannerCfgDlg::CScannerCfgDlg() : CDialog(IDD_SCANNER_CFG), m_pCurrent(NULL) {}

// Both editors were added to the list before Create, so one whose window failed is still freed
// here.
CScannerCfgDlg::~CScannerCfgDlg()
{
    while (!m_Editors.IsEmpty())
        delete static_cast<CDialog*>(m_Editors.RemoveHead());
}

void CScannerCfgDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CFG_PLACE, m_Place);
    DDX_Control(pDX, IDC_CFG_PARAM, m_Combo);
}

BOOL CScannerCfgDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    try
    {
        GetScanner()->FillConfigList(m_List);
    }
    catch (CCmdError* e)
    {
        // Without the list the dialog still opens, but it has no editors and an empty combo, so
        // Get and Set return at once.
        delete e;
        return FALSE;
    }

    CRect place;
    m_Place.GetWindowRect(&place);
    ScreenToClient(&place);
    // The array editor goes to the head and the value editor to the tail, which is how
    // ShowParameter tells them apart.
    CDialog* editors[2] = {new CScannerCfgArray, new CScannerCfgValueDlg};
    const UINT templates[2] = {IDD_SCANNER_CFG_ARRAY, IDD_SCANNER_CFG_VALUE};
    for (int i = 0; i < 2; ++i)
    {
        m_Editors.AddTail(editors[i]);
        if (editors[i]->Create(templates[i], this))
        {
            LocalizeDialog(editors[i]);
            editors[i]->SetWindowPos(NULL, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    for (POSITION pos = m_List.GetHeadPosition(); pos;)
    {
        CScannerCfg* cfg = static_cast<CScannerCfg*>(m_List.GetNext(pos));
        m_Combo.AddString(cfg->m_strName);
        try
        {
            cfg->Get();
        }
        catch (CCmdError* e)
        {
            // A failing read is reported and the loop goes on, so one bad parameter does not stop
            // the others from being listed.
            ShowError(e);
        }
    }
    m_Combo.SetCurSel(0);
    ShowParameter(NULL, FALSE);
    return TRUE;
}

BOOL CScannerCfgDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_CFG_PARAM && HIWORD(wParam) == CBN_SELENDOK)
        ShowParameter(NULL, FALSE);
    return CDialog::OnCommand(wParam, lParam);
}

// "&Set" has the id of Cancel: Esc and the close box close the editor and never write.
BOOL CScannerCfgDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
    {
        OnBnClickedClose();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CScannerCfgDlg::OnClose() { OnBnClickedClose(); }

void CScannerCfgDlg::OnBnClickedClose() { CDialog::OnCancel(); }

CScannerCfg* CScannerCfgDlg::SelectedParameter()
{
    const int sel = m_Combo.GetCurSel();
    if (sel < 0)
        return NULL;
    CString name;
    m_Combo.GetLBText(sel, name);
    // The parameter is found by the combo's text, so with two of the same name the first in the
    // list is taken.
    return m_List.FindByName(name);
}

void CScannerCfgDlg::ShowParameter(CScannerCfg* pCfg, BOOL bRead)
{
    CScannerCfg* cfg = pCfg ? pCfg : SelectedParameter();
    if (!cfg || m_Editors.GetCount() < 2)
        return;
    try
    {
        if (bRead)
            cfg->Get();
        CDialog* array = static_cast<CDialog*>(m_Editors.GetHead());
        CDialog* value = static_cast<CDialog*>(m_Editors.GetTail());
        // A kind other than these two keeps the editor last shown. If none was shown yet, nothing
        // is loaded, but the hex line is still written.
        CDialog* shown = cfg->m_nKind == CScannerCfg::KIND_VALUE   ? value
                         : cfg->m_nKind == CScannerCfg::KIND_ARRAY ? array
                                                                   : m_pCurrent;
        if (shown && shown->m_hWnd)
        {
            CDialog* hidden = shown == array ? value : array;
            if (hidden->m_hWnd)
            {
                hidden->ShowWindow(SW_HIDE);
                hidden->EnableWindow(FALSE);
            }
            shown->ShowWindow(SW_SHOW);
            shown->EnableWindow(TRUE);
            m_pCurrent = shown;
            // The editor copies the bytes during this call. Both editors use the same message
            // number for loading.
            m_pCurrent->SendMessage(CScannerCfgValueDlg::WM_LOAD_VALUE, WPARAM(cfg->m_Value.GetSize()),
                                    LPARAM(cfg->m_Value.GetData()));
        }
        CString line = cfg->m_strName + " : ";
        for (INT_PTR i = 0; i < cfg->m_Value.GetSize(); ++i)
        {
            CString byte;
            byte.Format("%02X ", unsigned(cfg->m_Value[i]));
            line += byte;
        }
        SetDlgItemText(IDC_CFG_VALUE_LINE, line);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CScannerCfgDlg::OnBnClickedGet() { ShowParameter(NULL, TRUE); }

void CScannerCfgDlg::OnBnClickedSet()
{
    CScannerCfg* cfg = SelectedParameter();
    if (!cfg || !m_pCurrent)
        return;
    // The editor refuses a text that is no number, and then nothing is written.
    if (!m_pCurrent->SendMessage(CScannerCfgValueDlg::WM_STORE_VALUE, WPARAM(cfg->m_Value.GetSize()),
                                 LPARAM(cfg->m_Value.GetData())))
        return;
    try
    {
        cfg->Set();
    }
    catch (CCmdError* e)
    {
        ShowError(e);
        return;
    }
    // The written bytes are shown again without reading them back, since bRead is FALSE.
    ShowParameter(cfg, FALSE);
}

void CScannerCfgDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }
