/*
 * Exercises CImage, which pairs a 68-byte image record with a CMemoryBlock that owns the pixel
 * data whenever the image allocated it itself. The record holds a size, a data pointer split into
 * two 32-bit halves, the geometry, the sample format, the plane layout, the resolutions and
 * reserved words. The tests start with the raw record layout and its constructors. They go on to
 * Create's stride rules and refusals, line addressing and the resizing setters, then MoveFrom,
 * Copy, comparison, Paste, and column and line deletion and extraction. SaveBmp comes last: its
 * files are checked byte by byte and then read back with ImageMagick through the helpers of
 * ImageFileReaders.h. Several tests write through GetLinePtr and rely on freshly created data
 * reading as zero.
 */
#include "CImage.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "ImageFileReaders.h"

using namespace imgtest;

namespace
{
// Writes start, start + 1, and so on into every byte of the data, stride padding included,
// wrapping past 255, so that byte i reads BYTE(start + i) and each moved byte shows where it came
// from.
void FillCounting(CImage& img, BYTE start = 0)
{
    for (DWORD i = 0; i < img.GetDataSize(); ++i)
        img.GetData()[i] = BYTE(start + i);
}

// Pins the record's byte layout so that it can be read as 17 DWORDs; any reordering or padding
// change breaks these offsets.
TEST(CImageRecord, LayoutKeepsEveryOffset)
{
    EXPECT_EQ(sizeof(tagQOZIMAGEINFO2), 68u);
    EXPECT_EQ(offsetof(tagQOZIMAGEINFO2, dwDataLow), 4u);
    EXPECT_EQ(offsetof(tagQOZIMAGEINFO2, dwHeight), 20u);
    EXPECT_EQ(offsetof(tagQOZIMAGEINFO2, dwStride), 24u);
    EXPECT_EQ(offsetof(tagQOZIMAGEINFO2, dwBitsPerSample), 32u);
    EXPECT_EQ(offsetof(tagQOZIMAGEINFO2, dwXResolution), 44u);
    EXPECT_EQ(offsetof(tagQOZIMAGEINFO2, dwReserved), 52u);

    CImage empty;
    // A default image has only two non-zero words: dwSize 68 at word 0 and a 1 at word 10 (offset
    // 40). The data pointer, sizes and resolutions are all zero.
    DWORD expect[17] = {68, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&empty.GetInfo(), expect, 68), 0);

    // The pointer goes out in two halves and comes back whole.
    BYTE foreign[16];
    tagQOZIMAGEINFO2 info = empty.GetInfo();
    // SetData stores the low 32 bits of the pointer in dwDataLow and the high 32 bits in
    // dwDataHigh. On a 32-bit build the high half is 0.
    info.SetData(foreign);
    EXPECT_EQ(info.GetData(), foreign);
    EXPECT_EQ(info.dwDataLow, DWORD(uintptr_t(foreign)));
    EXPECT_EQ(info.dwDataHigh, DWORD(uint64_t(uintptr_t(foreign)) >> 32));
}

// Building from a record takes its words as they are, including a data pointer that the image does
// not own.
TEST(CImageRecord, ConstructorsCopyThe52Or68Bytes)
{
    BYTE foreign[64] = {};
    tagQOZIMAGEINFO2 full{};
    full.dwSize = 68;
    full.SetData(foreign);
    full.dwWidth = 8;
    full.dwHeight = 8;
    full.dwStride = 8;
    full.dwDataSize = 64;
    full.dwBitsPerSample = 8;
    full.dwSamplesPerPixel = 1;
    full.dwPlaneLayout = 0;
    full.dwXResolution = 300;
    full.dwYResolution = 200;
    full.dwReserved[0] = 0x55;
    CImage a(full);
    EXPECT_EQ(std::memcmp(&a.GetInfo(), &full, 68), 0);
    EXPECT_EQ(a.GetLinePtr(2), foreign + 16);
    EXPECT_EQ(a.GetBlock().GetData(), nullptr); // the data is not the image's

    // The older record is the first 52 bytes of the new one; building from it leaves the 16
    // reserved bytes zero.
    tagQOZIMAGEINFO older;
    std::memcpy(&older, &full, 52);
    CImage b(older);
    EXPECT_EQ(std::memcmp(&b.GetInfo(), &full, 52), 0);
    EXPECT_EQ(b.GetInfo().dwReserved[0], 0u);
}

// Create rounds width * bits per sample * samples up to a whole 32-bit word for the stride, even
// though these forms store the samples as separate planes (layout 1). For example, 101 pixels of 8
// bits is 808 bits, rounded to 832, giving stride 104. Seven pixels of 24 bits is 168 bits,
// rounded to 192, giving stride 24, with three such plane lines per image line.
TEST(CImage, CreateFormsGiveTheirStrides)
{
    struct
    {
        const char* what;
        int width, height, bits, samples; // samples 0: the three-argument form
        int stride, bps, spp;
    } const cases[] = {
        {"8 bits", 100, 100, 8, 0, 100, 8, 1}, {"8 bits, 101 wide", 101, 100, 8, 0, 104, 8, 1},
        {"1 bit", 10, 3, 1, 0, 4, 1, 1},       {"4 bits", 9, 3, 4, 0, 8, 4, 1},
        {"24 bits", 7, 2, 24, 0, 24, 8, 3},    {"8 x 3", 10, 2, 8, 3, 32, 8, 3},
        {"8 x 1", 100, 100, 8, 1, 100, 8, 1},  {"16 x 1", 3, 2, 16, 1, 8, 16, 1},
    };
    for (const auto& c : cases)
    {
        CImage img;
        // Resolution and polarity are set before Create so that the test can see Create reset both
        // to 0.
        img.SetResolution(300);
        img.SetPolarity(1);
        ASSERT_TRUE(c.samples ? img.Create(c.width, c.height, c.bits, c.samples)
                              : img.Create(c.width, c.height, c.bits))
            << c.what;
        EXPECT_EQ(img.GetStride(), c.stride) << c.what;
        EXPECT_EQ(img.GetBitsPerSample(), c.bps) << c.what;
        EXPECT_EQ(img.GetSamplesPerPixel(), c.spp) << c.what;
        EXPECT_EQ(img.GetPlaneLayout(), 1) << c.what;
        EXPECT_EQ(img.GetBytesPerLine(), c.spp * c.stride) << c.what;
        // sized by line addressing, so every plane line of the last line is inside the block
        EXPECT_EQ(img.GetDataSize(), DWORD(c.spp * c.stride * c.height)) << c.what;
        EXPECT_EQ(img.GetData(), img.GetBlock().GetData()) << c.what;
        EXPECT_EQ(img.GetXResolution(), 0) << c.what;
        EXPECT_EQ(img.GetPolarity(), 0) << c.what;
    }
}

// The six-argument form takes width, stride, height, bits per sample, samples per pixel and plane
// layout. A refused call must leave the image empty: no data, width 0 and size 0.
TEST(CImage, CreateRefusesSizesThatDoNotFit)
{
    struct
    {
        int width, stride, height, bps, spp, layout;
    } const cases[] = {
        {10, 10, -1, 8, 1, 0},
        {-1, 10, 1, 8, 1, 0},
        {10, -10, 1, 8, 1, 0},
        {10, 10, 1, 8, 1, 2},
        {0x10000, 0x10000, 0x10000, 8, 1, 0}, // 4 GiB: past the record's 32-bit size
        {0x40000000, 0x40000000, 1, 8, 3, 1}, // three planes of 1 GiB: past an int per line
    };
    for (const auto& c : cases)
    {
        CImage img;
        EXPECT_FALSE(img.Create(c.width, c.stride, c.height, c.bps, c.spp, c.layout))
            << c.width << " " << c.height;
        EXPECT_EQ(img.GetData(), nullptr);
        EXPECT_EQ(img.GetWidth(), 0);
        EXPECT_EQ(img.GetDataSize(), 0u);
    }
    CImage img;
    // 0x7FFFFFFF pixels of 32 bits need about 8 GiB per line, far beyond an int of bytes; 16 bits
    // times 3 samples needs even more.
    EXPECT_FALSE(img.Create(0x7FFFFFFF, 1, 32)); // the aligned stride does not fit an int
    EXPECT_FALSE(img.Create(0x7FFFFFFF, 1, 16, 3));
    EXPECT_FALSE(img.Create(1 << 20, 1 << 12, 8)); // 4 GiB
}

TEST(CImage, SizeAndAddressing)
{
    CImage img;
    ASSERT_TRUE(img.Create(10, 12, 4, 8, 3, 0));
    EXPECT_EQ(img.GetBytesPerLine(), 12);
    EXPECT_EQ(img.GetLinePtr(3), img.GetData() + 36);
    EXPECT_EQ(img.GetPixelPtr(5, 2), img.GetData() + 29);
    // A line index equal to the height is out of range and gives nullptr.
    EXPECT_EQ(img.GetLinePtr(4), nullptr);
    // Planar layout 1 puts the three plane lines of a line one after another, so a line spans 3 *
    // 12 = 36 bytes.
    ASSERT_TRUE(img.Create(10, 12, 4, 8, 3, 1));
    EXPECT_EQ(img.GetBytesPerLine(), 36);
    EXPECT_EQ(img.GetLinePtr(1), img.GetData() + 36);
    // A negative vertical resolution copies the horizontal one.
    img.SetResolution(300, -1);
    EXPECT_EQ(img.GetXResolution(), 300);
    EXPECT_EQ(img.GetYResolution(), 300);
    img.SetResolution(300, 150);
    EXPECT_EQ(img.GetYResolution(), 150);

    // SetHeight and SetStride recompute the data size from the bytes per line (3 * stride) and
    // resize the block; for example, 6 * 3 * 16 = 288.
    ASSERT_TRUE(img.SetHeight(6));
    EXPECT_EQ(img.GetDataSize(), 6u * 36);
    ASSERT_TRUE(img.SetStride(16));
    EXPECT_EQ(img.GetDataSize(), 6u * 48);
    img.SetWidth(4);
    EXPECT_EQ(img.GetDataSize(), 6u * 48); // the record only
    // SetDataSize replaces the computed size outright, even below one line, and keeps the data in
    // the image's own block.
    ASSERT_TRUE(img.SetDataSize(7));
    EXPECT_EQ(img.GetDataSize(), 7u);
    EXPECT_EQ(img.GetData(), img.GetBlock().GetData());

    // Plane layout 2 is neither interleaved nor planar: bytes per line is -1, no line can be
    // addressed and resizing by height fails.
    tagQOZIMAGEINFO2 odd = img.GetInfo();
    odd.dwPlaneLayout = 2;
    CImage other(odd);
    EXPECT_EQ(other.GetBytesPerLine(), -1);
    EXPECT_EQ(other.GetLinePtr(0), nullptr);
    EXPECT_FALSE(other.SetHeight(2));
}

// MoveFrom hands over the record, the polarity and the block, and the data's owner becomes dst's
// block. src is reset to exactly a default image.
TEST(CImage, MoveFromLeavesTheSourceEmpty)
{
    CImage src, dst;
    ASSERT_TRUE(src.Create(16, 4, 8));
    src.SetResolution(200);
    src.SetPolarity(1);
    FillCounting(src);
    BYTE* data = src.GetData();
    // dst already holds data of its own, which the move replaces.
    ASSERT_TRUE(dst.Create(3, 3, 1));
    dst.MoveFrom(src);
    EXPECT_EQ(dst.GetData(), data);
    EXPECT_EQ(dst.GetWidth(), 16);
    EXPECT_EQ(dst.GetXResolution(), 200);
    EXPECT_EQ(dst.GetPolarity(), 1);
    EXPECT_EQ(CMemoryBlock::GetOwner(data), &dst.GetBlock());
    CImage empty;
    EXPECT_EQ(std::memcmp(&src.GetInfo(), &empty.GetInfo(), 68), 0);
    EXPECT_EQ(src.GetBlock().GetData(), nullptr);
    EXPECT_EQ(src.GetPolarity(), 0);
}

// Copy duplicates the geometry, resolutions, polarity and bytes. operator== compares only the
// pixels inside the width of each line and plane, not the stride padding.
TEST(CImage, CopyCreateLikeAndCompare)
{
    CImage a;
    ASSERT_TRUE(a.Create(7, 4, 8, 3));
    a.SetResolution(300, 600);
    a.SetPolarity(1);
    FillCounting(a, 3);
    CImage b;
    ASSERT_TRUE(b.Copy(a));
    EXPECT_EQ(b.GetStride(), a.GetStride());
    EXPECT_EQ(b.GetDataSize(), a.GetDataSize());
    EXPECT_EQ(b.GetYResolution(), 600);
    EXPECT_EQ(b.GetPolarity(), 1);
    EXPECT_TRUE(a == b);
    b.GetLinePtr(3)[a.GetStride() * 2 + 20] ^= 1; // beyond the width in the last plane: not compared
    EXPECT_TRUE(a == b);
    b.GetLinePtr(3)[a.GetStride() * 2 + 6] ^= 1; // last pixel of the last plane
    EXPECT_TRUE(a != b);

    // 1 bit, 10 wide: the 6 bits after pixel 9 are not part of the picture
    CImage c, d;
    ASSERT_TRUE(c.Create(10, 2, 1));
    ASSERT_TRUE(d.Create(10, 2, 1));
    // Byte 1 of a 10-pixel 1-bit line holds pixels 8 and 9 in its two top bits. 0xC0 and 0xFF
    // agree there; 0x80 clears pixel 9.
    c.GetLinePtr(1)[1] = 0xC0;
    d.GetLinePtr(1)[1] = 0xFF;
    EXPECT_TRUE(c == d);
    d.GetLinePtr(1)[1] = 0x80;
    EXPECT_FALSE(c == d);
    CImage e;
    ASSERT_TRUE(e.Create(10, 3, 1));
    // A different height makes the images unequal even though every shared line matches.
    EXPECT_FALSE(c == e);

    CImage f;
    // CreateWithFormat builds f at the given size while carrying over a's resolutions and
    // polarity.
    ASSERT_TRUE(a.CreateWithFormat(f, 5, 5, 1));
    EXPECT_EQ(f.GetXResolution(), 300);
    EXPECT_EQ(f.GetPolarity(), 1);
    f.Invert();
    EXPECT_EQ(f.GetLinePtr(4)[0], 0xFF);
}

// Paste clips the source rectangle against the destination. Each case lists the first destination
// column, the first source column, the pixels per line, the first destination line, the first
// source line and the line count. Every byte outside that rectangle must keep the 0xEE fill.
TEST(CImage, PasteEightBitClips)
{
    CImage src;
    ASSERT_TRUE(src.Create(20, 20, 3, 8, 1, 0));
    // Source pixels hold y * 20 + x, so each pasted byte names its own source position.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x)
            src.GetLinePtr(y)[x] = BYTE(y * 20 + x);
    struct
    {
        int x, y;
        int firstDx, firstSx, count, dy0, sy0, lines;
    } const cases[] = {
        {-10, 0, 0, 10, 10, 0, 0, 3},                            // from source column 10 on
        {5, 1, 5, 0, 11, 1, 0, 2},                               // cut at the right and bottom edges
        {0, -2, 0, 0, 16, 0, 2, 1},   {16, 0, 0, 0, 0, 0, 0, 0}, // wholly outside: nothing
        {-20, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        CImage dst;
        ASSERT_TRUE(dst.Create(16, 16, 3, 8, 1, 0));
        dst.GetBlock();
        // The 0xEE fill tells untouched pixels apart from pasted values.
        std::memset(dst.GetData(), 0xEE, dst.GetDataSize());
        // Paste answers true even when the source lies wholly outside and nothing is copied.
        ASSERT_TRUE(dst.Paste(c.x, c.y, src));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool inside =
                    y >= c.dy0 && y < c.dy0 + c.lines && x >= c.firstDx && x < c.firstDx + c.count;
                const BYTE want = inside ? BYTE((c.sy0 + y - c.dy0) * 20 + c.firstSx + x - c.firstDx) : 0xEE;
                EXPECT_EQ(dst.GetLinePtr(y)[x], want)
                    << "paste at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
    }
}

// 1-bit pixels run from the top bit of each byte downward. Pasting at x = 3 shifts every source
// bit three places and merges it with the destination bits outside the pasted run.
TEST(CImage, PasteOneBitShiftsBits)
{
    CImage src, dst;
    ASSERT_TRUE(src.Create(12, 1, 1));
    ASSERT_TRUE(dst.Create(16, 2, 1));
    src.GetLinePtr(0)[0] = 0xFF;
    src.GetLinePtr(0)[1] = 0xA0; // 1111 1111 1010
    dst.GetLinePtr(1)[0] = 0x81;
    ASSERT_TRUE(dst.Paste(3, 1, src));
    EXPECT_EQ(dst.GetLinePtr(0)[0], 0x00);
    EXPECT_EQ(dst.GetLinePtr(1)[0], 0x9F); // pixel 0 kept, 3..7 set
    // Pixels 8..14 take source pixels 5..11, which are 1,1,1,1,0,1,0, and pixel 15 stays 0, giving
    // 1111 0100.
    EXPECT_EQ(dst.GetLinePtr(1)[1], 0xF4); // 8..10 set, 11 clear, 12 set, 13..14 clear
    ASSERT_TRUE(dst.Paste(-4, 0, src));    // from source pixel 4
    EXPECT_EQ(dst.GetLinePtr(0)[0], 0xFA);
}

// Each sample encodes its plane, line and column as 100 * s + 10 * y + x. The four runs paste
// every combination of interleaved (0) and planar (1) source and destination, so Paste must
// reorder samples between layouts.
TEST(CImage, PasteColourConvertsBetweenLayouts)
{
    const int w = 5, h = 3;
    auto make = [&](CImage& img, int layout)
    {
        // Interleaved needs 15 bytes for 5 pixels, stored in a 16-byte stride; planar needs 5
        // bytes per plane line, stored in 8.
        ASSERT_TRUE(img.Create(w, layout ? 8 : 16, h, 8, 3, layout));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int s = 0; s < 3; ++s)
                {
                    BYTE* line = img.GetLinePtr(y);
                    (layout ? line[s * img.GetStride() + x] : line[3 * x + s]) = BYTE(100 * s + 10 * y + x);
                }
    };
    for (int from = 0; from < 2; ++from)
        for (int to = 0; to < 2; ++to)
        {
            CImage src, dst;
            make(src, from);
            ASSERT_TRUE(dst.Create(4, to ? 4 : 12, 2, 8, 3, to));
            // At (-1, -1), destination (x, y) takes source (x + 1, y + 1), whose sample s reads
            // 100 * s + 10 * (y + 1) + x + 1.
            ASSERT_TRUE(dst.Paste(-1, -1, src));
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    for (int s = 0; s < 3; ++s)
                    {
                        const BYTE* line = dst.GetLinePtr(y);
                        const BYTE got = to ? line[s * dst.GetStride() + x] : line[3 * x + s];
                        EXPECT_EQ(got, BYTE(100 * s + 10 * (y + 1) + x + 1)) << from << "->" << to;
                    }
        }
}

// Paste needs equal bit depths, and it refuses 16 bits per sample even between an image and
// itself.
TEST(CImage, PasteRefusesOtherAndMixedDepths)
{
    CImage a, b, c;
    ASSERT_TRUE(a.Create(4, 4, 8));
    ASSERT_TRUE(b.Create(4, 4, 1));
    ASSERT_TRUE(c.Create(4, 4, 16, 1));
    EXPECT_FALSE(a.Paste(0, 0, b));
    EXPECT_FALSE(c.Paste(0, 0, c));
    a.GetLinePtr(0)[0] = 9;
    EXPECT_TRUE(a.Paste(1, 1, a)); // onto itself: through a copy
    // The 9 read from (0, 0) must arrive at (1, 1) although source and destination overlap.
    EXPECT_EQ(a.GetLinePtr(1)[1], 9);
}

// DeleteColumns(x, n) shifts the pixels after x + n left by n within each line or plane line,
// narrows the width and keeps the stride. Removing the whole width, starting at or past the width,
// or starting below 0 does nothing.
TEST(CImage, DeleteColumns)
{
    CImage grey;
    ASSERT_TRUE(grey.Create(6, 2, 8));
    FillCounting(grey);
    grey.DeleteColumns(0, 6); // the whole width: nothing
    grey.DeleteColumns(6, 1); // at the width: nothing
    grey.DeleteColumns(-1, 1);
    EXPECT_EQ(grey.GetWidth(), 6);
    grey.DeleteColumns(1, 2);
    EXPECT_EQ(grey.GetWidth(), 4);
    EXPECT_EQ(grey.GetStride(), 8);
    EXPECT_EQ(std::vector<BYTE>(grey.GetLinePtr(1), grey.GetLinePtr(1) + 4),
              (std::vector<BYTE>{8, 11, 12, 13}));
    grey.DeleteColumns(2, 3); // limited to the columns after x
    EXPECT_EQ(grey.GetWidth(), 2);

    CImage rgb;
    ASSERT_TRUE(rgb.Create(4, 12, 1, 8, 3, 0));
    FillCounting(rgb);
    // Interleaved samples move as whole pixels: removing pixels 1 and 2 drops bytes 3..8.
    rgb.DeleteColumns(1, 2);
    EXPECT_EQ(std::vector<BYTE>(rgb.GetData(), rgb.GetData() + 6), (std::vector<BYTE>{0, 1, 2, 9, 10, 11}));

    CImage planes;
    ASSERT_TRUE(planes.Create(4, 4, 1, 8, 3, 1));
    FillCounting(planes);
    // Each 4-byte plane line shifts left by one on its own, and its freed last byte keeps its old
    // value, here 3, 7 and 11.
    planes.DeleteColumns(0, 1);
    EXPECT_EQ(std::vector<BYTE>(planes.GetData(), planes.GetData() + 12),
              (std::vector<BYTE>{1, 2, 3, 3, 5, 6, 7, 7, 9, 10, 11, 11}));
}

// DeleteLines(y, n) moves later lines up, lowers the height and shrinks both the data size and the
// block to height * bytes per line. Removing every line, or starting at the height, does nothing.
TEST(CImage, DeleteLines)
{
    CImage img;
    ASSERT_TRUE(img.Create(4, 5, 8));
    FillCounting(img);
    img.DeleteLines(0, 5); // every line: nothing
    img.DeleteLines(5, 1); // at the height: nothing
    EXPECT_EQ(img.GetHeight(), 5);
    img.DeleteLines(1, 2);
    EXPECT_EQ(img.GetHeight(), 3);
    EXPECT_EQ(img.GetDataSize(), 12u);
    EXPECT_EQ(img.GetBlock().GetSize(), 12u);
    EXPECT_EQ(img.GetLinePtr(1)[0], 12);
    EXPECT_EQ(img.GetLinePtr(2)[3], 19);
    img.DeleteLines(2, 2); // limited to the lines after y
    EXPECT_EQ(img.GetHeight(), 2);
    EXPECT_EQ(img.GetDataSize(), 8u);
}

// GetColumn copies one byte per line from column x. GetLine copies the whole stride of line y,
// padding included, so 3 pixels in a 4-byte stride give 4 bytes. Indexes outside the image fail.
TEST(CImage, GetColumnAndGetLine)
{
    CImage img;
    ASSERT_TRUE(img.Create(3, 4, 8));
    FillCounting(img);
    CMemoryBlock col;
    ASSERT_TRUE(img.GetColumn(col, 2));
    EXPECT_EQ(std::vector<BYTE>(col.GetData(), col.GetData() + col.GetSize()),
              (std::vector<BYTE>{2, 6, 10, 14}));
    EXPECT_FALSE(img.GetColumn(col, 3));
    EXPECT_FALSE(img.GetColumn(col, -1));
    CMemoryBlock line;
    ASSERT_TRUE(img.GetLine(line, 3));
    EXPECT_EQ(std::vector<BYTE>(line.GetData(), line.GetData() + line.GetSize()),
              (std::vector<BYTE>{12, 13, 14, 15}));
    EXPECT_FALSE(img.GetLine(line, 4));
    EXPECT_FALSE(img.GetLine(line, -1));

    CImage rgb, two, bits;
    ASSERT_TRUE(rgb.Create(3, 4, 24));
    ASSERT_TRUE(two.Create(3, 4, 8, 2));
    ASSERT_TRUE(bits.Create(3, 4, 1));
    CMemoryBlock untouched;
    // Three-sample and 1-bit images refuse GetColumn.
    EXPECT_FALSE(rgb.GetColumn(untouched, 0));
    EXPECT_FALSE(bits.GetColumn(untouched, 0));
    EXPECT_TRUE(two.GetColumn(untouched, 0));
    EXPECT_EQ(untouched.GetSize(), 0u);
}

// ---- BMP output, read back by the file's own layout and by ImageMagick ----

struct BmpFile
{
    std::vector<unsigned char> d;
    // In a BMP header, offset 10 holds the pixel data offset, 18 the width and 28 the bits per
    // pixel. Row rounds width times bit count up to whole 32-bit words, as BMP rows are padded;
    // for example, 3 * 8 = 24 bits gives 4 bytes.
    unsigned Off() const { return Le(d, 10, 4); }
    unsigned Row() const { return (Le(d, 18, 4) * Le(d, 28, 2) + 31) / 32 * 4; }
};

// An 8-bit image is written as a 54-byte header, a 256-entry palette of 4 bytes each, then each
// line's width of bytes padded with zeros to a multiple of 4.
TEST(CImageSaveBmp, HeaderPaletteAndPaddedRows)
{
    CTempFolder dir;
    CImage img;
    ASSERT_TRUE(img.Create(3, 8, 2, 8, 1, 0)); // stride 8 holds garbage beyond the width
    std::memset(img.GetData(), 0x77, img.GetDataSize());
    ASSERT_TRUE(img.SaveBmp((dir / "g.bmp").c_str()));
    BmpFile f{ReadAll(dir / "g.bmp")};
    // 54 + 1024 + two rows of 4 bytes = 1086, and the pixel data starts at 54 + 1024 = 1078.
    ASSERT_EQ(f.d.size(), 54u + 1024 + 2 * 4);
    EXPECT_EQ(Le(f.d, 2, 4), f.d.size());
    EXPECT_EQ(f.Off(), 1078u);
    EXPECT_EQ(Le(f.d, 28, 2), 8u);
    // Offset 34 is the pixel data size, 2 * 4 = 8. Offset 38, the horizontal resolution, is 0
    // because the image has none. Offsets 46 and 50 each count 256 palette colours.
    EXPECT_EQ(Le(f.d, 34, 4), 8u);
    EXPECT_EQ(Le(f.d, 38, 4), 0u);
    EXPECT_EQ(Le(f.d, 46, 4), 256u);
    EXPECT_EQ(Le(f.d, 50, 4), 256u);
    // The palette is a grey ramp: entry 200 holds 0xC8 in each of blue, green and red.
    EXPECT_EQ(Le(f.d, 54 + 4 * 200, 4), 0x00C8C8C8u);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(std::vector<BYTE>(f.d.begin() + 1078 + 4 * r, f.d.begin() + 1082 + 4 * r),
                  (std::vector<BYTE>{0x77, 0x77, 0x77, 0})) // the pad byte is 0, not the image's byte
            << r;

    CImage four;
    ASSERT_TRUE(four.Create(3, 1, 4));
    ASSERT_TRUE(four.SaveBmp((dir / "4.bmp").c_str()));
    BmpFile g{ReadAll(dir / "4.bmp")};
    // At 4 bits there are 16 entries stepping by 0x11, so entry 1 is 0x111111 and entry 15 is
    // white.
    EXPECT_EQ(Le(g.d, 46, 4), 16u);
    EXPECT_EQ(Le(g.d, 54 + 4 * 15, 4), 0x00FFFFFFu);
    EXPECT_EQ(Le(g.d, 54 + 4 * 1, 4), 0x00111111u);

    for (int polarity : {0, 1})
    {
        CImage bw;
        ASSERT_TRUE(bw.Create(9, 1, 1));
        bw.SetPolarity(polarity);
        ASSERT_TRUE(bw.SaveBmp((dir / "bw.bmp").c_str()));
        BmpFile h{ReadAll(dir / "bw.bmp")};
        // At 1 bit there are two palette entries, so the data starts at 54 + 8 = 62.
        EXPECT_EQ(h.Off(), 62u);
        EXPECT_EQ(Le(h.d, 54, 4), polarity ? 0x00FFFFFFu : 0u) << polarity; // white first when 0 is white
        EXPECT_EQ(Le(h.d, 58, 4), polarity ? 0u : 0x00FFFFFFu) << polarity;
    }
}

// Writes the same colours as planar 24-bit, interleaved 3-sample, 8-bit grey, 4-bit and both
// polarities of 1-bit. It then asks ImageMagick's identify and convert for each file's size and
// its pixels at 8 bits per channel.
TEST(CImageSaveBmp, IndependentReaderSeesTheMeantPicture)
{
    IMGTEST_REQUIRE_TOOL(identify, "identify");
    IMGTEST_REQUIRE_TOOL(convert, "convert");
    CTempFolder dir;
    const int w = 5, h = 3;
    auto red = [](int x, int y) { return 40 * x + y; };
    auto green = [](int x, int y) { return 200 - 30 * y + x; };
    auto blue = [](int x, int y) { return 7 * x * y; };

    struct Saved
    {
        std::string name;
        int depth;
    };
    std::vector<Saved> saved;
    {
        CImage planes, inter;
        ASSERT_TRUE(planes.Create(w, h, 24)); // planar, three plane lines per line
        ASSERT_TRUE(inter.Create(w, 16, h, 8, 3, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const BYTE rgb[3] = {BYTE(red(x, y)), BYTE(green(x, y)), BYTE(blue(x, y))};
                for (int s = 0; s < 3; ++s)
                {
                    planes.GetLinePtr(y)[s * planes.GetStride() + x] = rgb[s];
                    inter.GetLinePtr(y)[3 * x + s] = rgb[s];
                }
            }
        ASSERT_TRUE(planes.SaveBmp((dir / "planes.bmp").c_str()));
        ASSERT_TRUE(inter.SaveBmp((dir / "inter.bmp").c_str()));
    }
    CImage grey, nib, bw0, bw1;
    ASSERT_TRUE(grey.Create(w, h, 8));
    ASSERT_TRUE(nib.Create(w, h, 4));
    ASSERT_TRUE(bw0.Create(w, h, 1));
    ASSERT_TRUE(bw1.Create(w, h, 1));
    bw1.SetPolarity(1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            grey.GetLinePtr(y)[x] = BYTE(red(x, y));
            // Two 4-bit pixels share a byte, with the even column in the high nibble; the OR
            // relies on new data reading 0.
            nib.GetLinePtr(y)[x / 2] |= BYTE((x + y) % 16 << (x % 2 ? 0 : 4));
            if ((x + y) % 2)
            {
                // With w = 5, pixel x of a 1-bit line is bit 7 - x of byte 0.
                bw0.GetLinePtr(y)[0] |= BYTE(0x80 >> x);
                bw1.GetLinePtr(y)[0] |= BYTE(0x80 >> x);
            }
        }
    ASSERT_TRUE(grey.SaveBmp((dir / "grey.bmp").c_str()));
    ASSERT_TRUE(nib.SaveBmp((dir / "nib.bmp").c_str()));
    ASSERT_TRUE(bw0.SaveBmp((dir / "bw0.bmp").c_str()));
    ASSERT_TRUE(bw1.SaveBmp((dir / "bw1.bmp").c_str()));

    for (const char* name : {"planes.bmp", "inter.bmp", "grey.bmp", "nib.bmp", "bw0.bmp", "bw1.bmp"})
    {
        std::istringstream id(Identify(identify, dir / name, "%w %h"));
        int iw = 0, ih = 0;
        id >> iw >> ih;
        EXPECT_EQ(iw, w) << name;
        EXPECT_EQ(ih, h) << name;
        const PixelMap px = ReadPixels(convert, dir / name, 8);
        ASSERT_EQ(px.size(), size_t(w * h)) << name;
        const std::string n = name;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                std::vector<int> got = At(px, x, y);
                // Only the first three channels are compared.
                got.resize(3);
                std::vector<int> want;
                if (n == "planes.bmp" || n == "inter.bmp")
                    want = {red(x, y), green(x, y), blue(x, y)};
                else if (n == "grey.bmp")
                    want.assign(3, red(x, y));
                else if (n == "nib.bmp")
                    want.assign(3, (x + y) % 16 * 0x11);
                else
                {
                    const bool set = (x + y) % 2;
                    const bool white = n == "bw1.bmp" ? !set : set; // polarity 1: a 0 bit is white
                    want.assign(3, white ? 255 : 0);
                }
                EXPECT_EQ(got, want) << name << " at " << x << "," << y;
            }
    }
}

// Each failure must return false: an unopenable path, a null path, a device that takes no writes,
// data shorter than height * stride (10 < 16 bytes), or 16 bits per sample. The folder must end
// empty, so no partial file is left behind.
TEST(CImageSaveBmp, FailuresAnswerFalseAndLeaveNoFile)
{
    CTempFolder dir;
    CImage ok;
    ASSERT_TRUE(ok.Create(4, 4, 8));
    EXPECT_FALSE(ok.SaveBmp((dir / "no/such/a.bmp").c_str()));
    EXPECT_FALSE(ok.SaveBmp(nullptr));
    if (std::filesystem::exists("/dev/full"))
    {
        EXPECT_FALSE(ok.SaveBmp("/dev/full"));
        // The failed write must not replace the device with a regular file.
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }

    CImage shortData; // the record claims more lines than the data holds
    ASSERT_TRUE(shortData.Create(4, 4, 8));
    ASSERT_TRUE(shortData.SetDataSize(10));
    EXPECT_FALSE(shortData.SaveBmp((dir / "short.bmp").c_str()));
    CImage deep;
    ASSERT_TRUE(deep.Create(4, 4, 16, 3));
    EXPECT_FALSE(deep.SaveBmp((dir / "deep.bmp").c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}
} // namespace
