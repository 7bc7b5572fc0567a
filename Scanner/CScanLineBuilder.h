// Turns raw scan data into images by the scanner's line layout: plain lines (sensor sub-type 3) or the
// chip segments of sub-types 0 to 2. Keeps the part of a line that a block cut off for the next block.
#pragma once

#include <vector>

#include "WinTypes.h"

class CMessageImage;
class CSetting;

class CScanLineBuilder
{
public:
    // Segment record of one sensor chip.
    struct Segment
    {
        BOOL bValidA;
        int nLengthA;
        BOOL bValidB;
        int nLengthB;
        int nOrder; // position of the chip's sample within each group of six
    };

    explicit CScanLineBuilder(int subType) : m_nSubType(subType) {}

    // The whole lines of the leftover followed by the block, as one image; NULL when they hold no whole
    // line. Throws a CCmdError when the settings give no line length or the image cannot be had.
    CMessageImage* Build(const CSetting& s, const BYTE* data, size_t size);

    size_t GetLeftoverSize() const { return m_leftover.size(); }
    void DropLeftover() { m_leftover.clear(); }

    // The three chips of one side of a segment layout at an X resolution.
    static void GetSegments(int subType, int side, int xResolution, Segment out[3]);

private:
    void ConvertSegments(const CSetting& s, const BYTE* raw, BYTE* line, int width, int stride) const;

    int m_nSubType;
    std::vector<BYTE> m_leftover;
    std::vector<BYTE> m_line; // a line cut by a block boundary, put together
};
