/*
 * Shows and writes the scanner's factory and user scale and its on and off registration, and scans
 * a duplex page whose two sides are shown zoomed and panned. ReadValues fills the members from the
 * unit and ShowValues puts them on the texts and sliders. The sliders change the scale members as
 * they move, while the registration edits are parsed only when OnOK writes all four values. A scan
 * saves both sides as bitmaps in the temporary folder, LoadPreviews loads them into memory DCs,
 * and OnPaint stretches the visible part into each view.
 */
#include "CScallingControlDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "CAdjustmentDlg.h"
#include "CClientDC.h"
#include "CCmdError.h"
#include "CDataExchange.h"
#include "CDataScrollBar.h"
#include "CImage.h"
#include "CmdErrorBox.h"
#include "CPaintDC.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
struct Resolution
{
    LPCSTR text;
    WORD dpi;
};
// The combo boxes list these in order, so a selection index indexes the table.
const Resolution kResolutions[] = {{"300 dpi", 300}, {"600 dpi", 600}};

struct PaperSize
{
    LPCSTR text;
    double widthMm;
    double lengthMm;
    int flag; // 0x20: auto size, to the end of the sheet
};
const PaperSize kSizes[] = {{"A4", 210.0, 297.0, 0}, {"Letter", 215.9, 279.4, 0}, {"Auto Size", 210.0, 297.0, 0x20}};

// The spin buttons step the registration edits within plus or minus this many millimetres; typed
// text is not held to it.
const double kRegistLimitMm = 5.0;

void StepScrollBar(CScrollBar& bar, UINT nCode, UINT nPos)
{
    int pos = 0;
    // StepScrollPosition works out the new position from the scroll code; the bar is left as it is
    // when it reports no move.
    if (StepScrollPosition(&bar, nCode, nPos, &pos))
        bar.SetScrollPos(pos);
}
} // namespace

IMPLEMENT_DYNAMIC(CScallingControlDialog, CDialog)

BEGIN_MESSAGE_MAP(CScallingControlDialog, CDialog)
ON_BN_CLICKED(IDC_SCALING_RESET, &CScallingControlDialog::OnBnClickedReset)
ON_BN_CLICKED(IDC_SCALING_SCALE_ADJUST, &CScallingControlDialog::OnBnClickedScaleAdjustment)
ON_BN_CLICKED(IDC_SCALING_REGIST_ADJUST, &CScallingControlDialog::OnBnClickedRegistAdjustment)
ON_BN_CLICKED(IDC_SCALING_SCAN, &CScallingControlDialog::OnBnClickedScan)
ON_NOTIFY(UDN_DELTAPOS, IDC_SCALING_REGIST_ON_SPIN, &CScallingControlDialog::OnDeltaposRegistOn)
ON_NOTIFY(UDN_DELTAPOS, IDC_SCALING_REGIST_OFF_SPIN, &CScallingControlDialog::OnDeltaposRegistOff)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_PAINT()
END_MESSAGE_MAP()

CScallingControlDialog::CScallingControlDialog(CWnd* pParent)
    : CDialog(IDD_SCALING_CONTROL, pParent), m_wFactoryScale(0x8000), m_wUserScale(0x8000), m_fRegistOn(0),
      m_fRegistOff(0)
{
}

CScallingControlDialog::~CScallingControlDialog()
{
    // The DCs and bitmaps are freed before the files they were loaded from are deleted.
    ReleasePreviews();
    if (!m_strFrontPath.IsEmpty())
        ::DeleteFileA(m_strFrontPath);
    if (!m_strBackPath.IsEmpty())
        ::DeleteFileA(m_strBackPath);
}

CString CScallingControlDialog::ScaleText(WORD wScale)
{
    CString text;
    // 0x8000 is 100 percent, shown as 0.00; each 328 steps is about one percent, so 33096 gives
    // 1.00 and 31784 gives -3.00.
    text.Format("%.2f percent", wScale * 100.0 / 32768 - 100);
    return text;
}

CString CScallingControlDialog::RegistText(int nDots)
{
    // Dots at 600 dpi to millimetres: 118 dots gives 4.995, shown as 5.0. Magnitudes under 0.1 mm,
    // that is -2 to 2 dots, print as 0.0 rather than -0.0.
    double mm = nDots * 254.0 / 6000;
    if (std::fabs(mm) < 0.1)
        mm = 0;
    CString text;
    text.Format("%.1f", mm);
    return text;
}

short CScallingControlDialog::RegistDots(double dMillimetres)
{
    // Millimetres to dots at 600 dpi, truncated toward zero: 5.0 mm is 118.1 and gives 118. NaN
    // gives 0, and values past the short range are clamped.
    const double dots = std::trunc(dMillimetres * 600 * 10 / 254);
    if (!(dots == dots))
        return 0;
    return short(std::clamp(dots, -32768.0, 32767.0));
}

void CScallingControlDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SCALING_FACTORY_SLIDER, m_FactorySlider);
    DDX_Control(pDX, IDC_SCALING_USER_SLIDER, m_UserSlider);
    DDX_Control(pDX, IDC_SCALING_ZOOM, m_ZoomSlider);
    DDX_Control(pDX, IDC_SCALING_FRONT_HSCROLL, m_FrontHScroll);
    DDX_Control(pDX, IDC_SCALING_FRONT_VSCROLL, m_FrontVScroll);
    DDX_Control(pDX, IDC_SCALING_BACK_HSCROLL, m_BackHScroll);
    DDX_Control(pDX, IDC_SCALING_BACK_VSCROLL, m_BackVScroll);
    DDX_Control(pDX, IDC_SCALING_RESOLUTION, m_ResolutionCombo);
    DDX_Control(pDX, IDC_SCALING_SIZE, m_SizeCombo);
}

BOOL CScallingControlDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    // In ScaleText's terms the factory range is 0x8000 plus or minus 328 (1.00 percent) and the
    // user range 0x8000 plus or minus 984 (3.00 percent).
    m_FactorySlider.SetRange(32440, 33096);
    m_UserSlider.SetRange(31784, 33752);
    m_ZoomSlider.SetRange(0, 10);
    m_ZoomSlider.SetPos(0);
    for (const Resolution& r : kResolutions)
        m_ResolutionCombo.AddString(LocGetString(r.text));
    for (const PaperSize& s : kSizes)
        m_SizeCombo.AddString(LocGetString(s.text));
    m_ResolutionCombo.SetCurSel(0);
    m_SizeCombo.SetCurSel(0);
    for (CScrollBar* bar : {&m_FrontHScroll, &m_FrontVScroll, &m_BackHScroll, &m_BackVScroll})
    {
        bar->SetScrollRange(0, 0);
        bar->SetScrollPos(0);
    }
    // The scale adjustment button is shown and enabled only at user level 6; otherwise it keeps
    // the state the dialog resource gives it.
    if (GetUserLevel() == 6)
    {
        GetDlgItem(IDC_SCALING_SCALE_ADJUST)->ShowWindow(SW_SHOW);
        GetDlgItem(IDC_SCALING_SCALE_ADJUST)->EnableWindow(TRUE);
    }
    // The texts wait for values read from the unit; the sliders rest at the neutral scale, which
    // "&Set" then writes rather than the ends of their ranges.
    m_FactorySlider.SetPos(m_wFactoryScale);
    m_UserSlider.SetPos(m_wUserScale);
    ReadValues();
    return TRUE;
}

void CScallingControlDialog::ReadValues()
{
    CScannerZelto* scanner = GetScanner();
    // In boot mode nothing is read and the members keep what they hold.
    if (scanner->IsBootMode())
        return;
    try
    {
        // Read into locals so that a command failing part-way leaves the members and texts as they
        // were.
        WORD factory = 0, user = 0;
        int off = 0, on = 0;
        scanner->GetFactoryScale(&factory);
        scanner->GetUserScale(&user);
        scanner->GetResistData(&off, &on);
        m_wFactoryScale = factory;
        m_wUserScale = user;
        // Only the low 16 bits count, as a signed value, so 0xFFF6 becomes -10.
        m_fRegistOff = float(short(off));
        m_fRegistOn = float(short(on));
        ShowValues();
    }
    catch (CCmdError* e)
    {
        // A read error is dropped without a message; the unique_ptr deletes the exception object.
        std::unique_ptr<CCmdError> own(e);
    }
}

void CScallingControlDialog::ShowValues()
{
    SetDlgItemText(IDC_SCALING_FACTORY_TEXT, ScaleText(m_wFactoryScale));
    SetDlgItemText(IDC_SCALING_USER_TEXT, ScaleText(m_wUserScale));
    SetDlgItemText(IDC_SCALING_REGIST_ON, RegistText(int(m_fRegistOn)));
    SetDlgItemText(IDC_SCALING_REGIST_OFF, RegistText(int(m_fRegistOff)));
    m_FactorySlider.SetPos(m_wFactoryScale);
    m_UserSlider.SetPos(m_wUserScale);
}

void CScallingControlDialog::ShowError(CCmdError* e) { ShowCmdError(this, e); }

short CScallingControlDialog::RegistToWrite(int nEdit, float fRead)
{
    // The text of a value left as it was read would come back a dot less (mm to dots truncates).
    CString text;
    GetDlgItemText(nEdit, text);
    // For example, 3 dots read show as 0.1, which parses back to 2 dots; an untouched text
    // therefore writes the 3 that were read.
    if (text == RegistText(int(fRead)))
        return short(fRead);
    return RegistDots(std::atof(text));
}

void CScallingControlDialog::OnOK()
{
    // CDialog::OnOK is not called, so setting the values leaves the dialog open.
    const short off = RegistToWrite(IDC_SCALING_REGIST_OFF, m_fRegistOff);
    const short on = RegistToWrite(IDC_SCALING_REGIST_ON, m_fRegistOn);
    try
    {
        // The scales are the slider positions once the user moved them, and as read until then
        // (a slider cannot show a value beyond its range).
        CScannerZelto* scanner = GetScanner();
        // Written in the order user scale, factory scale, registration; the first failing command
        // skips the rest and shows its error.
        scanner->SetUserScale(m_wUserScale);
        scanner->SetFactoryScale(m_wFactoryScale);
        scanner->SetResistData(WORD(off), WORD(on));
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CScallingControlDialog::OnBnClickedReset()
{
    CScannerZelto* scanner = GetScanner();
    if (scanner->IsBootMode())
        return;
    // The members and display go neutral before the writes, so they show 0x8000 and 0.0 even when
    // a command then fails.
    m_wFactoryScale = m_wUserScale = 0x8000;
    m_fRegistOn = m_fRegistOff = 0;
    ShowValues();
    try
    {
        scanner->SetFactoryScale(0x8000);
        scanner->SetUserScale(0x8000);
        scanner->SetResistData(0, 0);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}

void CScallingControlDialog::StepRegist(int nEdit, int nDelta)
{
    CString text;
    GetDlgItemText(nEdit, text);
    // Inside the limits a negative delta adds 0.1 and a positive one subtracts it, capped at the
    // limit, so 4.95 with a negative delta gives 5.0. Text that atof reads as NaN is set to the
    // upper limit.
    double mm = std::atof(text);
    if (!(mm == mm) || mm >= kRegistLimitMm)
        mm = kRegistLimitMm;
    else if (mm <= -kRegistLimitMm)
        mm = -kRegistLimitMm;
    else if (nDelta < 0)
        mm = std::min(mm + 0.1, kRegistLimitMm);
    else if (nDelta > 0)
        mm = std::max(mm - 0.1, -kRegistLimitMm);
    text.Format("%.1f", mm);
    SetDlgItemText(nEdit, text);
}

void CScallingControlDialog::OnDeltaposRegistOn(NMHDR* pNMHDR, LRESULT* pResult)
{
    StepRegist(IDC_SCALING_REGIST_ON, reinterpret_cast<const NMUPDOWN*>(pNMHDR)->iDelta);
    *pResult = 0;
}

void CScallingControlDialog::OnDeltaposRegistOff(NMHDR* pNMHDR, LRESULT* pResult)
{
    StepRegist(IDC_SCALING_REGIST_OFF, reinterpret_cast<const NMUPDOWN*>(pNMHDR)->iDelta);
    *pResult = 0;
}

void CScallingControlDialog::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    const HWND h = pScrollBar ? pScrollBar->m_hWnd : NULL;
    // The horizontal scroll bars and both sliders all report here; the sliders update their scale
    // member and text as they move.
    if (h == m_FrontHScroll.m_hWnd)
        StepScrollBar(m_FrontHScroll, nSBCode, nPos);
    else if (h == m_BackHScroll.m_hWnd)
        StepScrollBar(m_BackHScroll, nSBCode, nPos);
    else if (h == m_FactorySlider.m_hWnd)
    {
        m_wFactoryScale = WORD(m_FactorySlider.GetPos());
        SetDlgItemText(IDC_SCALING_FACTORY_TEXT, ScaleText(m_wFactoryScale));
    }
    else if (h == m_UserSlider.m_hWnd)
    {
        m_wUserScale = WORD(m_UserSlider.GetPos());
        SetDlgItemText(IDC_SCALING_USER_TEXT, ScaleText(m_wUserScale));
    }
    Invalidate();
}

void CScallingControlDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    const HWND h = pScrollBar ? pScrollBar->m_hWnd : NULL;
    if (h == m_FrontVScroll.m_hWnd)
        StepScrollBar(m_FrontVScroll, nSBCode, nPos);
    else if (h == m_BackVScroll.m_hWnd)
        StepScrollBar(m_BackVScroll, nSBCode, nPos);
    Invalidate();
}

void CScallingControlDialog::RunAdjustment(BOOL bScaleRate)
{
    CAdjustmentDlg dlg;
    // The scale run uses the scale-rate mode alone; the registration run checks the sensor and
    // adjusts registration.
    if (bScaleRate)
        dlg.m_bScaleRate = TRUE;
    else
    {
        dlg.m_bCheckSensor = TRUE;
        dlg.m_bRegist = TRUE;
    }
    // Values are read back only when the adjustment ends with OK.
    if (LocDoModal(dlg, IDD_ADJUSTMENT) != IDOK)
        return;
    ReadValues();
}

void CScallingControlDialog::OnBnClickedScaleAdjustment() { RunAdjustment(TRUE); }

void CScallingControlDialog::OnBnClickedRegistAdjustment() { RunAdjustment(FALSE); }

void CScallingControlDialog::OnBnClickedScan()
{
    // Selections are clamped to the tables, so no selection (CB_ERR, -1) uses the first entry.
    const Resolution& r = kResolutions[std::clamp(m_ResolutionCombo.GetCurSel(), 0, 1)];
    const PaperSize& s = kSizes[std::clamp(m_SizeCombo.GetCurSel(), 0, 2)];
    // Millimetres to pixels and lines at the chosen dpi: A4 at 300 dpi is 2480 by 3507, and at 600
    // dpi 4960 by 7015. Auto Size uses the A4 area with flag 0x20.
    const int pixels = int(r.dpi * s.widthMm * 10 / 254);
    const int lines = int(r.dpi * s.lengthMm * 10 / 254);
    try
    {
        CScannerZelto* scanner = GetScanner();
        scanner->nBytesPerLine = scanner->GetBytesPerLine(pixels);
        scanner->SetResolution(r.dpi, r.dpi);
        scanner->bScanModeFlag = 0;
        scanner->nReserved1[0] = scanner->nReserved1[1] = 128;
        scanner->bDuplex = TRUE;
        scanner->wChannels = 3;
        scanner->AdjustLampAnapro();
        CImage front, back;
        scanner->ScanImageFrontBack(front, back, 0, 0, pixels, lines, r.dpi, r.dpi, s.flag, TRUE);
        // A refused temporary folder leaves the views empty: nothing is written into whatever folder is
        // current, and the page before this one is not shown as if it were this one.
        m_strFrontPath.Empty();
        m_strBackPath.Empty();
        const CString folder = GetTempFolder();
        if (!folder.IsEmpty())
        {
            m_strFrontPath = folder + "PreViewFront" + ".bmp";
            m_strBackPath = folder + "PreViewBack" + ".bmp";
            front.SaveBmp(m_strFrontPath);
            back.SaveBmp(m_strBackPath);
        }
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
    catch (int)
    {
        // The page came in, but its two sides found no memory.
        MessageBox(LocGetString("Not enough memory."), "", MB_OK | MB_TOPMOST);
    }
    // Runs after an error too: a command error before the paths were emptied reloads the previous
    // preview, and emptied paths leave the views blank.
    LoadPreviews();
    Invalidate();
}

void CScallingControlDialog::ReleasePreviews()
{
    // The memory DCs are deleted first, so the bitmaps are no longer selected into a DC when they
    // are deleted.
    m_FrontDC.DeleteDC();
    m_BackDC.DeleteDC();
    m_FrontBitmap.DeleteObject();
    m_BackBitmap.DeleteObject();
}

void CScallingControlDialog::LoadPreviews()
{
    ReleasePreviews();
    const struct
    {
        const CString& path;
        CBitmap& bitmap;
        CDC& dc;
        int view;
    } sides[] = {{m_strFrontPath, m_FrontBitmap, m_FrontDC, IDC_SCALING_FRONT_VIEW},
                 {m_strBackPath, m_BackBitmap, m_BackDC, IDC_SCALING_BACK_VIEW}};
    for (const auto& side : sides)
    {
        if (side.path.IsEmpty())
            continue;
        // A file that fails to load leaves that side without bitmap and DC, and PaintPreview then
        // skips it.
        HANDLE h = ::LoadImageA(NULL, side.path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        if (!h)
            continue;
        side.bitmap.Attach(HGDIOBJ(h));
        CClientDC viewDC(GetDlgItem(side.view));
        side.dc.CreateCompatibleDC(&viewDC);
        side.dc.SelectObject(&side.bitmap);
    }
}

void CScallingControlDialog::OnPaint()
{
    CPaintDC dc(this);
    PaintPreview(dc, IDC_SCALING_FRONT_VIEW, m_FrontHScroll, m_FrontVScroll, m_FrontBitmap, m_FrontDC);
    PaintPreview(dc, IDC_SCALING_BACK_VIEW, m_BackHScroll, m_BackVScroll, m_BackBitmap, m_BackDC);
}

void CScallingControlDialog::PaintPreview(CDC& dc, int nView, CScrollBar& hScroll, CScrollBar& vScroll, CBitmap& bitmap,
                                          CDC& memDC)
{
    const LONGLONG z = m_ZoomSlider.GetPos();
    // Each zoom step adds a pan position: zoom z gives positions 0 to z on both bars.
    hScroll.SetScrollRange(0, int(z));
    vScroll.SetScrollRange(0, int(z));

    CWnd* view = GetDlgItem(nView);
    if (!view || !bitmap.GetSafeHandle() || !memDC.GetSafeHdc())
        return;
    BITMAP bm = {};
    bitmap.GetBitmap(&bm);
    CRect rect;
    view->GetWindowRect(&rect);
    ScreenToClient(&rect);
    const LONGLONG bw = bm.bmWidth, bh = bm.bmHeight, Vw = rect.Width(), Vh = rect.Height();
    // A missing picture or a view without area has nothing to scale.
    if (bw <= 0 || bh <= 0 || Vw <= 0 || Vh <= 0)
        return;

    // True when the picture is relatively taller than the view: its height then fills the view,
    // and a white strip may be left at the side.
    const BOOL heightLimited = bh * Vw >= bw * Vh;
    LONGLONG sw, sh;
    if (heightLimited)
    {
        // The source part at zoom z is the full height over z+1, and a width of the view's aspect,
        // capped at the picture width.
        sh = Vh * bh / Vh / (z + 1);
        sw = std::min(Vw * bh / Vh / (z + 1), bw);
    }
    else
    {
        sw = Vw * bw / Vw / (z + 1);
        sh = std::min(Vh * bw / Vw / (z + 1), bh);
    }
    // Each pan step moves by 1/(z+1) of the picture, pulled back so the source stays inside.
    // Example: a 2480 by 3507 picture in a 200 by 300 view at zoom 1 is not height-limited, so sw
    // is 1240 and sh is min(1860, 3507) = 1860. Vertical position 1 gives y = 1753, pulled back to
    // 3507 - 1860 = 1647.
    LONGLONG x = bw / (z + 1) * hScroll.GetScrollPos();
    LONGLONG y = bh / (z + 1) * vScroll.GetScrollPos();
    if (x + sw > bw)
        x = bw - sw;
    if (y + sh > bh)
        y = bh - sh;

    const LONGLONG mx = 2 * ::GetSystemMetrics(SM_CXBORDER);
    const LONGLONG my = 2 * ::GetSystemMetrics(SM_CYBORDER);
    CRect image, strip;
    if (heightLimited)
    {
        // d is the source part's extent scaled back to view pixels; a capped source gives less
        // than the view, and the rest becomes the white strip.
        const LONGLONG d = sw * (z + 1) * Vh / bh;
        image.SetRect(int(mx), int(my), int(d < Vw - mx ? d : d - mx), int(Vh - my));
        strip.SetRect(image.right, int(my), int(Vw - mx), int(Vh - my));
    }
    else
    {
        // In the example above at zoom 0, d = 3507 * 200 / 2480 = 282, so the rows of the view
        // below 282 go white.
        const LONGLONG d = sh * (z + 1) * Vw / bw;
        image.SetRect(int(mx), int(my), int(Vw - mx), int(d < Vh - my ? d : d - my));
        strip.SetRect(int(mx), image.bottom, int(Vw - mx), int(Vh - my));
    }
    // The view's own coordinates on the dialog's picture.
    image.OffsetRect(rect.left, rect.top);
    strip.OffsetRect(rect.left, rect.top);
    // HALFTONE keeps detail when the page is shrunk into the view.
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchBlt(image.left, image.top, image.Width(), image.Height(), &memDC, int(x), int(y), int(sw), int(sh),
                  SRCCOPY);
    if (strip.Width() > 0 && strip.Height() > 0)
        dc.FillSolidRect(&strip, RGB(255, 255, 255));
}
