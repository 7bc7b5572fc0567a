/*
 * Produces a page's image bytes on demand as the tool reads them. Begin works out the line size,
 * page size and whether the window includes dummy cells. Read then walks the byte range line by
 * line, and Line gives each line a row key per side from where that line falls on the sheet. Lines
 * with the same pair of keys share one cached set of packed lines, one per noise variant. BuildRow
 * fills such a set: Reflectances gives each cell's reflectance, RawSide turns that into samples
 * through the front end, and Pack writes the samples at the layout's bit depth.
 */
#include "SimPageStream.h"

#include <algorithm>
#include <cstring>

namespace
{
// Row keys 1, 2 and 4 are sheet bands that Reflectances maps to lead, trail and stripe levels; any
// other key inside the sheet reads the body level.
enum RowKeys
{
    ROW_BEFORE = 0, // the backing before the leading edge, or a static scan's target
    ROW_AFTER = 5,  // the fill after the trailing edge
};

// The sensor's native cell count measured in mm at 600 dpi; sheets are centred on this width.
constexpr double kSensorMm = SimFrontEnd::kNativePixels * 25.4 / 600;

// Hashes the line number into 0..kNoiseVariants-1, so a given line always gets the same noise
// pattern while neighbouring lines usually get different ones.
unsigned Variant(int line)
{
    unsigned long long x = unsigned(line) * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ULL;
    return unsigned(x >> 32) % SimPageStream::kNoiseVariants;
}

void Pack(const WORD* samples, size_t count, int bits, BYTE* out)
{
    // The 8-bit case drops the low 4 bits of each sample.
    if (bits == 8)
    {
        for (size_t i = 0; i < count; i++)
            out[i] = BYTE(samples[i] >> 4);
        return;
    }
    // The 16-bit case writes each sample high byte first.
    if (bits == 16)
    {
        for (size_t i = 0; i < count; i++)
        {
            out[2 * i] = BYTE(samples[i] >> 8);
            out[2 * i + 1] = BYTE(samples[i]);
        }
        return;
    }
    // Any other depth is packed as 12 bits: two samples go into three bytes, low bits first. For
    // example, 0xABC and 0x123 become BC 3A 12.
    size_t i = 0;
    for (; i + 1 < count; i += 2, out += 3)
    {
        out[0] = BYTE(samples[i]);
        out[1] = BYTE((samples[i] >> 8) | (samples[i + 1] << 4));
        out[2] = BYTE(samples[i + 1] >> 4);
    }
    // An odd last sample takes two bytes: its low byte, then its high nibble.
    if (i < count)
    {
        out[0] = BYTE(samples[i]);
        out[1] = BYTE(samples[i] >> 8);
    }
}
} // namespace

size_t SimPageLayout::PlaneBytes() const
{
    // Rounds the plane's bits up to a multiple of 16 and then converts to bytes. For example, 1
    // side, 12 bits and 101 pixels gives 1212 bits, which rounds to 1216 bits, or 152 bytes.
    return ((size_t(sides) * size_t(bits) * size_t(pixels) + 15) & ~size_t(15)) / 8;
}

void SimPageStream::Reset()
{
    m_feed.reset();
    m_static.reset();
    m_rows.clear();
    m_flat = false;
    m_flatLine.clear();
    m_size = m_pos = m_lineBytes = 0;
}

void SimPageStream::Begin(const SimPageLayout& layout, const SimLineSetup& setup, const SimPhysicalFaults& faults,
                          std::optional<SimSheetPlacement> feed, std::optional<SimSheet> staticTarget)
{
    Reset();
    m_layout = layout;
    m_setup = setup;
    if (setup.shading)
        m_shading = *setup.shading;
    // Points the setup at the stream's own copy of the shading table, so the table stays valid
    // after the caller's setup is gone.
    m_setup.shading = &m_shading;
    m_faults = faults;
    int raw = 0, optical = 0;
    // dummyRuns holds (optical, dummy) pairs, and an odd trailing entry is ignored. For example,
    // {100,4,100,4} gives optical 200 and raw 208.
    for (size_t i = 0; i + 1 < layout.dummyRuns.size(); i += 2)
    {
        optical += layout.dummyRuns[i];
        raw += layout.dummyRuns[i] + layout.dummyRuns[i + 1];
    }
    // A narrower window is the unit's optical line: it leaves the dummy cells out.
    m_dummies = raw > 0 && raw == layout.pixels;
    m_cells = m_dummies ? optical : layout.pixels;
    m_setup.pixels = m_cells;
    m_feed = std::move(feed);
    m_static = std::move(staticTarget);
    m_lineBytes = layout.LineBytes();
    // A negative line count gives an empty page.
    m_size = m_lineBytes * size_t(std::max(layout.lines, 0));
    if (m_size && faults.partialLineBytes)
        m_size += std::min<size_t>(faults.partialLineBytes, m_lineBytes - 1);
}

void SimPageStream::BeginFlat(size_t bytes, BYTE level, bool patterned)
{
    Reset();
    m_flat = true;
    m_flatPatterned = patterned;
    m_flatLevel = level;
    m_size = bytes;
}

size_t SimPageStream::Read(BYTE* dst, size_t n)
{
    // Clamps the read to the bytes left. At the end of the page it therefore returns 0 without
    // touching dst.
    n = std::min(n, m_size - m_pos);
    if (m_flat)
    {
        if (m_flatPatterned)
            for (size_t i = 0; i < n; ++i)
                dst[i] = SimPagePatternByte(m_pos + i);
        else
            std::memset(dst, m_flatLevel, n);
        m_pos += n;
        return n;
    }
    size_t done = 0;
    while (done < n)
    {
        const size_t line = m_pos / m_lineBytes;
        const size_t at = m_pos % m_lineBytes;
        // The returned reference is used before the next Line call, and that next call may clear
        // the cache.
        const std::vector<BYTE>& bytes = Line(int(line));
        const size_t part = std::min(n - done, m_lineBytes - at);
        std::memcpy(dst + done, bytes.data() + at, part);
        done += part;
        m_pos += part;
    }
    return n;
}

int SimPageStream::RowKey(int side, int line) const
{
    // A static scan, or a page with no sheet, uses one key for every line.
    if (!m_feed)
        return ROW_BEFORE;
    const SimSheetPlacement& f = *m_feed;
    // Back-side rows are offset by backShift lines before being placed on the sheet.
    const int y = line - (side ? f.backShift : 0);
    if (y < f.firstLine)
        return ROW_BEFORE;
    if (y >= f.firstLine + f.lines)
        return ROW_AFTER;
    int band = 0;
    // Samples the sheet at the middle of the row in mm and uses the band that Level reports there
    // as the key.
    f.sheet.Level(side, (y - f.firstLine + 0.5) * f.sheet.lengthMm / std::max(f.lines, 1), &band);
    return band;
}

const std::vector<BYTE>& SimPageStream::Line(int line)
{
    const int key0 = RowKey(0, line);
    const int key1 = m_layout.sides > 1 ? RowKey(1, line) : 0;
    // The second key is 0 on a simplex page, so only the front side affects caching.
    auto it = m_rows.find({key0, key1});
    if (it == m_rows.end())
    {
        // A sheet with many distinct rows must not grow the cache without bound.
        if (m_rows.size() >= kMaxCachedRows)
            m_rows.clear();
        it = m_rows.emplace(std::make_pair(key0, key1), std::vector<std::vector<BYTE>>()).first;
        BuildRow(key0, key1, it->second);
    }
    return it->second[Variant(line)];
}

void SimPageStream::Reflectances(int side, int key, std::vector<float>& out) const
{
    // Every cell starts at the backing level. It stays there with no sheet, outside the sheet's
    // width, and before the leading edge of a feed scan.
    out.assign(size_t(m_cells), float(SimMediaLevels::kBacking));
    const SimSheet* sheet = m_feed ? &m_feed->sheet : (m_static ? &*m_static : nullptr);
    if (!sheet)
        return;
    double level;
    if (key == ROW_AFTER)
    {
        // A negative postFill leaves the area after the trailing edge at the backing level.
        if (sheet->postFill >= 0)
            out.assign(out.size(), float(sheet->postFill));
        return;
    }
    // On a static scan ROW_BEFORE is not skipped: it falls through to the default case and reads
    // the body level.
    if (key == ROW_BEFORE && m_feed)
        return;
    const SimFace& face = side ? sheet->back : sheet->front;
    switch (key)
    {
    case 1: level = face.leadLevel; break;
    case 2: level = face.trailLevel; break;
    case 4: level = face.stripeLevel; break;
    default: level = face.body; break;
    }
    // The sheet is centred on the sensor and moved sideways by sheetShiftMm.
    const double left = (kSensorMm - sheet->widthMm) / 2 + m_faults.sheetShiftMm;
    const double right = left + sheet->widthMm;
    const double middle = kSensorMm / 2;
    const bool edgeBand = key == 1 || key == 2;
    for (int x = 0; x < m_cells; x++)
    {
        // Converts the cell's centre, counted from the window's first pixel, to mm at the layout's
        // x resolution. For example, at 300 dpi cell 0 of a window starting at 0 is about 0.042
        // mm.
        const double mm = (x + m_setup.firstPixel + 0.5) * 25.4 / m_layout.xres;
        if (mm < left || mm >= right)
            continue;
        // Text lines stop short of the sheet's sides.
        if (key == 4 && (mm < left + 15 || mm >= right - 15))
        {
            out[size_t(x)] = float(face.body);
            continue;
        }
        // This fault leaves only the half of the sensor before the middle showing the edge band.
        if (edgeBand && m_faults.edgeOneColumn && mm >= middle)
        {
            out[size_t(x)] = float(face.body);
            continue;
        }
        out[size_t(x)] = float(level);
    }
}

// One side's raw cells: the optical ones as the front end sees them, and the dummy cells, which
// are shielded from light and read the dark level of the optical cell that follows them.
void SimPageStream::RawSide(int side, int colour, const float* reflectance, unsigned variant, WORD* out) const
{
    if (!m_dummies)
    {
        m_frontEnd.Samples(m_setup, m_faults, side, colour, reflectance, variant, out);
        return;
    }
    const size_t cells = size_t(m_cells);
    std::vector<WORD> lit(cells), dark(cells);
    const std::vector<float> shielded(cells, 0.0f);
    m_frontEnd.Samples(m_setup, m_faults, side, colour, reflectance, variant, lit.data());
    // Both front-end passes use the same variant, so the dummy cells carry the same noise pattern
    // as the lit line.
    m_frontEnd.Samples(m_setup, m_faults, side, colour, shielded.data(), variant, dark.data());
    size_t at = 0;
    for (size_t i = 0; i + 1 < m_layout.dummyRuns.size(); i += 2)
    {
        const size_t optical = size_t(m_layout.dummyRuns[i]);
        std::copy(lit.begin() + long(at), lit.begin() + long(at + optical), out);
        out += optical;
        at += optical;
        // After the last optical run there is no following cell, so the index is clamped to the
        // last one.
        const WORD level = dark[std::min(at, dark.size() - 1)];
        out = std::fill_n(out, m_layout.dummyRuns[i + 1], level);
    }
}

void SimPageStream::BuildRow(int key0, int key1, std::vector<std::vector<BYTE>>& variants)
{
    // The front side's samples come first and the back side's follow; the front end fills each
    // side over the layout's full pixel count.
    const size_t count = size_t(m_layout.sides) * size_t(m_layout.pixels);
    std::vector<float> refl[2];
    Reflectances(0, key0, refl[0]);
    if (m_layout.sides > 1)
        Reflectances(1, key1, refl[1]);
    std::vector<WORD> samples(count), sent(count);
    const size_t planeBytes = m_layout.PlaneBytes();
    // Chips as they leave the sensor: each group of six samples holds one cell of every chip,
    // front chips 1-3 and back chips 1-3, read from the chips' far ends inwards.
    static const int kChipOfSample[6] = {5, 3, 1, 4, 2, 0};
    // Splits the duplex line into six equal chips: front chips are 0-2 and back chips are 3-5.
    // With per = 100, group 0 sends cells 599, 399, 199, 499, 299 and 99.
    const size_t per = count / 6;
    variants.assign(kNoiseVariants, std::vector<BYTE>(m_lineBytes));
    for (unsigned v = 0; v < kNoiseVariants; v++)
        for (int p = 0; p < m_layout.channels; p++)
        {
            for (int s = 0; s < m_layout.sides; s++)
                RawSide(s, p, refl[s].data(), v, samples.data() + size_t(s) * size_t(m_layout.pixels));
            const WORD* line = samples.data();
            if (m_layout.chipOrder && m_dummies && m_layout.sides == 2)
            {
                // Copying first keeps any tail beyond 6*per in its original order.
                sent = samples;
                for (size_t g = 0; g < per; g++)
                    for (size_t k = 0; k < 6; k++)
                        sent[6 * g + k] = samples[size_t(kChipOfSample[k]) * per + (per - 1 - g)];
                line = sent.data();
            }
            // Each colour plane goes at its own PlaneBytes offset within the line, matching
            // LineBytes = channels × PlaneBytes.
            Pack(line, count, m_layout.bits, variants[v].data() + size_t(p) * planeBytes);
        }
}
