/*
 * Saves a range of scanner memory to a .dat file the user picks. OnBnClickedSave parses both
 * addresses with CDumpDialog::ParseAddress, orders them and proposes a file name built from them
 * in the last used folder. It then passes start and end minus start to SaveRange, which reads the
 * scanner block by block into the file. The folder and both addresses go to the profile, and the
 * dialog closes, only after a full save.
 */
#include "CDumpSaveDlg.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "CCmdError.h"
#include "CDumpDialog.h"
#include "CException.h"
#include "CFile.h"
#include "CFileDialog.h"
#include "CScannerZelto.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "SettingsArchive.h"
#include "resource.h"

namespace
{
// The largest read per request; a shorter last read is rounded up to a multiple of kGrain.
const DWORD kBlock = 256;
const DWORD kGrain = 32;

// Message for a save that stopped after saved of length bytes, with the path and the reason.
CString Incomplete(LPCSTR path, DWORD saved, DWORD length, const CString& reason)
{
    CString text;
    text.Format(LocGetFormat("The file is incomplete: only %u of %u bytes were saved.\n%s\n\n%s"), unsigned(saved),
                unsigned(length), path, (LPCSTR)reason);
    return text;
}
} // namespace

BEGIN_MESSAGE_MAP(CDumpSaveDlg, CDialog)
ON_BN_CLICKED(IDC_SAVE_SAVE, &CDumpSaveDlg::OnBnClickedSave)
END_MESSAGE_MAP()

CDumpSaveDlg::CDumpSaveDlg() : CDialog(IDD_DUMP_SAVE) {}

CDumpSaveDlg::~CDumpSaveDlg() = default;

void CDumpSaveDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CDumpSaveDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetWindowText(m_strTitle);
    // The window caption names the profile section.
    ReadArchiveString(m_StartAddress, m_strTitle, "StartAddress", "");
    ReadArchiveString(m_EndAddress, m_strTitle, "EndAddress", "");
    SetDlgItemText(IDC_SAVE_START, m_StartAddress);
    SetDlgItemText(IDC_SAVE_END, m_EndAddress);
    return TRUE;
}

BOOL CDumpSaveDlg::SaveRange(LPCSTR path, DWORD address, DWORD length, CString& problem)
{
    if (length == 0)
        return TRUE;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
    {
        problem.Format(LocGetFormat("The file could not be created.\n%s"), path);
        return FALSE;
    }
    CMsgBuffer buf{int(kBlock)};
    DWORD saved = 0;
    try
    {
        while (saved < length)
        {
            const DWORD left = length - saved;
            // For 300 bytes this gives a 256-byte read, then 44 bytes left round up to a 64-byte
            // read of which 44 are written.
            const DWORD chunk = left > kBlock ? kBlock : (left + kGrain - 1) / kGrain * kGrain;
            buf.SetSize(int(chunk));
            GetScanner()->ReadBuffer(address, buf);
            const DWORD n = std::min(chunk, left);
            file.Write(buf.GetData(), UINT(n));
            // The address moves on by the read size, which is larger than the bytes written only
            // on the last read.
            address += chunk;
            saved += n;
        }
        file.Close();
        return TRUE;
    }
    catch (CCmdError* e)
    {
        // The error is deleted once its message has been taken.
        std::unique_ptr<CCmdError> own(e);
        CString reason;
        e->GetErrorMessage(reason);
        problem = Incomplete(path, saved, length, reason);
    }
    catch (CException* e)
    {
        char reason[512] = "";
        e->GetErrorMessage(reason, sizeof reason);
        e->Delete();
        problem = Incomplete(path, saved, length, reason);
    }
    // What was written stays in the file.
    file.Abort();
    return FALSE;
}

void CDumpSaveDlg::OnBnClickedSave()
{
    CString startText, endText;
    GetDlgItemText(IDC_SAVE_START, startText);
    GetDlgItemText(IDC_SAVE_END, endText);
    DWORD start = 0, end = 0;
    if (!CDumpDialog::ParseAddress(startText, &start) || !CDumpDialog::ParseAddress(endText, &end))
    {
        MessageBox("Invalid param");
        return;
    }
    // Reversed addresses are swapped, so the range always runs from the lower address to the
    // higher.
    if (end < start)
        std::swap(start, end);

    CString name;
    // Start 1000h and end 2000h propose "00001000_00002000.dat" for 1000h bytes.
    name.Format("%08X_%08X.dat", unsigned(start), unsigned(end));
    CQozArchiveString folder;
    ReadArchiveString(folder, m_strTitle, "InitalDir", "");
    CFileDialog picker(FALSE, "DAT", folder + name, OFN_HIDEREADONLY,
                       LocGetString("Dat File(*.DAT)|*.Dat|All Files(*.*)|*.*||"), this);
    if (picker.DoModal() != IDOK)
        return;
    const CString path = picker.GetPathName();
    CString problem;
    // Equal addresses give length 0, which succeeds without a file and still stores the addresses.
    if (!SaveRange(path, start, end - start, problem))
    {
        MessageBox(problem, "", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
        return;
    }

    const int slash = path.ReverseFind(SXH_PATH_SEP);
    // The folder keeps its trailing separator so that the next proposed name can be appended to
    // it.
    if (slash > 0)
        folder = path.Left(slash + 1);
    CString text;
    text.Format("%08X", unsigned(start));
    m_StartAddress = text;
    text.Format("%08X", unsigned(end));
    m_EndAddress = text;
    WriteArchiveString(folder);
    WriteArchiveString(m_StartAddress);
    WriteArchiveString(m_EndAddress);
    // The dialog closes only after a full save.
    OnOK();
}
