// One page of image data made as it is read: each READ packs the lines it moves, so memory stays at
// a few cached lines whatever the page size. Rows that see the same reflectances share their
// packed lines; a seeded choice among a few noise patterns keeps neighbouring lines apart.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "SimFrontEnd.h"
#include "SimMedia.h"

struct SimPageLayout
{
    int xres = 600;
    int yres = 600;
    int pixels = 0;   // per side
    int lines = 0;    // lines of the page
    int bits = 8;     // 8, 12 or 16
    int channels = 1; // 1 gray, 3 colour
    int sides = 1;
    // The sensor's raw line per side as (optical, dummy) runs, for a window of exactly that many
    // cells (empty: every cell is optical), and whether its duplex 12-bit lines come chip by chip.
    std::vector<int> dummyRuns;
    bool chipOrder = false;

    // Bytes of one plane and of one line, as the tool computes them.
    size_t PlaneBytes() const;
    size_t LineBytes() const { return size_t(channels) * PlaneBytes(); }
};

// Where the sheet lies in the page: its first line (negative when the leading edge is cropped)
// and its length in lines. The back side's rows are shifted by backShift lines.
struct SimSheetPlacement
{
    SimSheet sheet;
    int firstLine = 0;
    int lines = 0;
    int backShift = 0;
};

// The byte at an offset of a patterned flat page: no two nearby offsets alike, so a byte read out of
// place shows.
inline BYTE SimPagePatternByte(size_t offset)
{
    return BYTE((DWORD(offset) * 2654435761u) >> 24);
}

class SimPageStream
{
public:
    // A page of the front end's lines: a feed scan over a placed sheet, or a static scan that
    // sees one target (a sheet's body, or the backing when there is no sheet) on every line.
    void Begin(const SimPageLayout& layout, const SimLineSetup& setup, const SimPhysicalFaults& faults,
               std::optional<SimSheetPlacement> feed, std::optional<SimSheet> staticTarget);
    // A flat page of the given size in bytes, independent of the models (a transfer test knob);
    // patterned, each byte is SimPagePatternByte of its offset in the page instead of the level.
    void BeginFlat(size_t bytes, BYTE level, bool patterned = false);
    void Reset();

    // Moves up to n bytes of the page into dst and answers the count.
    size_t Read(BYTE* dst, size_t n);
    size_t Size() const { return m_size; }
    size_t Position() const { return m_pos; }
    size_t LineBytes() const { return m_lineBytes; }
    const SimPageLayout& Layout() const { return m_layout; }
    // The line a byte offset falls in.
    size_t LineOf(size_t offset) const { return m_lineBytes ? offset / m_lineBytes : 0; }

    static constexpr unsigned kNoiseVariants = 8;
    static constexpr size_t kMaxCachedRows = 16;

private:
    int RowKey(int side, int line) const;
    const std::vector<BYTE>& Line(int line);
    void BuildRow(int key0, int key1, std::vector<std::vector<BYTE>>& variants);
    void Reflectances(int side, int key, std::vector<float>& out) const;
    void RawSide(int side, int colour, const float* reflectance, unsigned variant, WORD* out) const;

    SimPageLayout m_layout;
    SimLineSetup m_setup;
    SimPhysicalFaults m_faults;
    std::optional<SimSheetPlacement> m_feed;
    std::optional<SimSheet> m_static;
    std::map<BYTE, std::vector<WORD>> m_shading;
    bool m_flat = false;
    bool m_flatPatterned = false;
    BYTE m_flatLevel = 0;
    std::vector<BYTE> m_flatLine;
    size_t m_size = 0;
    size_t m_pos = 0;
    size_t m_lineBytes = 0;
    int m_cells = 0; // optical cells per side
    bool m_dummies = false;
    std::map<std::pair<int, int>, std::vector<std::vector<BYTE>>> m_rows;
    SimFrontEnd m_frontEnd;
};
