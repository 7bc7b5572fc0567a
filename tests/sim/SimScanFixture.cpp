/*
 * These fixture helpers configure a scan on the simulated unit, run it, and unpack the returned
 * bytes into per-sample values for the tests to measure. `Configure` sets the resolution, size and
 * mode fields and sends both windows. `Registers` writes gain, offset and LED values and pushes
 * them with `SetAdjustData`. `ScanAndRead` scans, reads 1 MiB blocks until end of data, and splits
 * each line into 12-bit samples by plane, side and pixel, which `Min`, `Max` and `Mean` then walk.
 * `SenseOf` turns a thrown `CCmdError` into one number.
 */
#include "SimScanFixture.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "CCmdError.h"
#include "CMsgBuffer.h"

namespace
{
const int kBlock = 1 << 20;
} // namespace

int ScanPage::Min(int plane, int side) const
{
    // On an empty page the minimum stays at INT_MAX.
    int m = std::numeric_limits<int>::max();
    for (int y = 0; y < lines; y++)
        for (int x = 0; x < pixels; x++)
            m = std::min(m, At(y, plane, side, x));
    return m;
}

int ScanPage::Max(int plane, int side) const
{
    int m = std::numeric_limits<int>::min();
    for (int y = 0; y < lines; y++)
        for (int x = 0; x < pixels; x++)
            m = std::max(m, At(y, plane, side, x));
    return m;
}

double ScanPage::Mean(int plane, int side, int x) const
{
    double sum = 0;
    for (int y = 0; y < lines; y++)
        sum += At(y, plane, side, x);
    // A page with no lines gives 0 rather than dividing by zero.
    return lines ? sum / lines : 0;
}

DWORD SenseOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        // The sense key goes above bit 16 and ASC/ASCQ below it, so key 3 with 0x8000 gives
        // 0x038000. A call that does not throw gives 0, and other exception types pass through.
        return DWORD(own->GetSenseKey()) << 16 | own->GetASCAndASCQ();
    }
    return 0;
}

void SimScanTest::SetUp() { OpenScanner(); }

void SimScanTest::Configure(int dpi, int channels, int bits, bool duplex, int lines, bool autoSize)
{
    CScannerZelto& s = *scanner;
    s.SetResolution(WORD(dpi));
    // The line is 5104 pixels at 600 dpi, scaled down; 300 dpi gives 2552.
    s.SetPixelsPerLine(5104 * dpi / 600);
    s.SetLineCount(lines);
    s.nXOffset = s.nYOffset = 0;
    s.wBitsPerSample = WORD(bits);
    s.wChannels = WORD(channels);
    s.bDuplex = duplex;
    s.bScanModeFlag = autoSize;
    s.bScannerFlag = 0;
    s.byScanFormat = 16;
    s.DefineScanMode();
    s.DefineFilterScanMode();
    s.SetWindow(0, nullptr);
    s.SetWindow(1, nullptr);
}

void SimScanTest::Registers(const int gain[2], const int offset[2], const int led[2][3])
{
    CScannerZelto& s = *scanner;
    for (int side = 0; side < 2; side++)
        for (int c = 0; c < 3; c++)
        {
            // Each side's three colours sit in consecutive slots starting at its red slot; only
            // the first row of gain and offset is written.
            const int at = (side ? AFE_BACK_RED : AFE_FRONT_RED) + c;
            s.byGain[0][at] = BYTE(gain[side]);
            s.byOffset[0][at] = BYTE(offset[side]);
            s.wLedInUse[side][LED_RED + c] = WORD(led[side][c]);
        }
    s.SetAdjustData(nullptr);
}

void SimScanTest::Registers(int gain, int offset, int ledR, int ledG, int ledB)
{
    const int g[2] = {gain, gain}, o[2] = {offset, offset};
    const int l[2][3] = {{ledR, ledG, ledB}, {ledR, ledG, ledB}};
    Registers(g, o, l);
}

ScanPage SimScanTest::ScanAndRead(int window)
{
    CScannerZelto& s = *scanner;
    s.Scan(s.bDuplex != 0, window);
    ScanPage page;
    do
    {
        CMsgBuffer block(kBlock);
        s.ReadImageData(block);
        const BYTE* p = static_cast<const BYTE*>(block.GetData());
        page.bytes.insert(page.bytes.end(), p, p + block.GetSize());
    } while (!s.IsEndOfData());

    page.pixels = s.GetPixelsPerLine();
    page.sides = s.bDuplex ? 2 : 1;
    page.channels = s.wChannels;
    const size_t lineBytes = size_t(s.GetBytesPerLine());
    // Integer division drops a partial trailing line from `lines`, but its bytes stay in `bytes`.
    page.lines = int(page.bytes.size() / lineBytes);
    // Each line holds one plane per channel, and each plane holds sides * pixels samples.
    const size_t planeBytes = lineBytes / size_t(page.channels);
    const int count = page.sides * page.pixels;
    page.samples.resize(size_t(page.lines) * size_t(page.channels) * size_t(count));
    WORD* out = page.samples.data();
    for (int y = 0; y < page.lines; y++)
        for (int p = 0; p < page.channels; p++)
        {
            const BYTE* b = page.bytes.data() + size_t(y) * lineBytes + size_t(p) * planeBytes;
            for (int i = 0; i < count; i++)
            {
                // 8-bit samples shift up by 4 (255 becomes 4080). 12-bit samples pack two per
                // three bytes: the even one is the first byte plus the low nibble of the second
                // times 256 (0xFF, 0x0F gives 4095), and the odd one is the high nibble plus the
                // third byte times 16.
                if (s.wBitsPerSample == 8)
                    *out++ = WORD(b[i] << 4);
                else if (i % 2 == 0)
                    *out++ = WORD(b[i / 2 * 3] + (b[i / 2 * 3 + 1] & 0x0F) * 256);
                else
                    *out++ = WORD((b[i / 2 * 3 + 1] >> 4) + b[i / 2 * 3 + 2] * 16);
            }
        }
    return page;
}
