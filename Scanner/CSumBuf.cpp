/*
 * Holds a row of UINT cells, each a running sum of values over m_nLines accumulated lines, and
 * works on it in place. The accumulate methods add lines of bytes or words and count them, and
 * Normalize turns the sums into per-line averages with rounding. The arithmetic, statistics,
 * split, join, conversion and resize methods treat the cells as plain numbers and carry the line
 * count along where the code sets it. Splits and joins copy a source first when it is also an
 * output. Cells can be saved as decimal text or as four bytes each.
 */
#include "CSumBuf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "CFile.h"
#include "CInvalidArgException.h"

namespace
{
// Spreads items over bins as evenly as an error term allows (n >= k >= 1); the counts add up to n.
std::vector<int> Distribute(int bins, int items)
{
    // Example: 3 bins and 5 items: e is 0, -2, 0, -2, 0 at the start of each step, and the counts
    // come out {2, 2, 1}. With one bin, k is 0 and every item lands in that bin.
    std::vector<int> counts(size_t(bins), 0);
    const int k = bins - 1;
    const int m = items - 1;
    int e = 0;
    int bin = 0;
    for (int i = 0; i < items; i++)
    {
        // The min with k keeps any item past the last bin in that bin.
        counts[size_t(std::min(bin, k))]++;
        if (e > 0)
            e -= k;
        else if (e == 0 && m >= 2 * k)
            e -= k;
        else
        {
            e += m - k;
            bin++;
        }
    }
    return counts;
}

// The source cells of a split or join; copied first only when an output is the source itself.
const UINT* SourceCells(const CSumBuf& self, std::vector<UINT>& keep,
                        std::initializer_list<const CSumBuf*> outs)
{
    // If, say, even is this buffer, its cells are copied to keep before SetSize on even can change
    // them.
    for (const CSumBuf* out : outs)
        if (out == &self)
        {
            keep = self.Vector();
            return keep.data();
        }
    return self.GetData();
}

int Shorter(const CSumBuf& a, const CSumBuf& b)
{
    return int(std::min(a.GetSize(), b.GetSize()));
}

void WriteWhole(LPCSTR path, const void* bytes, size_t size)
{
    CFile file;
    // An open failure or a write error ends the call without telling the caller.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return;
    try
    {
        file.Write(bytes, UINT(size));
        file.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
        file.Abort();
    }
}
} // namespace

CSumBuf::CSumBuf(int cells)
{
    // A negative count gives an empty buffer.
    SetSize(std::max(cells, 0));
}

CSumBuf::CSumBuf(const CSumBuf& other) : CUIntArray(other), m_nLines(other.m_nLines) {}

CSumBuf& CSumBuf::operator=(const CSumBuf& other)
{
    Copy(other);
    return *this;
}

CSumBuf::~CSumBuf() = default;

void CSumBuf::Copy(const CSumBuf& other)
{
    // Self-copy is skipped so the vector is never assigned from itself.
    if (this == &other)
        return;
    Vector() = other.Vector();
    m_nLines = other.m_nLines;
}

void CSumBuf::Clear()
{
    std::fill(Vector().begin(), Vector().end(), 0u);
    m_nLines = 0;
}

void CSumBuf::Fill(UINT value)
{
    std::fill(Vector().begin(), Vector().end(), value);
}

// ---- accumulation

void CSumBuf::AccumulateBytes(const BYTE* line, int n)
{
    UINT* cells = GetData();
    // Only as many cells as both n and the buffer hold are summed; extra values in line are
    // ignored, but the line is still counted.
    const int count = std::min(n, int(GetSize()));
    for (int i = 0; i < count; i++)
        cells[i] += line[i];
    m_nLines++;
}

void CSumBuf::AccumulateBytes(const BYTE* data, int n, int stride, int lines)
{
    for (int l = 0; l < lines; l++)
        AccumulateBytes(data + ptrdiff_t(l) * stride, n);
}

void CSumBuf::AccumulateWords(const WORD* line, int n)
{
    UINT* cells = GetData();
    const int count = std::min(n, int(GetSize()));
    for (int i = 0; i < count; i++)
        cells[i] += line[i];
    m_nLines++;
}

void CSumBuf::AccumulateWords(const WORD* data, int n, int stride, int lines)
{
    // stride counts bytes, not words, so each step is taken on a byte pointer.
    const BYTE* base = reinterpret_cast<const BYTE*>(data);
    for (int l = 0; l < lines; l++)
        AccumulateWords(reinterpret_cast<const WORD*>(base + ptrdiff_t(l) * stride), n);
}

void CSumBuf::AccumulateWordsAverage(const WORD* data, int n, int stride, int lines)
{
    AccumulateWords(data, n, stride, lines);
    if (lines <= 0)
        return;
    UINT* cells = GetData();
    const int count = std::min(n, int(GetSize()));
    // Rounds to nearest: 10 summed over 3 lines gives (10 + 1) / 3 = 3. Cells that already held
    // sums before the call are divided too, and m_nLines keeps the added lines.
    for (int i = 0; i < count; i++)
        cells[i] = UINT((ULONGLONG(cells[i]) + UINT(lines) / 2) / UINT(lines));
}

void CSumBuf::Add(const CSumBuf& other)
{
    // An empty buffer takes the other's size, so adding into a fresh buffer copies it.
    if (IsEmpty())
        SetSize(other.GetSize());
    UINT* cells = GetData();
    const UINT* src = other.GetData();
    const int count = Shorter(*this, other);
    for (int i = 0; i < count; i++)
        cells[i] += src[i];
    m_nLines += other.m_nLines;
}

namespace
{
// Combines each of lines rows of 16-bit values, stride bytes apart, into the cells.
template <class Combine>
void CombineWordRows(CSumBuf& buf, const WORD* data, int n, int stride, int lines, Combine combine)
{
    UINT* cells = buf.GetData();
    const int count = std::min(n, int(buf.GetSize()));
    const BYTE* base = reinterpret_cast<const BYTE*>(data);
    for (int l = 0; l < lines; l++)
    {
        const WORD* line = reinterpret_cast<const WORD*>(base + ptrdiff_t(l) * stride);
        for (int i = 0; i < count; i++)
            cells[i] = combine(cells[i], UINT(line[i]));
    }
}
} // namespace

// A single line is a one-row call with stride 0.
void CSumBuf::MaxWithWords(const WORD* line, int n) { MaxWithWords(line, n, 0, 1); }

void CSumBuf::MaxWithWords(const WORD* data, int n, int stride, int lines)
{
    CombineWordRows(*this, data, n, stride, lines, [](UINT a, UINT b) { return std::max(a, b); });
}

void CSumBuf::MinWithWords(const WORD* line, int n) { MinWithWords(line, n, 0, 1); }

void CSumBuf::MinWithWords(const WORD* data, int n, int stride, int lines)
{
    CombineWordRows(*this, data, n, stride, lines, [](UINT a, UINT b) { return std::min(a, b); });
}

void CSumBuf::MaxWithCells(const CSumBuf& other)
{
    UINT* cells = GetData();
    const UINT* src = other.GetData();
    const int count = Shorter(*this, other);
    for (int i = 0; i < count; i++)
        cells[i] = std::max(cells[i], src[i]);
}

// ---- arithmetic

void CSumBuf::Subtract(const CSumBuf& other)
{
    UINT* cells = GetData();
    const UINT* src = other.GetData();
    const int count = Shorter(*this, other);
    for (int i = 0; i < count; i++)
        cells[i] = cells[i] > src[i] ? cells[i] - src[i] : 0;
    m_nLines = std::max(m_nLines - other.m_nLines, 1);
}

void CSumBuf::SubtractCells(const CSumBuf& other)
{
    UINT* cells = GetData();
    const UINT* src = other.GetData();
    const int count = Shorter(*this, other);
    // Unsigned, so 5 minus 7 wraps rather than stopping at 0.
    for (int i = 0; i < count; i++)
        cells[i] -= src[i];
}

void CSumBuf::SubtractFloor(const CSumBuf& other, UINT floor)
{
    UINT* cells = GetData();
    const UINT* src = other.GetData();
    const int count = Shorter(*this, other);
    for (int i = 0; i < count; i++)
    {
        const UINT d = cells[i] - src[i];
        cells[i] = d > floor ? d : floor;
    }
}

void CSumBuf::ClampLow(UINT floor, BOOL bSigned)
{
    // The signed compare reads cells with the top bit set as negative.
    for (UINT& cell : Vector())
        if (bSigned ? int(cell) < int(floor) : cell < floor)
            cell = floor;
}

void CSumBuf::SubtractClampLow(const CSumBuf& other, int floor)
{
    // Wrapped differences read as negative under the signed clamp: with floor 0, 5 minus 7 leaves
    // -2 and is raised to 0.
    SubtractCells(other);
    ClampLow(UINT(floor), TRUE);
}

void CSumBuf::Multiply(UINT factor)
{
    for (UINT& cell : Vector())
        cell *= factor;
}

void CSumBuf::MultiplyCells(const CSumBuf& other)
{
    UINT* cells = GetData();
    const UINT* src = other.GetData();
    const int count = Shorter(*this, other);
    for (int i = 0; i < count; i++)
        cells[i] *= src[i];
}

void CSumBuf::Divide(UINT divisor)
{
    // A zero divisor leaves the cells unchanged; DivideCells likewise skips each cell whose
    // divisor is 0.
    if (divisor == 0)
        return;
    for (UINT& cell : Vector())
        cell /= divisor;
}

void CSumBuf::DivideCells(const CSumBuf& other)
{
    UINT* cells = GetData();
    const UINT* src = other.GetData();
    const int count = Shorter(*this, other);
    for (int i = 0; i < count; i++)
        if (src[i] != 0)
            cells[i] /= src[i];
}

void CSumBuf::Normalize()
{
    // Zero or one line needs no division. Example: a sum of 7 over 2 lines becomes (7 + 1) / 2 =
    // 4, and m_nLines becomes 1.
    if (m_nLines == 1 || m_nLines <= 0)
        return;
    const ULONGLONG lines = ULONGLONG(m_nLines);
    for (UINT& cell : Vector())
        cell = UINT((cell + lines / 2) / lines);
    m_nLines = 1;
}

void CSumBuf::Reverse()
{
    std::reverse(Vector().begin(), Vector().end());
}

void CSumBuf::Abs()
{
    // Cells are read as signed: 0xFFFFFFFE, that is -2, becomes 2.
    for (UINT& cell : Vector())
        if (int(cell) < 0)
            cell = 0u - cell;
}

void CSumBuf::Differences()
{
    std::vector<UINT>& v = Vector();
    if (v.empty())
        return;
    // Each cell becomes itself minus its right neighbour, and the last cell is dropped: {10, 4, 1}
    // becomes {6, 3}.
    for (size_t i = 0; i + 1 < v.size(); i++)
        v[i] -= v[i + 1];
    v.pop_back();
}

// ---- statistics

UINT CSumBuf::GetMax(int* index) const
{
    const std::vector<UINT>& v = Vector();
    auto it = std::max_element(v.begin(), v.end());
    // An empty buffer gives index 0 and value 0; among equal values the first is taken.
    if (index)
        *index = it == v.end() ? 0 : int(it - v.begin());
    return it == v.end() ? 0 : *it;
}

UINT CSumBuf::GetMax(int start, int length) const
{
    const int count = int(GetSize());
    start = std::clamp(start, 0, count);
    // A negative length runs to the end; start is clamped into the buffer, so a start past the end
    // gives an empty range and 0.
    const int end = length < 0 ? count : int(std::min<ptrdiff_t>(ptrdiff_t(start) + length, count));
    UINT best = 0;
    for (int i = start; i < end; i++)
        best = std::max(best, Vector()[size_t(i)]);
    return best;
}

UINT CSumBuf::GetMin(int* index) const
{
    const std::vector<UINT>& v = Vector();
    auto it = std::min_element(v.begin(), v.end());
    if (index)
        *index = it == v.end() ? 0 : int(it - v.begin());
    // An empty buffer gives 0xFFFFFFFF, the same value GetMin(start, length) gives for an empty
    // range.
    return it == v.end() ? 0xFFFFFFFFu : *it;
}

UINT CSumBuf::GetMin(int start, int length) const
{
    const int count = int(GetSize());
    start = std::clamp(start, 0, count);
    const int end = length < 0 ? count : int(std::min<ptrdiff_t>(ptrdiff_t(start) + length, count));
    UINT best = 0xFFFFFFFFu;
    for (int i = start; i < end; i++)
        best = std::min(best, Vector()[size_t(i)]);
    return best;
}

ULONGLONG CSumBuf::GetTotal() const
{
    ULONGLONG total = 0;
    for (UINT cell : Vector())
        total += cell;
    return total;
}

UINT CSumBuf::GetAverage() const
{
    const long long n = (long long)GetSize() * m_nLines;
    if (n <= 0)
        return 0;
    // Averaged per line and cell with rounding: 20 over 4 cells and 2 lines is (20 + 4) / 8 = 3.
    return UINT((GetTotal() + ULONGLONG(n) / 2) / ULONGLONG(n));
}

int CSumBuf::FindNearest(UINT value) const
{
    const std::vector<UINT>& v = Vector();
    if (v.empty())
        AfxThrowInvalidArgException();
    int best = 0;
    UINT bestDiff = 0xFFFFFFFFu;
    for (size_t i = 0; i < v.size(); i++)
    {
        const UINT diff = v[i] > value ? v[i] - value : value - v[i];
        // Strict less-than keeps the earliest of equally near cells.
        if (diff < bestDiff)
        {
            bestDiff = diff;
            best = int(i);
        }
    }
    return best;
}

// ---- splitting and joining

void CSumBuf::SplitOddEven(CSumBuf& even, CSumBuf& odd) const
{
    std::vector<UINT> keep;
    const UINT* src = SourceCells(*this, keep, {&even, &odd});
    // An odd trailing cell is dropped: 5 cells give 2 even and 2 odd.
    const int half = int(GetSize()) / 2;
    const int lines = m_nLines;
    even.SetSize(half);
    odd.SetSize(half);
    for (int i = 0; i < half; i++)
    {
        even.GetData()[i] = src[2 * i];
        odd.GetData()[i] = src[2 * i + 1];
    }
    even.m_nLines = odd.m_nLines = lines;
}

void CSumBuf::SplitRGB(CSumBuf& r, CSumBuf& g, CSumBuf& b) const
{
    std::vector<UINT> keep;
    const UINT* src = SourceCells(*this, keep, {&r, &g, &b});
    const int third = int(GetSize()) / 3;
    const int lines = m_nLines;
    CSumBuf* outs[3] = {&r, &g, &b};
    for (int c = 0; c < 3; c++)
    {
        outs[c]->SetSize(third);
        UINT* dst = outs[c]->GetData();
        // Interleaved input: cell 3i + c goes to channel c, and cells past a multiple of 3 are
        // dropped.
        for (int i = 0; i < third; i++)
            dst[i] = src[3 * i + c];
        outs[c]->m_nLines = lines;
    }
}

void CSumBuf::SplitPlanes(CSumBuf& r, CSumBuf& g, CSumBuf& b) const
{
    std::vector<UINT> keep;
    const UINT* src = SourceCells(*this, keep, {&r, &g, &b});
    const int third = int(GetSize()) / 3;
    const int lines = m_nLines;
    CSumBuf* outs[3] = {&r, &g, &b};
    for (int c = 0; c < 3; c++)
    {
        // Consecutive input: the first third goes to r, the next to g and the last to b.
        outs[c]->Vector().assign(src + c * third, src + (c + 1) * third);
        outs[c]->m_nLines = lines;
    }
}

void CSumBuf::SplitFrontBack(CSumBuf& front, CSumBuf& back) const
{
    std::vector<UINT> keep;
    const UINT* src = SourceCells(*this, keep, {&front, &back});
    const int half = int(GetSize()) / 2;
    const int lines = m_nLines;
    front.Vector().assign(src, src + half);
    // For an odd size the last cell falls outside both halves.
    back.Vector().assign(src + half, src + 2 * half);
    front.m_nLines = back.m_nLines = lines;
}

void CSumBuf::SplitPlaneSides(CSumBuf front[3], CSumBuf back[3]) const
{
    CSumBuf planes[3];
    SplitPlanes(planes[0], planes[1], planes[2]);
    for (int c = 0; c < 3; c++)
        planes[c].SplitFrontBack(front[c], back[c]);
}

void CSumBuf::SplitSidesOfPlanes(CSumBuf& front, CSumBuf& back) const
{
    // Example: 12 cells make planes of 4, and front becomes r0 r1 g0 g1 b0 b1 from the front half
    // of each plane.
    CSumBuf f[3], b[3], pair;
    SplitPlaneSides(f, b);
    pair.Join(f[0], f[1]);
    front.Join(pair, f[2]);
    pair.Join(b[0], b[1]);
    back.Join(pair, b[2]);
}

void CSumBuf::Join(const CSumBuf& a, const CSumBuf& b)
{
    const int lines = a.m_nLines;
    // If a or b is this buffer, the join is built in a temporary first, since assigning into this
    // buffer would overwrite a source.
    if (&a == this || &b == this)
    {
        std::vector<UINT> joined(a.Vector());
        joined.insert(joined.end(), b.Vector().begin(), b.Vector().end());
        Vector().swap(joined);
    }
    else
    {
        Vector().assign(a.Vector().begin(), a.Vector().end());
        Vector().insert(Vector().end(), b.Vector().begin(), b.Vector().end());
    }
    // The result keeps a's line count, not the sum.
    m_nLines = lines;
}

void CSumBuf::JoinInto(const CSumBuf& a, const CSumBuf& b)
{
    const int lines = a.m_nLines;
    size_t at = 0;
    for (const CSumBuf* part : {&a, &b})
    {
        // Fills existing cells without resizing: the parts are written back to back and cut off at
        // the buffer's end, and the line count adds only a's. memmove allows a part to be this
        // buffer.
        const size_t n = std::min(part->Vector().size(), Vector().size() - at);
        if (n)
            std::memmove(GetData() + at, part->GetData(), n * sizeof(UINT));
        at += n;
    }
    m_nLines += lines;
}

void CSumBuf::JoinInto(const CSumBuf& a, const CSumBuf& b, const CSumBuf& c)
{
    const int lines = a.m_nLines;
    size_t at = 0;
    for (const CSumBuf* part : {&a, &b, &c})
    {
        const size_t n = std::min(part->Vector().size(), Vector().size() - at);
        if (n)
            std::memmove(GetData() + at, part->GetData(), n * sizeof(UINT));
        at += n;
    }
    m_nLines += lines;
}

void CSumBuf::CopyRange(CSumBuf& out, int from, int to) const
{
    const int count = int(GetSize());
    from = std::clamp(from, 0, count);
    // to is clamped to no less than from, so a reversed range gives an empty result; out gets this
    // buffer's line count.
    to = std::clamp(to, from, count);
    std::vector<UINT> range(Vector().begin() + from, Vector().begin() + to);
    out.Vector().swap(range);
    out.m_nLines = m_nLines;
}

// ---- conversion

void CSumBuf::ToWords(short* out, int n) const
{
    // Keeps the low 16 bits, read as signed; a negative n converts every cell.
    const int count = n < 0 ? int(GetSize()) : std::min(n, int(GetSize()));
    const UINT* cells = GetData();
    for (int i = 0; i < count; i++)
        out[i] = short(WORD(cells[i]));
}

void CSumBuf::ToWords(CWordArray& out) const
{
    out.SetSize(GetSize());
    std::transform(Vector().begin(), Vector().end(), out.Vector().begin(), [](UINT c) { return WORD(c); });
}

void CSumBuf::ToBytes(BYTE* out, int n) const
{
    const int count = n < 0 ? int(GetSize()) : std::min(n, int(GetSize()));
    const UINT* cells = GetData();
    for (int i = 0; i < count; i++)
        out[i] = BYTE(cells[i]);
}

void CSumBuf::ToBytes(CByteArray& out) const
{
    out.SetSize(GetSize());
    std::transform(Vector().begin(), Vector().end(), out.Vector().begin(), [](UINT c) { return BYTE(c); });
}

void CSumBuf::FromWords(const WORD* in, int n)
{
    // Writes no more cells than the buffer already holds; the CWordArray form resizes instead.
    const int count = n < 0 ? int(GetSize()) : std::min(n, int(GetSize()));
    UINT* cells = GetData();
    for (int i = 0; i < count; i++)
        cells[i] = in[i];
}

void CSumBuf::FromWords(const CWordArray& in)
{
    SetSize(in.GetSize());
    std::copy(in.Vector().begin(), in.Vector().end(), Vector().begin());
}

// ---- resizing

void CSumBuf::Resize(int n, int type)
{
    n = std::max(n, 0);
    const int count = int(GetSize());
    if (n == count)
        return;
    // Growing repeats cells and shrinking merges them; an equal size changes nothing.
    if (n > count)
        Enlarge(n);
    else
        Reduce(n, type);
}

void CSumBuf::Enlarge(int n)
{
    const int count = int(GetSize());
    // There is nothing to repeat, so an empty buffer is just sized.
    if (count == 0)
    {
        SetSize(n);
        return;
    }
    // Example: 3 cells grown to 5 are repeated {2, 2, 1} times, giving a a b b c.
    const std::vector<int> repeats = Distribute(count, n);
    std::vector<UINT> cells;
    cells.reserve(size_t(n));
    for (int i = 0; i < count; i++)
        cells.insert(cells.end(), size_t(repeats[size_t(i)]), Vector()[size_t(i)]);
    Vector().swap(cells);
}

void CSumBuf::Reduce(int n, int type)
{
    std::vector<UINT>& old = Vector();
    // An n of 0 or an unknown type just cuts the buffer to its first n cells.
    if (n == 0 || type < RESIZE_FIRST || type > RESIZE_ENVELOPE)
    {
        old.resize(size_t(n));
        return;
    }
    // Example: 5 cells reduced to 2 give spans {2, 3} and starts {0, 2, 5}; RESIZE_MEAN on {10,
    // 20, 30, 40, 50} yields (30 + 1) / 2 = 15 and (120 + 1) / 3 = 40.
    const std::vector<int> spans = Distribute(n, int(old.size()));
    std::vector<size_t> starts(size_t(n) + 1, 0);
    for (int j = 0; j < n; j++)
        starts[size_t(j) + 1] = starts[size_t(j)] + size_t(spans[size_t(j)]);

    std::vector<UINT> cells(static_cast<size_t>(n));
    auto first = [&](size_t j) { return old.begin() + ptrdiff_t(starts[j]); };
    auto last = [&](size_t j) { return old.begin() + ptrdiff_t(starts[j + 1]); };
    size_t j = 0;
    while (j < size_t(n))
    {
        switch (type)
        {
        case RESIZE_FIRST:
            cells[j] = *first(j);
            break;
        case RESIZE_MEAN:
        {
            ULONGLONG sum = 0;
            for (auto it = first(j); it != last(j); ++it)
                sum += *it;
            const ULONGLONG length = ULONGLONG(spans[j]);
            cells[j] = UINT((sum + length / 2) / length);
            break;
        }
        case RESIZE_MAX:
            cells[j] = *std::max_element(first(j), last(j));
            break;
        case RESIZE_MIN:
            cells[j] = *std::min_element(first(j), last(j));
            break;
        default: // envelope: two spans make one pair of cells, in the order the extremes occur
            if (j + 1 < size_t(n))
            {
                // Iterator order is position order. For {5, 1, 9, 3} over the pair, the minimum 1
                // comes before the maximum 9, so the cells become 1 then 9. A last span without a
                // partner keeps its maximum.
                auto lo = std::min_element(first(j), last(j + 1));
                auto hi = std::max_element(first(j), last(j + 1));
                cells[j] = lo < hi ? *lo : *hi;
                cells[j + 1] = lo < hi ? *hi : *lo;
                j++;
            }
            else
                cells[j] = *std::max_element(first(j), last(j));
            break;
        }
        j++;
    }
    old.swap(cells);
}

// ---- files

void CSumBuf::SaveText(LPCSTR path) const
{
    std::string text;
    text.reserve(Vector().size() * 8);
    char line[16];
    for (UINT cell : Vector())
    {
        // Cells are printed as signed decimal, one per line, so values above 0x7FFFFFFF appear
        // negative.
        const int len = std::snprintf(line, sizeof line, "%d\n", int(cell));
        text.append(line, size_t(len));
    }
    WriteWhole(path, text.data(), text.size());
}

void CSumBuf::SaveToFile(LPCSTR path, UINT flags) const
{
    // Only flags exactly equal to CFile::typeText select text; any other flags give the binary
    // form.
    if (flags == CFile::typeText)
    {
        SaveText(path);
        return;
    }
    std::vector<BYTE> bytes(Vector().size() * 4);
    for (size_t i = 0; i < Vector().size(); i++)
    {
        const UINT cell = Vector()[i];
        // Low byte first: 0x01020304 is written as 04 03 02 01.
        for (int b = 0; b < 4; b++)
            bytes[i * 4 + size_t(b)] = BYTE(cell >> (8 * b));
    }
    WriteWhole(path, bytes.data(), bytes.size());
}
