// The imprinter's test scan and cartridge move, and the printed length of an imprinter text.
#include <algorithm>
#include <cstring>
#include <memory>

#include "CCmdError.h"
#include "CImage.h"
#include "CMessageQueue.h"
#include "CScanner.h"

int CScanner::CountImprinterChars(const char* text)
{
    if (!text)
        return 0;
    int count = 0;
    for (const char* p = text; *p; p++)
    {
        if (*p == '[')
            continue;
        if (*p == '\\')
        {
            // An escape pair prints one character for the four direction codes, none otherwise.
            const char next = p[1];
            if (!next)
                break;
            if (next == 'd' || next == 'l' || next == 'r' || next == 'u')
                count++;
            p++;
            continue;
        }
        count++;
    }
    return count;
}

void CScanner::ImprinterTestScanSetup(CImage& image, BOOL print, const char* text)
{
    // A null text keeps the text already in the settings.
    if (text)
    {
        // The settings field holds its terminator.
        std::memset(szImprinterText, 0, sizeof(szImprinterText));
        std::strncpy(szImprinterText, text, sizeof(szImprinterText) - 1);
    }
    nScanMode = 0;
    // Duplex only in line order format 16; the image below is twice the pixel width then.
    bDuplex = byScanFormat == 16;
    wXResolution = wYResolution = 200;
    wBitsPerSample = 12;
    SetPixelsPerLine(GetMaxPixels());
    SetLineCount(GetMaxLines());
    bScannerFlag = 0;
    byFilter = 6;
    nAdditionalPage = 1;
    bImprinterOn = print;
    // Four per printed character: "12AB" gives 16; 0 when not printing.
    nImprinterLength = print ? 4 * CountImprinterChars(szImprinterText) : 0;
    bImprinterScan = 1;

    // Clears the imprinter scan flag and the additional page set above; each failure path calls it
    // before leaving.
    auto abandon = [this] {
        bImprinterScan = 0;
        nAdditionalPage = 0;
    };
    try
    {
        DefineScanMode();
        DefineFilterScanMode();
        DefineAddScanMode(FALSE);
        DefineImprinterScanMode();
        SetWindow(0, this);
        SetWindow(1, this);
        StartScan();
        const int bytesPerLine = GetBytesPerLine(nPixelsPerLine);
        if (!image.Create((bDuplex ? 2 : 1) * nPixelsPerLine, bytesPerLine, nLines, wBitsPerSample, wChannels, 1))
        {
            abandon();
            // The int thrown here is not caught by the CCmdError handler below, so the flags are
            // cleared first.
            throw 0;
        }
        CMessageQueue blocks(TRUE);
        ReadImageToQueue(blocks);
        CByteArray data;
        blocks.ReadAllData(data);
        if (data.IsEmpty())
        {
            abandon();
            throw 0;
        }
        // Copies no more than the image holds; shorter data leaves the rest of the image as Create
        // left it.
        std::memcpy(image.GetData(), data.GetData(), std::min<size_t>(size_t(data.GetSize()), image.GetDataSize()));
    }
    catch (CCmdError*)
    {
        abandon();
        // The same error pointer is rethrown for the caller to delete.
        throw;
    }
}

void CScanner::MoveImprinterCartridge()
{
    // One additional page must be set before DefineAddScanMode, which ObjectPosition follows.
    nAdditionalPage = 1;
    DefineAddScanMode(FALSE);
    ObjectPosition(1);
}
