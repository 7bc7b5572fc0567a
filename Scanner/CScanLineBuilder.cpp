/*
 * Assembles raw scan blocks into CMessageImage objects, one image per call holding every whole
 * line that the call completes. Build joins the tail kept from the previous block with the new
 * data. For sub-type 3 it copies the lines as they came; for the others it hands each line to
 * ConvertSegments. ConvertSegments uses the chip layouts from GetSegments to move the interleaved
 * chip samples to their pixel positions, then reverses each side. Bytes after the last whole line
 * stay in m_leftover, so the blocks of one scan must be fed in order with the same settings.
 */
#include "CScanLineBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CCmdError.h"
#include "CMessageImage.h"
#include "CSetting.h"

namespace
{
// Chips 1-3 of the front, then of the back, at full length.
const CScanLineBuilder::Segment kLayout01[2][3] = {
    {{FALSE, 22, TRUE, 1850, 4}, {TRUE, 1404, FALSE, 468, 2}, {TRUE, 1850, FALSE, 22, 5}},
    {{FALSE, 22, TRUE, 1850, 0}, {TRUE, 1404, FALSE, 468, 3}, {TRUE, 1850, FALSE, 22, 1}},
};
// Used only for sub-type 2; every other sub-type that reaches GetSegments gets kLayout01.
const CScanLineBuilder::Segment kLayout2[2][3] = {
    {{FALSE, 26, TRUE, 1702, 4}, {TRUE, 1728, FALSE, 0, 2}, {TRUE, 1674, FALSE, 54, 5}},
    {{FALSE, 26, TRUE, 1702, 0}, {TRUE, 1728, FALSE, 0, 3}, {TRUE, 1674, FALSE, 54, 1}},
};

// Counts only the valid parts of a chip, e.g. {TRUE, 1404, FALSE, 468} gives 1404.
int ValidPixels(const CScanLineBuilder::Segment& c)
{
    return (c.bValidA ? c.nLengthA : 0) + (c.bValidB ? c.nLengthB : 0);
}

void Mirror(BYTE* line, int from, int count, int limit)
{
    // Bounded to the line: a window narrower than the layout must not be written past.
    const int end = std::min(from + count, limit);
    if (from < end)
        std::reverse(line + from, line + end);
}
} // namespace

void CScanLineBuilder::GetSegments(int subType, int side, int xResolution, Segment out[3])
{
    const Segment(&layout)[2][3] = subType == 2 ? kLayout2 : kLayout01;
    for (int c = 0; c < 3; ++c)
    {
        out[c] = layout[side][c];
        // Only 300 halves the lengths, e.g. 1850 becomes 925 and 22 becomes 11; nOrder is kept
        // either way.
        if (xResolution == 300)
        {
            out[c].nLengthA /= 2;
            out[c].nLengthB /= 2;
        }
    }
}

CMessageImage* CScanLineBuilder::Build(const CSetting& s, const BYTE* data, size_t size)
{
    const int bpl = s.nBytesPerLine;
    // nBytesPerLine divides the byte count below, so it must be positive.
    if (bpl <= 0)
        throw new CCmdError("Software error");
    const size_t line = size_t(bpl);
    const size_t head = m_leftover.size();
    const size_t total = head + size;
    // Example: bpl 1000, 300 bytes left over and a 2500-byte block give 2800 bytes and 2 lines,
    // with 800 bytes carried on.
    const size_t lines = total / line;
    // Without one whole line the block is only appended to the leftover.
    if (lines == 0)
    {
        m_leftover.insert(m_leftover.end(), data, data + size);
        return NULL;
    }

    const int channels = std::max<int>(s.wChannels, 1);
    // Planar lines: each plane is a stride of its own, so the image holds the raw line as it came.
    const int stride = bpl % channels == 0 ? bpl / channels : bpl;
    const int width = (s.bDuplex ? 2 : 1) * s.nPixelsPerLine;
    auto image = std::make_unique<CMessageImage>(width, stride, int(lines), s.wBitsPerSample, channels, 1);
    // Each image row must take a full raw line, since both copy paths write line bytes per row.
    if (!image->IsCreated() || size_t(image->GetBytesPerLine()) < line)
        throw new CCmdError("Not enough memory.");

    BYTE* out = image->GetData();
    // Line 0 may start in the leftover; every later line lies wholly in the block.
    const BYTE* first = data;
    if (head)
    {
        m_line.assign(m_leftover.begin(), m_leftover.end());
        m_line.insert(m_line.end(), data, data + (line - head));
        first = m_line.data();
    }
    const size_t lineBytes = size_t(image->GetBytesPerLine());
    if (m_nSubType == 3)
    {
        std::memcpy(out, first, line);
        const BYTE* rest = data + (line - head);
        if (lines > 1 && lineBytes == line)
            std::memcpy(out + line, rest, (lines - 1) * line);
        else
            for (size_t y = 1; y < lines; ++y)
                std::memcpy(out + y * lineBytes, rest + (y - 1) * line, line);
    }
    else
    {
        // Cleared first because ConvertSegments stores only valid, in-limit pixels; every other
        // position stays zero.
        std::memset(out, 0, lineBytes * lines);
        ConvertSegments(s, first, out, width, stride);
        const BYTE* rest = data + (line - head);
        for (size_t y = 1; y < lines; ++y)
            ConvertSegments(s, rest + (y - 1) * line, out + y * lineBytes, width, stride);
    }

    const size_t used = lines * line - head; // bytes of this block now in the image
    // In the example above, 800 bytes.
    m_leftover.assign(data + used, data + size);
    return image.release();
}

void CScanLineBuilder::ConvertSegments(const CSetting& s, const BYTE* raw, BYTE* line, int width,
                                       int stride) const
{
    Segment chips[2][3];
    GetSegments(m_nSubType, 0, s.wXResolution, chips[0]);
    GetSegments(m_nSubType, 1, s.wXResolution, chips[1]);
    const int sides = s.bDuplex ? 2 : 1;
    const int limit = std::min(width, stride);
    // Counts invalid parts too, so the back always starts at the same offset:
    // 22+1850+1404+468+1850+22 = 5616 for kLayout01 at full length.
    int frontTotal = 0;
    for (const Segment& c : chips[0])
        frontTotal += c.nLengthA + c.nLengthB;

    // The chips in the order of their samples, with where each starts in the line.
    struct Visit
    {
        const Segment* chip;
        int start;
    } visits[6];
    int count = 0;
    for (int side = 0; side < sides; ++side)
    {
        // Each chip starts after the valid pixels of the chips before it on its side.
        int at = side ? frontTotal : 0;
        for (const Segment& c : chips[side])
        {
            visits[count++] = {&c, at};
            at += ValidPixels(c);
        }
    }
    // After sorting, visits follow the raw byte order, one sample per chip in turn; simplex
    // kLayout01 gives orders 2, 4, 5: the middle chip, then the first, then the third.
    std::sort(visits, visits + count, [](const Visit& a, const Visit& b) { return a.chip->nOrder < b.chip->nOrder; });

    // Samples per chip in each plane: the width split evenly over the visited chips.
    const int chipLength = width / count;
    const int planeBytes = stride;
    const int rawPlane = s.nBytesPerLine / std::max<int>(s.wChannels, 1);
    const int planes = std::max<int>(s.wChannels, 1);
    for (int plane = 0; plane < planes; ++plane)
    {
        const BYTE* in = raw + size_t(plane) * size_t(rawPlane);
        const BYTE* inEnd = in + rawPlane;
        BYTE* dst = line + size_t(plane) * size_t(planeBytes);
        int next[6];
        for (int v = 0; v < count; ++v)
            next[v] = visits[v].start;
        // Stops when fewer than count bytes are left in the plane, so no read runs past it.
        for (int p = 0; p < chipLength && in + count <= inEnd; ++p)
            for (int v = 0; v < count; ++v)
            {
                const BYTE b = *in++;
                const Segment& c = *visits[v].chip;
                // p is in part A below nLengthA and in part B below nLengthA + nLengthB; samples
                // past both are dropped.
                const bool valid = p < c.nLengthA ? c.bValidA : (p < c.nLengthA + c.nLengthB && c.bValidB);
                if (!valid)
                    continue;
                // Positions past limit are counted but not stored.
                if (next[v] < limit)
                    dst[next[v]] = b;
                ++next[v];
            }
        int frontValid = 0, backValid = 0;
        for (int c = 0; c < 3; ++c)
        {
            frontValid += ValidPixels(chips[0][c]);
            backValid += ValidPixels(chips[1][c]);
        }
        // The front is reversed over its valid pixels, e.g. 1850+1404+1850 = 5104 for kLayout01;
        // the back is reversed the same way from frontTotal.
        Mirror(dst, 0, frontValid, limit);
        if (sides == 2)
            Mirror(dst, frontTotal, backValid, limit);
    }
}
