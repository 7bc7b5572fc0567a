/*
 * Runs one scan job on a worker thread while a modal dialog shows its colour, sides and
 * resolution. OnInitDialog starts the worker suspended, keeps a duplicate of its handle, disables
 * Close and resumes it. The worker runs RunJob and posts WM_SCAN_ENDED on success, which ends the
 * dialog, or WM_SCAN_FAILED, which enables Close so the error text can be read. Depending on
 * m_nMode, the job first averages white and black references. It then scans into m_RawData,
 * rearranges each line into pixel order, corrects it against the references and saves a BMP to
 * m_strPath.
 */
#include "CScanningDlg.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "BmpTiffWriter.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CDataExchange.h"
#include "CFile.h"
#include "CScannerZelto.h"
#include "CWinThread.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
const int kAverageCount = 40;
// Scan modes used while measuring the white and the black references.
const int kWhiteMode = 254;
const int kBlackMode = 255;
const char kLengthError[] = "スキャナからきた画像データの長さがおかしいよ";

// The worker's boxes have no owner and carry their text as caption unless one is given.
void WorkerMessage(LPCSTR text, LPCSTR caption = NULL)
{
    ::MessageBox(NULL, text, caption ? caption : text, MB_OK);
}

std::vector<UINT> Cells(const CSumBuf& b)
{
    return std::vector<UINT>(b.GetData(), b.GetData() + b.GetSize());
}

// Pixel order of the colour samples: third plane, second, first.
std::vector<UINT> Interleaved(const CSumBuf& b)
{
    CSumBuf p0, p1, p2;
    // Thirds A, B and C of n cells each become C0 B0 A0 C1 B1 A1 and so on, the same reversed
    // channel order RearrangeLine gives the colour samples.
    b.SplitThirds(p0, p1, p2);
    const INT_PTR n = p0.GetSize();
    std::vector<UINT> out(size_t(n) * 3);
    for (INT_PTR i = 0; i < n; i++)
    {
        out[size_t(3 * i)] = p2[i];
        out[size_t(3 * i + 1)] = p1[i];
        out[size_t(3 * i + 2)] = p0[i];
    }
    return out;
}

// The "%d" values of a text file; FALSE when it cannot be opened.
BOOL ReadValues(LPCSTR path, std::vector<UINT>& out)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "r"), &std::fclose);
    if (!f)
        return FALSE;
    out.clear();
    int v = 0;
    // Reading stops at the first text that is not a number.
    while (std::fscanf(f.get(), "%d", &v) == 1)
        out.push_back(UINT(v));
    return TRUE;
}
} // namespace

BEGIN_MESSAGE_MAP(CScanningDlg, CDialog)
ON_BN_CLICKED(IDC_SCANNING_CLOSE, &CScanningDlg::OnBnClickedClose)
ON_MESSAGE(WM_SCAN_ENDED, &CScanningDlg::OnScanEnded)
ON_MESSAGE(WM_SCAN_FAILED, &CScanningDlg::OnScanFailed)
END_MESSAGE_MAP()

CScanningDlg::CScanningDlg()
    : CDialog(IDD_SCANNING), m_nResolution(100), m_nSideMode(0), m_nColorMode(0), m_nMode(MODE_PLAIN),
      m_RawData(TRUE), m_hWorker(NULL)
{
}

CScanningDlg::~CScanningDlg()
{
    if (m_hWorker)
    {
        ::WaitForSingleObject(m_hWorker, INFINITE);
        ::CloseHandle(m_hWorker);
    }
}

INT_PTR CScanningDlg::DoModal()
{
    // Colour mode 0 means colour and side mode 0 means duplex; any other value shows Gray or
    // Simplex.
    m_strColor = m_nColorMode == 0 ? "Color" : "Gray";
    m_strSides = m_nSideMode ? "Simplex" : "Duplex";
    const INT_PTR result = CDialog::DoModal();
    // The dialog ends only after the worker has said how the job went; its last steps are short.
    if (m_hWorker)
    {
        ::WaitForSingleObject(m_hWorker, INFINITE);
        ::CloseHandle(m_hWorker);
        m_hWorker = NULL;
    }
    m_RawData.RemoveAll();
    return result;
}

void CScanningDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SCANNING_COLOR, m_strColor);
    DDX_Text(pDX, IDC_SCANNING_SIDES, m_strSides);
    DDX_Text(pDX, IDC_SCANNING_RESOLUTION, m_nResolution);
}

BOOL CScanningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The thread starts suspended, so the handle can be duplicated, and the thread object deleted
    // on failure, before any job code runs.
    CWinThread* pThread = AfxBeginThread(&CScanningDlg::WorkerProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    HANDLE hWorker = NULL;
    if (pThread && !::DuplicateHandle(::GetCurrentProcess(), pThread->m_hThread, ::GetCurrentProcess(), &hWorker, 0,
                                      FALSE, DUPLICATE_SAME_ACCESS))
    {
        // Never resumed: the thread object is ours to delete.
        delete pThread;
        pThread = NULL;
    }
    if (!pThread)
    {
        // Result 3 marks that no worker was started.
        EndDialog(3);
        return FALSE;
    }
    m_hWorker = hWorker;
    // Close stays disabled while the job runs, and OnOK and OnCancel do nothing, so Enter and Esc
    // cannot end the dialog either.
    GetDlgItem(IDC_SCANNING_CLOSE)->EnableWindow(FALSE);
    // This is set before resuming so the thread object deletes itself when WorkerProc returns.
    // m_hWorker stays usable because it is a duplicate.
    pThread->m_bAutoDelete = TRUE;
    pThread->ResumeThread();
    return TRUE;
}

void CScanningDlg::OnOK() {}

void CScanningDlg::OnCancel() {}

void CScanningDlg::OnBnClickedClose() { EndDialog(1); }

LRESULT CScanningDlg::OnScanEnded(WPARAM, LPARAM)
{
    EndDialog(1);
    return 0;
}

LRESULT CScanningDlg::OnScanFailed(WPARAM, LPARAM)
{
    GetDlgItem(IDC_SCANNING_CLOSE)->EnableWindow(TRUE);
    return 0;
}

UINT CScanningDlg::WorkerProc(LPVOID pParam)
{
    CScanningDlg* pDlg = static_cast<CScanningDlg*>(pParam);
    const int result = pDlg->RunJob();
    // The message is posted, so the worker does not wait on the dialog's thread. A result of 0
    // ends the dialog; any other result only enables Close.
    pDlg->PostMessage(result == 0 ? WM_SCAN_ENDED : WM_SCAN_FAILED, 0, 0);
    return 0;
}

void CScanningDlg::ShowError(LPCSTR text) { SetDlgItemText(IDC_SCANNING_ERROR, text); }

int CScanningDlg::RunJob()
{
    CScannerZelto* s = GetScanner();
    try
    {
        // Only MODE_SHADING_ONLY skips the scan. Each other mode measures its references first, if
        // it has any, and then scans.
        switch (m_nMode)
        {
        case MODE_WITH_SHADING:
            CaptureReferencesToFiles(s);
            WorkerMessage("remove shading sheet");
            ScanAndReceive(s);
            break;
        case MODE_SHADING_ONLY:
            CaptureSheetReferences(s, TRUE);
            break;
        case MODE_SHEET_CORRECTION:
            CaptureSheetReferences(s, FALSE);
            CorrectSheetlessWhite(m_SheetlessWhite, m_SheetWhite, m_SheetlessBlack);
            ScanAndReceive(s);
            break;
        case MODE_FIXED_ADJUST:
            SetFixedAdjustValues(s);
            CaptureReferencesToFiles(s);
            ScanAndReceive(s);
            break;
        default:
            ScanAndReceive(s);
            break;
        }
        return 0;
    }
    catch (CCmdError* e)
    {
        CCmdErrorPtr owned(e);
        CString text;
        e->GetErrorMessage(text);
        ShowError(text);
        return -1;
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation, such as for the image buffer, ends the job with a message on the
        // dialog.
        ShowError("no memory");
        return -1;
    }
}

void CScanningDlg::Average40(CScannerZelto* s, CSumBuf& target, int mode)
{
    // The sum of the forty measurements is the same whether they are kept apart or added as they come.
    CSumBuf one;
    for (int i = 0; i < kAverageCount; i++)
    {
        s->nScanMode = mode;
        s->MeasurePixelSums(one);
        if (i == 0)
        {
            target.SetSize(one.GetSize());
            target.Clear();
        }
        target.Add(one);
    }
    target.Divide(kAverageCount);
}

void CScanningDlg::CaptureReferencesToFiles(CScannerZelto* s)
{
    s->wXResolution = WORD(m_nResolution);
    s->wChannels = m_nColorMode == 0 ? 3 : 1;
    Average40(s, m_White, kWhiteMode);
    m_White.SaveToFile("white.txt", CFile::typeText);
    Average40(s, m_Black, kBlackMode);
    m_Black.SaveToFile("black.txt", CFile::typeText);
}

void CScanningDlg::CaptureSheetReferences(CScannerZelto* s, BOOL save)
{
    // Each WorkerMessage box blocks the worker until it is closed, so the sheet can be placed or
    // removed between measurements.
    WorkerMessage("set front shade sheet");
    Average40(s, m_SheetWhite, kWhiteMode);
    if (save)
        m_SheetWhite.SaveToFile("temaeshiro.txt", CFile::typeText);
    Average40(s, m_SheetBlack, kBlackMode);
    if (save)
        m_SheetBlack.SaveToFile("temaekuro.txt", CFile::typeText);
    WorkerMessage("remove shading Sheet", "remove shading sheet");
    Average40(s, m_SheetlessWhite, kWhiteMode);
    if (save)
        m_SheetlessWhite.SaveToFile("okushiro,txt", CFile::typeText);
    Average40(s, m_SheetlessBlack, kBlackMode);
    // Without saving, RunJob applies the correction itself after this returns.
    if (!save)
        return;
    m_SheetlessBlack.SaveToFile("okukuro.txt", CFile::typeText);
    CorrectSheetlessWhite(m_SheetlessWhite, m_SheetWhite, m_SheetlessBlack);
    m_SheetlessWhite.SaveToFile("afterokushiro.txt", CFile::typeText);
}

void CScanningDlg::CorrectSheetlessWhite(CSumBuf& sheetlessWhite, const CSumBuf& sheetWhite,
                                         const CSumBuf& sheetlessBlack)
{
    // Only cells present in all three buffers are touched. A zero sheetless white cell is skipped
    // so there is no division by zero.
    const INT_PTR n = std::min({sheetlessBlack.GetSize(), sheetlessWhite.GetSize(), sheetWhite.GetSize()});
    for (INT_PTR i = 0; i < n; i++)
    {
        const UINT w = sheetlessWhite[i];
        if (w == 0)
            continue;
        const double ratio = double(sheetWhite[i]) / double(w);
        sheetlessWhite[i] = UINT(double(w) * ratio);
    }
}

void CScanningDlg::SetFixedAdjustValues(CScannerZelto* s)
{
    static const BYTE kGains[6] = {157, 132, 85, 157, 132, 85};
    static const WORD kLeds[3] = {290, 407, 232};
    // The six entries run from AFE_FRONT_RED in the AFE_GROUP_CURRENT group, with offsets zeroed
    // and gains set. Each side gets the same three LED values before SetAdjustData is called.
    for (int i = 0; i < 6; i++)
    {
        s->byOffset[AFE_GROUP_CURRENT][AFE_FRONT_RED + i] = 0;
        s->byGain[AFE_GROUP_CURRENT][AFE_FRONT_RED + i] = kGains[i];
    }
    for (int side = 0; side < SIDES; side++)
        for (int c = 0; c < 3; c++)
            s->wLedInUse[side][LED_RED + c] = kLeds[c];
    s->SetAdjustData(s);
}

void CScanningDlg::ScanAndReceive(CScannerZelto* s)
{
    s->nScanMode = 0;
    s->bDuplex = m_nSideMode == 0;
    s->SetResolution(WORD(m_nResolution));
    s->wBitsPerSample = 8;
    if (m_nColorMode == 0 || m_nColorMode == 1)
    {
        s->wChannels = m_nColorMode == 0 ? 3 : 1;
        s->SetPixelsPerLine(s->GetMaxPixels());
        s->SetLineCount(s->GetMaxLines());
        s->byFilter = 3;
        s->bScannerFlag = 0;
    }
    else
        ShowError("invalid color mode");

    s->DefineScanMode();
    s->DefineFilterScanMode();
    s->DefineAddScanMode(TRUE);
    s->SetWindow(0, s);
    s->SetWindow(1, s);
    s->StartScan();

    // The whole image is queued in m_RawData before the status block is read. A failing status
    // read is dropped.
    s->ReadImageToQueue(m_RawData);
    try
    {
        CByteArray status;
        s->ReadScanStatusBlock(status);
    }
    catch (CCmdError* e)
    {
        delete e;
    }
    Receive(s);
}

void CScanningDlg::Receive(CScannerZelto* s)
{
    const BOOL simplex = m_nSideMode != 0;
    const BOOL colour = m_nColorMode == 0;
    const int channels = colour ? 3 : 1;
    // The scanner's channels and sides must still match the dialog's choice, or the line layout
    // below would not fit the data.
    if (s->wChannels != channels || (s->bDuplex != 0) == simplex)
        throw new CCmdError("invalid");

    CByteArray data;
    m_RawData.ReadAllData(data);
    const INT_PTR bytesPerLine = s->GetBytesPerLine();
    const INT_PTR size = data.GetSize();
    // The data must be whole lines. Unless bScanModeFlag is set, it must also hold at least nLines
    // lines; for example, 10 lines of 600 bytes need 6000 bytes.
    if (bytesPerLine <= 0 || size % bytesPerLine != 0 ||
        (!s->bScanModeFlag && size < INT_PTR(std::max(s->nLines, 0)) * bytesPerLine))
        throw new CCmdError(kLengthError);

    const int m = s->nPixelsPerLine;
    const int sides = simplex ? 1 : 2;
    const INT_PTR lines = size / bytesPerLine;
    // For example, 300 pixels in duplex colour give 300*2*3 = 1800 output bytes per line.
    const INT_PTR outBytes = INT_PTR(m) * sides * channels;
    if (lines <= 0 || outBytes <= 0)
        throw new CCmdError("no memory");
    std::vector<BYTE> image(size_t(outBytes * lines));

    std::vector<UINT> white, black;
    // Gray simplex takes its references from black.txt and white.txt only when both open.
    // Otherwise the image stays uncorrected.
    if (simplex && !colour)
    {
        std::vector<UINT> w, b;
        if (ReadValues("black.txt", b) && ReadValues("white.txt", w))
        {
            white.swap(w);
            black.swap(b);
        }
    }
    else
    {
        const CSumBuf* w = &m_White;
        const CSumBuf* b = &m_Black;
        if (!simplex && m_nMode == MODE_SHEET_CORRECTION)
        {
            w = &m_SheetlessWhite;
            b = &m_SheetlessBlack;
        }
        // A plain duplex gray scan uses no reference and stays uncorrected. Every other case
        // copies the chosen buffers, and an empty one disables correction below.
        if (simplex || colour || m_nMode != MODE_PLAIN || w != &m_White)
        {
            white = colour ? Interleaved(*w) : Cells(*w);
            black = colour ? Interleaved(*b) : Cells(*b);
        }
    }
    // No reference at all (a plain scan) leaves the image as read; a short one is said.
    BOOL correct = !white.empty() && !black.empty();
    if (correct && (INT_PTR(white.size()) < outBytes || INT_PTR(black.size()) < outBytes))
    {
        correct = FALSE;
        ShowError("reference too short");
    }

    for (INT_PTR y = 0; y < lines; y++)
    {
        BYTE* out = image.data() + y * outBytes;
        RearrangeLine(data.GetData() + y * bytesPerLine, int(bytesPerLine), out, m, !simplex, channels);
        if (correct)
            CorrectLine(out, int(outBytes), white.data(), black.data());
    }
    // The width is m pixels times the number of sides, so duplex puts side 0 and side 1 next to
    // each other in one row.
    if (SaveBmpFile(m_strPath, image.data(), m * sides, int(lines), s->wXResolution, colour ? 24 : 8,
                    int(outBytes)) != 0)
        throw new CCmdError("cannot write the image file");
}

void CScanningDlg::RearrangeLine(const BYTE* in, int inBytes, BYTE* out, int m, BOOL duplex, int channels)
{
    const int sides = duplex ? 2 : 1;
    // The line is zeroed first, so a line too short to rearrange is saved as black.
    std::fill(out, out + size_t(m) * sides * channels, BYTE(0));
    const int u = m / 3;
    const int planeBytes = inBytes / channels;
    const int groupSize = duplex ? 6 : 3;
    // Samples come in groups of three per side, one for each third of the line. Each group's
    // position counts back from the end of its third.
    if (u <= 0 || planeBytes < u * groupSize)
        return;
    // Where each sample of a group goes: (side, third), thirds counted from 0.
    static const int kSimplex[3][2] = {{0, 2}, {0, 0}, {0, 1}};
    static const int kDuplex[6][2] = {{0, 2}, {0, 0}, {1, 1}, {0, 1}, {1, 2}, {1, 0}};
    const int(*targets)[2] = duplex ? kDuplex : kSimplex;
    for (int g = 0; g < u; g++)
    {
        // Group 0 lands on the last pixel of each third, so the thirds fill from right to left.
        const int pixelInThird = u - 1 - g;
        for (int k = 0; k < groupSize; k++)
        {
            // With m = 300 and u = 100, simplex group 0 sample 0 goes to side 0, third 2, pixel
            // 99, which is out index 299.
            const int pixel = targets[k][0] * m + targets[k][1] * u + pixelInThird;
            const int sample = g * groupSize + k;
            if (channels == 1)
                out[pixel] = in[sample];
            else
                for (int c = 0; c < channels; c++)
                    out[pixel * channels + c] = in[(channels - 1 - c) * planeBytes + sample];
        }
    }
}

void CScanningDlg::CorrectLine(BYTE* line, int bytes, const UINT* white, const UINT* black)
{
    for (int d = 0; d < bytes; d++)
    {
        // Cells whose white is not above black keep their raw value.
        if (white[d] <= black[d])
            continue;
        const double gain = 3000.0 / double(white[d] - black[d]);
        // Black is scaled by 0.0625 before it is subtracted, and the result is clamped to 0..255.
        // For example, white 4000 and black 1000 give a gain of 1, so a raw 100 becomes 100 - 62.5
        // = 37.5, stored as 37.
        const double v = (double(line[d]) - double(black[d]) * 0.0625) * gain;
        line[d] = BYTE(std::clamp(v, 0.0, 255.0));
    }
}
