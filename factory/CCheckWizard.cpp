/*
 * Builds and runs the check wizard. It decides from the scanner whether the ultrasonic page
 * belongs, creates every page on the stack over one result set, and runs the pages modally in one
 * sheet. In the checker level it restores the application's main window afterwards. The pages and
 * the result set live only for the length of RunChecks, so DoModal has returned before they go.
 */
#include "CCheckWizard.h"

#include <memory>

#include "CCDB.h"
#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "CPspCmosCheckDlg.h"
#include "CPspFinalPageDlg.h"
#include "CPspFirmwareVersionCheckDlg.h"
#include "CPspMotorCheckDlg.h"
#include "CPspSensorCheckDlg.h"
#include "CPspUssCheckDlg.h"
#include "CScannerZelto.h"
#include "CWinApp.h"
#include "ProgramUtil.h"
#include "Windows.h"

namespace
{
const BYTE kVitalData[6] = {0x12, 0x01, 0xF0, 0x00, 0x30, 0x00};
const int kVitalDataSize = 48;
// The model texts of the units that carry the ultrasonic sensor, as the checker level knows them.
const char* const kUssModels[] = {"H365", "7840", "7340", "H390"};
} // namespace

BOOL CCheckWizard::IsUssPagePresent(Mode mode, CWnd* pOwner)
{
    // Zeroed, so a failed read leaves the tested bit clear.
    BYTE page[kVitalDataSize] = {};
    BOOL read = FALSE;
    try
    {
        CCDB cdb(kVitalData, sizeof(kVitalData));
        GetScanner()->Read(cdb, page, kVitalDataSize);
        read = TRUE;
    }
    catch (CCmdError* e)
    {
        // The caught error is freed when this block ends, whichever box showed it.
        std::unique_ptr<CCmdError> own(e);
        if (mode == MODE_BOARD_CHECK)
            ShowCmdErrorBox(pOwner, *e);
        else
            ::MessageBox(NULL, CmdErrorText(*e), NULL, MB_OK);
    }
    // The board check trusts only the page read: a failed read means no ultrasonic page.
    if (mode == MODE_BOARD_CHECK)
        return read && (page[31] & 0x40) != 0;
    // The checker level ignores how the read went and looks for any listed model text in the
    // inquiry text.
    const CString& inquiry = GetScanner()->GetInquiryText();
    for (const char* model : kUssModels)
        if (inquiry.Find(model) >= 0)
            return TRUE;
    return FALSE;
}

CString CCheckWizard::SheetTitle() { return GetScanner()->GetBoardPartNumber(NULL) + " check"; }

INT_PTR CCheckWizard::Run(Mode mode, CCheckTemplatePropertyPage* const* ppPages, int nPages, CWnd* pParent)
{
    CPropertySheet sheet("", pParent);
    sheet.SetWizardMode();
    CWinApp* app = AfxGetApp();
    CWnd* mainBefore = app ? app->m_pMainWnd : NULL;
    if (mode == MODE_CHECKER)
    {
        sheet.SetTitle(SheetTitle(), PSH_PROPTITLE);
        // In the checker level the sheet acts as the application's main window for its run; the
        // earlier one is put back after DoModal.
        if (app)
            app->m_pMainWnd = &sheet;
    }
    for (int i = 0; i < nPages; ++i)
        sheet.AddPage(ppPages[i]);
    const INT_PTR result = sheet.DoModal();
    if (app && mode == MODE_CHECKER)
        app->m_pMainWnd = mainBefore;
    // Scanner events that the checks left unread are discarded before the caller goes on.
    GetScanner()->FlushEventData();
    return result;
}

INT_PTR CCheckWizard::RunChecks(Mode mode, CWnd* pParent)
{
    const BOOL uss = IsUssPagePresent(mode, pParent);
    CResultSet results;
    CPspSensorCheckDlg sensor(&results);
    CPspUssCheckDlg ussPage(&results);
    CPspMotorCheckDlg motor(&results);
    CPspCmosCheckDlg cmos(&results);
    CPspFirmwareVersionCheckDlg firmware(&results);
    CPspFinalPageDlg final(&results);
    // The firmware page is told whether the ultrasonic page is part of the series.
    firmware.m_bUssPresent = BYTE(uss ? 1 : 0);
    // Room for all six pages; without the ultrasonic page only five are used.
    CCheckTemplatePropertyPage* pages[6];
    int count = 0;
    pages[count++] = &sensor;
    if (uss)
        pages[count++] = &ussPage;
    pages[count++] = &motor;
    pages[count++] = &cmos;
    pages[count++] = &firmware;
    pages[count++] = &final;
    return Run(mode, pages, count, pParent);
}
