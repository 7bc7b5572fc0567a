#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CCmdError.h"
#include "CMessageImage.h"
#include "CScanLineBuilder.h"
#include "CSetting.h"

namespace
{
CSetting Format(int pixels, int bpl, BOOL duplex, int xres = 600, int channels = 1)
{
    CSetting s;
    s.nPixelsPerLine = pixels;
    s.nBytesPerLine = bpl;
    s.bDuplex = duplex;
    s.wXResolution = WORD(xres);
    s.wBitsPerSample = 8;
    s.wChannels = WORD(channels);
    return s;
}

std::vector<BYTE> Ramp(size_t n, int seed = 0)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = BYTE((i * 7 + size_t(seed)) % 251);
    return v;
}

std::vector<BYTE> Lines(const CMessageImage& image)
{
    const BYTE* p = image.GetData();
    return std::vector<BYTE>(p, p + size_t(image.GetBytesPerLine()) * size_t(image.GetHeight()));
}
} // namespace

TEST(CScanLineBuilder, PlainLinesCutByABlockAreCompletedByTheNext)
{
    // Duplex, 5616 pixels, 8 bits: the image is 11232 pixels wide and holds the raw lines unchanged.
    const CSetting s = Format(5616, 11232, TRUE);
    const std::vector<BYTE> raw = Ramp(11232 * 4);
    CScanLineBuilder b(3);
    const size_t cut = 11232 * 5 / 2;
    std::unique_ptr<CMessageImage> first(b.Build(s, raw.data(), cut));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 11232);
    EXPECT_EQ(first->GetHeight(), 2);
    EXPECT_EQ(b.GetLeftoverSize(), 11232u / 2);
    std::unique_ptr<CMessageImage> second(b.Build(s, raw.data() + cut, raw.size() - cut));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetHeight(), 2);
    EXPECT_EQ(b.GetLeftoverSize(), 0u);
    std::vector<BYTE> joined = Lines(*first);
    const std::vector<BYTE> rest = Lines(*second);
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_EQ(joined, raw);

    // Less than a line: no image, all of it kept.
    CScanLineBuilder small(3);
    EXPECT_EQ(small.Build(s, raw.data(), 100), nullptr);
    EXPECT_EQ(small.GetLeftoverSize(), 100u);
}

TEST(CScanLineBuilder, PlanarColourLinesKeepTheirPlanes)
{
    // Three planes of 2 x 100 bytes: the image's planes are the raw line's thirds.
    const CSetting s = Format(100, 600, TRUE, 300, 3);
    const std::vector<BYTE> raw = Ramp(600 * 3, 5);
    CScanLineBuilder b(3);
    std::unique_ptr<CMessageImage> image(b.Build(s, raw.data(), raw.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetBytesPerLine(), 600);
    EXPECT_EQ(image->GetSamplesPerPixel(), 3);
    EXPECT_EQ(image->GetDataSize(), 600u * 3);
    EXPECT_EQ(Lines(*image), raw);
}

TEST(CScanLineBuilder, NoLineLengthIsASoftwareError)
{
    const CSetting s = Format(5616, 0, TRUE);
    const BYTE data[16] = {};
    CScanLineBuilder b(3);
    try
    {
        delete b.Build(s, data, sizeof data);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        CString text;
        EXPECT_EQ(own->GetErrorMessage(text).Str(), "Software error");
    }
}

TEST(CScanLineBuilder, SegmentsOfSubTypeZeroGoToBothSidesMirrored)
{
    // Raw bytes of a duplex line come in groups of six, one per chip by its order number.
    const CSetting s = Format(5616, 11232, TRUE);
    std::vector<BYTE> raw(11232);
    auto value = [](int p, int order) { return BYTE((6 * p + order) % 251); };
    for (int p = 0; p < 1872; ++p)
        for (int order = 0; order < 6; ++order)
            raw[size_t(6 * p + order)] = value(p, order);

    // Expected: each chip's valid positions after those of the chips before it, each side mirrored.
    std::vector<BYTE> want(11232, 0);
    struct Run
    {
        int at, first, count, order;
    } runs[] = {
        {0, 22, 1850, 4},    {1850, 0, 1404, 2}, {3254, 0, 1850, 5},  // front
        {5616, 22, 1850, 0}, {7466, 0, 1404, 3}, {8870, 0, 1850, 1},  // back
    };
    for (const Run& r : runs)
        for (int i = 0; i < r.count; ++i)
            want[size_t(r.at + i)] = value(r.first + i, r.order);
    std::reverse(want.begin(), want.begin() + 5104);
    std::reverse(want.begin() + 5616, want.begin() + 5616 + 5104);

    CScanLineBuilder b(0);
    std::unique_ptr<CMessageImage> image(b.Build(s, raw.data(), raw.size()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Lines(*image), want);
}

TEST(CScanLineBuilder, SegmentWritesStayInsideNarrowAndHalfResolutionLines)
{
    struct Case
    {
        int subType, pixels, xres;
        BOOL duplex;
        int validFront;
    } cases[] = {
        {0, 2808, 300, FALSE, 2552}, // lengths halved at 300 dpi
        {2, 2592, 300, FALSE, 2552},
        // Windows narrower than the layout: only that nothing lands outside the line (the sanitizer
        // build sees any write past the image).
        {0, 1000, 600, TRUE, -1},
        {1, 300, 600, FALSE, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subType * 10000 + c.pixels);
        const int width = (c.duplex ? 2 : 1) * c.pixels;
        const CSetting s = Format(c.pixels, width, c.duplex, c.xres);
        std::vector<BYTE> raw(size_t(width) * 2, 0x40);
        CScanLineBuilder b(c.subType);
        std::unique_ptr<CMessageImage> image(b.Build(s, raw.data(), raw.size()));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetHeight(), 2);
        const std::vector<BYTE> out = Lines(*image);
        if (c.validFront < 0)
            continue;
        int valid = 0;
        for (int x = 0; x < c.pixels; ++x)
            valid += out[size_t(x)] == 0x40;
        EXPECT_EQ(valid, c.validFront);
    }
}
