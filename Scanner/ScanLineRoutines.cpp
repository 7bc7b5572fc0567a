#include "ScanLineRoutines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
inline WORD Sample12(const BYTE* in, int i)
{
    const BYTE* p = in + 3 * (i >> 1);
    return (i & 1) ? WORD((p[1] >> 4) | (p[2] << 4)) : WORD(p[0] | ((p[1] & 0x0F) << 8));
}

#if defined(__x86_64__)
// Eight samples from each 12 bytes: the two bytes of every sample moved into a 16-bit lane of its own,
// then the even lanes masked and the odd ones shifted down. Returns how many samples it did; every load
// of 16 bytes stays inside the n samples' bytes.
__attribute__((target("ssse3"))) int Expand12To16BitWide(WORD* out, const BYTE* in, int n, size_t bytes)
{
    const __m128i pairs = _mm_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
    const __m128i evenMask = _mm_setr_epi16(0x0FFF, 0, 0x0FFF, 0, 0x0FFF, 0, 0x0FFF, 0);
    const __m128i oddMask = _mm_setr_epi16(0, -1, 0, -1, 0, -1, 0, -1);
    int i = 0;
    for (; i + 8 <= n && 3 * size_t(i) / 2 + 16 <= bytes; i += 8)
    {
        const __m128i v =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * size_t(i) / 2)), pairs);
        const __m128i words =
            _mm_or_si128(_mm_and_si128(v, evenMask), _mm_and_si128(_mm_srli_epi16(v, 4), oddMask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
    }
    return i;
}

bool HasWideUnpack()
{
    // Asked once; the detection is run here, since this may be called before the library's own start-up.
    static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return wide;
}
#endif
} // namespace

void Expand12To16Bit(WORD* out, const BYTE* in, int n)
{
    if (!out || !in)
        return;
    static_assert(std::endian::native == std::endian::little, "the wide unpacking reads and writes little-endian");
    int i = 0;
    const size_t bytes = 3 * size_t(n / 2) + (n & 1 ? 2 : 0);
#if defined(__x86_64__)
    if (n > 0 && HasWideUnpack())
    {
        i = Expand12To16BitWide(out, in, n, bytes);
        in += 3 * size_t(i) / 2;
    }
#endif
    // The samples are a little-endian run of 12-bit fields: four at a time from one 8-byte load, as long
    // as the load stays inside the n samples' bytes.
    for (; i + 4 <= n && 3 * size_t(i) / 2 + 8 <= bytes; i += 4, in += 6)
    {
        uint64_t v;
        std::memcpy(&v, in, sizeof v);
        // Each field moved to a 16-bit lane of its own, the four stored at once (little-endian words).
        const uint64_t words = (v & 0xFFFull) | ((v & 0xFFF000ull) << 4) | ((v & 0xFFF000000ull) << 8) |
                               ((v & 0xFFF000000000ull) << 12);
        std::memcpy(out + i, &words, sizeof words);
    }
    for (; i + 1 < n; i += 2, in += 3)
    {
        out[i] = WORD(in[0] | ((in[1] & 0x0F) << 8));
        out[i + 1] = WORD((in[1] >> 4) | (in[2] << 4));
    }
    if (i < n)
        out[i] = WORD(in[0] | ((in[1] & 0x0F) << 8));
}

void UnpackSideChips(WORD* out, const BYTE* in, int n)
{
    if (!out || !in || n <= 0)
        return;
    // Where the six samples of a group go, as chips of the line: front 1-3 are 0-2, back 1-3 are 3-5.
    static const int kChipOfSample[6] = {5, 3, 1, 4, 2, 0};
    const int per = n / 6;
    for (int g = 0; g < per; ++g)
        for (int k = 0; k < 6; ++k)
            out[kChipOfSample[k] * per + (per - 1 - g)] = Sample12(in, 6 * g + k);
    for (int i = 6 * per; i < n; ++i)
        out[i] = Sample12(in, i);
}

void MakeGainTable(DWORD* values, int n, DWORD target)
{
    if (!values)
        return;
    const DWORD scaled = DWORD(uint64_t(target) * 256u);
    for (int i = 0; i < n; ++i)
        if (values[i])
            values[i] = scaled / values[i];
}

void ApplyShading(int* samples, const int* gains, const int* darks, int n)
{
    if (!samples || !gains || !darks)
        return;
    for (int i = 0; i < n; ++i)
    {
        // The sample is the cell's low half: the high half belongs to whoever packed the cell.
        const int64_t sample = int64_t(uint32_t(samples[i]) & 0xFFFFu);
        const int64_t diff = std::max<int64_t>(0, sample - darks[i]);
        const int64_t v = std::clamp<int64_t>((int64_t(gains[i]) * diff) >> 8, 0, 4095);
        samples[i] = int((uint32_t(samples[i]) & 0xFFFF0000u) | uint32_t(v));
    }
}

void AlignColorLines(WORD* line, int gap, int n) { AlignColorLines(line, gap, n, int64_t(n) * 2); }

void AlignColorLines(WORD* line, int64_t gap, int n, int64_t bound)
{
    if (!line || n <= 0)
        return;
    BYTE* bytes = reinterpret_cast<BYTE*>(line);
    auto move = [&](int64_t to, int64_t from)
    {
        if (from >= 0 && from + 2 <= bound && to + 2 <= bound)
            std::memmove(bytes + to, bytes + from, 2);
    };
    const int triplets = (n - 1) / 3 + 1;
    for (int k = 0; k < triplets; ++k)
    {
        move(6 * int64_t(k), 6 * int64_t(k) + 2 * gap);
        move(6 * int64_t(k) + 2, 6 * int64_t(k) + 2 + gap);
    }
}
