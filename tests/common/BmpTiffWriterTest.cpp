/*
 * Checks SaveBmpFile and SaveTiffFile byte for byte against layouts the tests compute themselves,
 * and then against outside readers: ImageMagick's identify and convert, and libtiff's tiffinfo and
 * tiffdump. Each test writes into a CTempFolder and reads the file back with ReadAll, and Le(data,
 * offset, width) decodes little-endian fields. The BMP tests cover header fields, palettes,
 * bottom-up row order, 4-byte row padding and 1-bit inversion. The TIFF tests compare a whole
 * 256-byte header and the 16-to-8-bit sample conversion. The last two tests require -1 for bad
 * arguments and for paths that cannot be written.
 */
#include "BmpTiffWriter.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "ImageFileReaders.h"

using namespace imgtest;

namespace
{
// One parameter set for BmpHeaderTest: the first four fields are passed to SaveBmpFile, and the
// last three are what the file must hold (padded row size, pixel-data offset, palette entry
// count).
struct BmpLayout
{
    int bits, width, height, dpi;
    unsigned rowBytes, offBits, colours;
};

// Google Test uses this overload to print a parameter in failure messages, so a failing case shows
// its depth and size rather than raw bytes.
void PrintTo(const BmpLayout& c, std::ostream* os)
{
    *os << c.bits << " bits, " << c.width << " x " << c.height;
}

class BmpHeaderTest : public ::testing::TestWithParam<BmpLayout>
{
};

TEST_P(BmpHeaderTest, HeaderAndPaletteAsLaidDown)
{
    const BmpLayout c = GetParam();
    CTempFolder dir;
    const std::string path = dir / "h.bmp";
    // The source rows are 4 bytes longer than the file rows, so the writer must take only the
    // bytes it needs from each row and then step by the stride.
    const int stride = int(c.rowBytes) + 4;
    std::vector<BYTE> src(size_t(stride) * c.height, 0x5A);
    ASSERT_EQ(SaveBmpFile(path.c_str(), src.data(), c.width, c.height, c.dpi, c.bits, stride), 0);
    const auto d = ReadAll(path);
    // The file holds the headers, the palette and the padded rows, and nothing after them.
    ASSERT_EQ(d.size(), c.offBits + size_t(c.height) * c.rowBytes);
    EXPECT_EQ(d[0], 'B');
    EXPECT_EQ(d[1], 'M');
    // The BMP file header (size, reserved, pixel offset) comes first, then the 40-byte info
    // header: a positive height means bottom-up rows, 1 plane, no compression, and an image size
    // left at 0.
    EXPECT_EQ(Le(d, 2, 4), d.size());
    EXPECT_EQ(Le(d, 6, 4), 0u);
    EXPECT_EQ(Le(d, 10, 4), c.offBits);
    EXPECT_EQ(Le(d, 14, 4), 40u);
    EXPECT_EQ(Le(d, 18, 4), unsigned(c.width));
    EXPECT_EQ(Le(d, 22, 4), unsigned(c.height));
    EXPECT_EQ(Le(d, 26, 2), 1u);
    EXPECT_EQ(Le(d, 28, 2), unsigned(c.bits));
    EXPECT_EQ(Le(d, 30, 4), 0u);
    EXPECT_EQ(Le(d, 34, 4), 0u);
    // Resolution is stored in pixels per metre, truncated: 600 dpi gives 6000000 / 254 = 23622.
    EXPECT_EQ(Le(d, 38, 4), unsigned(c.dpi * 10000 / 254));
    EXPECT_EQ(Le(d, 42, 4), unsigned(c.dpi * 10000 / 254));
    EXPECT_EQ(Le(d, 46, 4), c.colours);
    EXPECT_EQ(Le(d, 50, 4), 0u);
    for (unsigned i = 0; i < c.colours; ++i)
    {
        // For 1-bit files, entry 0 is black and entry 1 is white. For 8-bit files, entry i is grey
        // level i. Each entry is blue, green, red and a zero byte, read here as one little-endian
        // word.
        const unsigned grey = c.bits == 1 ? (i ? 255 : 0) : i;
        EXPECT_EQ(Le(d, 54 + 4 * i, 4), grey | grey << 8 | grey << 16) << "palette entry " << i;
    }
}

// rowBytes is the row size rounded up to 4 bytes: 10 one-bit pixels take 2 bytes and pad to 4; 33
// take 5 and pad to 8; 5 24-bit pixels take 15 and pad to 16. offBits is 54 plus 4 bytes per
// palette entry: 62 for 2 entries, 1078 for 256.
INSTANTIATE_TEST_SUITE_P(Depths, BmpHeaderTest,
                         ::testing::Values(BmpLayout{1, 10, 3, 300, 4, 62, 2},
                                           BmpLayout{1, 33, 2, 200, 8, 62, 2},
                                           BmpLayout{8, 5, 3, 600, 8, 1078, 256},
                                           BmpLayout{24, 5, 2, 300, 16, 54, 0}));

TEST(SaveBmpFile, DpiGivesPixelsPerMetre)
{
    CTempFolder dir;
    const BYTE px[4] = {};
    ASSERT_EQ(SaveBmpFile((dir / "r.bmp").c_str(), px, 1, 1, 300, 8, 4), 0);
    // 300 * 10000 / 254 = 11811.02, truncated to 11811.
    EXPECT_EQ(Le(ReadAll(dir / "r.bmp"), 38, 4), 11811u);
}

TEST(SaveBmpFile, OneBitRowsAreInvertedAndPaddedWithZero)
{
    CTempFolder dir;
    const BYTE rows[2][2] = {{0xFF, 0xC0}, {0x0F, 0x00}}; // top row first
    // Width 10 uses two source bytes per row with a stride of 2. A set source bit is black, and
    // black is palette entry 0, so each whole byte is inverted: 0x0F becomes 0xF0, 0x00 becomes
    // 0xFF, and the two pad bytes stay 0.
    ASSERT_EQ(SaveBmpFile((dir / "b.bmp").c_str(), &rows[0][0], 10, 2, 300, 1, 2), 0);
    const auto d = ReadAll(dir / "b.bmp");
    ASSERT_EQ(d.size(), 62u + 2 * 4);
    const std::vector<BYTE> pixels(d.begin() + 62, d.end());
    // bottom row first
    EXPECT_EQ(pixels, (std::vector<BYTE>{0xF0, 0xFF, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00}));
}

// Rows shorter than the padded row: the pad comes from zeroes, never from past the source.
TEST(SaveBmpFile, StrideShorterThanPaddedRowReadsOnlyTheSource)
{
    CTempFolder dir;
    for (int bits : {8, 24})
    {
        // The stride equals the unpadded row (5 or 15 bytes), so every file row needs pad bytes
        // that no source byte supplies.
        const int width = 5, height = 3, bpp = bits / 8, stride = width * bpp;
        auto src = std::make_unique<BYTE[]>(size_t(stride) * height); // exact size: ASan sees any overread
        for (int i = 0; i < stride * height; ++i)
            src[i] = BYTE(i + 1);
        const std::string path = dir / (std::to_string(bits) + "s.bmp");
        ASSERT_EQ(SaveBmpFile(path.c_str(), src.get(), width, height, 300, bits, stride), 0);
        const auto d = ReadAll(path);
        // Rounds up to a multiple of 4: 5 becomes 8 and 15 becomes 16.
        const size_t rowBytes = (size_t(stride) + 3) & ~size_t(3);
        const size_t off = bits == 8 ? 1078 : 54;
        ASSERT_EQ(d.size(), off + height * rowBytes);
        for (int r = 0; r < height; ++r)
        {
            const BYTE* out = d.data() + off + r * rowBytes;
            // File row r holds source row height-1-r, because BMP rows run bottom-up.
            const BYTE* in = src.get() + size_t(height - 1 - r) * stride;
            EXPECT_EQ(std::memcmp(out, in, size_t(stride)), 0) << bits << " bits, row " << r;
            for (size_t k = size_t(stride); k < rowBytes; ++k)
                EXPECT_EQ(out[k], 0) << bits << " bits, pad byte " << k;
        }
    }
}

TEST(SaveBmpFile, IndependentReadersSeeTheMeantPicture)
{
    // Both ImageMagick tools are needed: identify reads the size and resolution, and convert
    // decodes the pixels.
    IMGTEST_REQUIRE_TOOL(identify, "identify");
    IMGTEST_REQUIRE_TOOL(convert, "convert");
    CTempFolder dir;
    const int w = 3, h = 2;
    // 1 bit: a set bit is black. Rows of 1 byte, stride 1.
    const BYTE bits1[h] = {0xA0, 0x40}; // x.x / .x.
    // 8 bit grey with stride 4.
    const BYTE grey[h][4] = {{0, 100, 255, 9}, {17, 34, 51, 9}};
    // 24 bit: bytes in file order (blue, green, red).
    const BYTE rgb[h][9] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 20, 30, 40, 50, 60, 70, 80, 90}};
    ASSERT_EQ(SaveBmpFile((dir / "1.bmp").c_str(), bits1, w, h, 200, 1, 1), 0);
    ASSERT_EQ(SaveBmpFile((dir / "8.bmp").c_str(), &grey[0][0], w, h, 200, 8, 4), 0);
    ASSERT_EQ(SaveBmpFile((dir / "24.bmp").c_str(), &rgb[0][0], w, h, 200, 24, 9), 0);
    for (const char* name : {"1.bmp", "8.bmp", "24.bmp"})
    {
        // The identify escapes give width, height, x resolution and its units. Because BMP stores
        // pixels per metre, the units come back per centimetre.
        std::istringstream id(Identify(identify, dir / name, "%w %h %x %U"));
        int iw = 0, ih = 0;
        double xres = 0;
        std::string units;
        id >> iw >> ih >> xres >> units;
        EXPECT_EQ(iw, w) << name;
        EXPECT_EQ(ih, h) << name;
        EXPECT_EQ(units, "PixelsPerCentimeter") << name;
        EXPECT_NEAR(xres, 200 / 2.54, 0.01) << name; // 7874 pixels per metre
    }
    auto p1 = ReadPixels(convert, dir / "1.bmp", 8);
    auto p8 = ReadPixels(convert, dir / "8.bmp", 8);
    auto p24 = ReadPixels(convert, dir / "24.bmp", 8);
    ASSERT_EQ(p1.size(), size_t(w * h));
    ASSERT_EQ(p8.size(), size_t(w * h));
    ASSERT_EQ(p24.size(), size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Pixel x of a 1-bit row is bit 7-x of its byte: 0xA0 sets x = 0 and x = 2.
            const bool black = bits1[y] & (0x80 >> x);
            EXPECT_EQ(At(p1, x, y).at(0), black ? 0 : 255) << x << "," << y;
            EXPECT_EQ(At(p8, x, y).at(0), grey[y][x]) << x << "," << y;
            // The file holds blue, green, red, so the expected RGB triple reverses each 3-byte
            // group.
            const std::vector<int> meant{rgb[y][3 * x + 2], rgb[y][3 * x + 1], rgb[y][3 * x]};
            std::vector<int> got = At(p24, x, y);
            got.resize(3); // ImageMagick may add an alpha channel
            EXPECT_EQ(got, meant) << x << "," << y;
        }
}

// Builds a ramp first, first+step, ... truncated to WORD, so a long ramp wraps modulo 65536.
std::vector<WORD> Samples(size_t n, WORD first, WORD step)
{
    std::vector<WORD> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = WORD(first + i * step);
    return v;
}

// The header of the layout, filled for one call, built independently of the writer.
std::vector<BYTE> ExpectedTiffHeader(int w, int h, int dpi, int bits)
{
    // The writer's fixed TIFF layout: "II" (little-endian), 42, IFD at 8 with 12 entries of 12
    // bytes from offset 10, a zero next-IFD offset at 154, rationals at 160 and 168, the
    // per-sample BitsPerSample array at 224, and strip data at 256. All 256 bytes are compared,
    // including bytes no tag points to.
    std::vector<BYTE> e(256, 0);
    auto put = [&](size_t off, unsigned v, int n)
    {
        for (int i = 0; i < n; ++i)
            e[off + i] = BYTE(v >> (8 * i));
    };
    // Depths above 16 are RGB: 48 bits gives spp 3 and bps 16, so 3 pixels take 3 * 3 * 16 / 8 =
    // 18 bytes.
    const int spp = bits > 16 ? 3 : 1, bps = bits / spp, rowBytes = w * spp * bps / 8;
    e[0] = e[1] = 'I';
    put(2, 42, 2);
    put(4, 8, 4);
    put(8, 12, 2);
    // Each row is tag, field type (3 SHORT, 4 LONG, 5 RATIONAL), count, value. For RGB,
    // BitsPerSample has count 3 and its value is the offset 224. Photometric is 1 (min-is-black)
    // or 2 (RGB), and ResolutionUnit 2 is inches.
    const unsigned table[12][4] = {
        {0xFE, 4, 1, 0},
        {0x100, 4, 1, unsigned(w)},
        {0x101, 4, 1, unsigned(h)},
        {0x102, 3, spp == 3 ? 3u : 1u, spp == 3 ? 224u : unsigned(bps)},
        {0x103, 3, 1, 1},
        {0x106, 3, 1, spp == 3 ? 2u : 1u},
        {0x111, 4, 1, 256},
        {0x115, 3, 1, unsigned(spp)},
        {0x117, 4, 1, unsigned(h * rowBytes)},
        {0x11A, 5, 1, 160},
        {0x11B, 5, 1, 168},
        {0x128, 3, 1, 2},
    };
    for (int i = 0; i < 12; ++i)
    {
        put(10 + 12 * i, table[i][0], 2);
        put(12 + 12 * i, table[i][1], 2);
        put(14 + 12 * i, table[i][2], 4);
        // A SHORT value fills only the first 2 bytes of the 4-byte value field, and the other 2
        // stay 0.
        put(18 + 12 * i, table[i][3], table[i][1] == 3 ? 2 : 4);
    }
    // Each resolution is the rational dpi/1, with dpi kept to its low 16 bits.
    put(160, unsigned(dpi) & 0xFFFF, 4);
    put(164, 1, 4);
    put(168, unsigned(dpi) & 0xFFFF, 4);
    put(172, 1, 4);
    for (int i = 0; i < 3; ++i)
        put(224 + 2 * i, spp == 3 ? unsigned(bps) : 16u, 2);
    return e;
}

TEST(SaveTiffFile, HeaderAndRowsAsLaidDown)
{
    CTempFolder dir;
    const int w = 3, h = 2, dpi = 600;
    // 8 and 48 bits from one path in turn: nothing of one call may carry over to the next.
    for (int bits : {8, 48, 16, 24, 8})
    {
        // The stride is in bytes and the source is WORDs: the 6 extra bytes are 3 WORDs at the end
        // of each row that the writer must skip. stride / 2 is the row length in WORDs.
        const int spp = bits > 16 ? 3 : 1, stride = w * spp * 2 + 6;
        std::vector<WORD> src = Samples(size_t(stride / 2) * h, 0x0123, 0x55);
        const std::string path = dir / "t.tif";
        ASSERT_EQ(SaveTiffFile(path.c_str(), src.data(), w, h, stride, dpi, bits), 0) << bits;
        const auto d = ReadAll(path);
        const size_t rowBytes = size_t(w) * spp * (bits / spp / 8);
        ASSERT_EQ(d.size(), 256 + h * rowBytes) << bits;
        EXPECT_EQ(std::vector<BYTE>(d.begin(), d.begin() + 256), ExpectedTiffHeader(w, h, dpi, bits)) << bits;
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * spp; ++i)
            {
                const WORD s = src[size_t(y) * (stride / 2) + i];
                // At 16 and 48 bits each sample is stored as a little-endian WORD unchanged. At 8
                // and 24 bits each byte is the sample shifted right by 4, which treats it as
                // 12-bit. The ramp here peaks at 291 + 23 * 85 = 2246, so no sample reaches the
                // saturation limit.
                const unsigned got =
                    bits % 16 == 0 ? Le(d, 256 + y * rowBytes + 2 * i, 2) : d[256 + y * rowBytes + i];
                EXPECT_EQ(got, bits % 16 == 0 ? s : unsigned(s >> 4))
                    << bits << " bits, row " << y << " sample " << i;
            }
    }
}

TEST(SaveTiffFile, EightBitSamplesSaturateAboveTwelveBits)
{
    CTempFolder dir;
    const WORD src[6] = {0, 15, 16, 4095, 4096, 0xFFFF};
    for (int bits : {8, 24})
    {
        const int w = bits == 8 ? 6 : 2;
        const std::string path = dir / "s.tif";
        // A stride of 12 bytes covers the six WORDs as one row: six grey pixels or two RGB pixels.
        ASSERT_EQ(SaveTiffFile(path.c_str(), src, w, 1, 12, 300, bits), 0);
        const auto d = ReadAll(path);
        // 6 samples, shifted right by 4: 0 and 15 give 0, 16 gives 1, 4095 gives 255, and 4096 and
        // 0xFFFF are held at 255 rather than wrapping.
        ASSERT_EQ(d.size(), 262u);
        EXPECT_EQ(std::vector<BYTE>(d.begin() + 256, d.end()), (std::vector<BYTE>{0, 0, 1, 255, 255, 255}))
            << bits;
    }
}

TEST(SaveTiffFile, IndependentReadersSeeTheMeantPicture)
{
    IMGTEST_REQUIRE_TOOL(tiffinfo, "tiffinfo");
    IMGTEST_REQUIRE_TOOL(tiffdump, "tiffdump");
    IMGTEST_REQUIRE_TOOL(convert, "convert");
    CTempFolder dir;
    const int w = 4, h = 3;
    for (int bits : {8, 16, 24, 48})
    {
        const int spp = bits > 16 ? 3 : 1, stride = w * spp * 2;
        std::vector<WORD> src = Samples(size_t(w) * spp * h, 100, 113); // 12-bit values
        const std::string path = dir / (std::to_string(bits) + "p.tif");
        ASSERT_EQ(SaveTiffFile(path.c_str(), src.data(), w, h, stride, 300, bits), 0);

        RunResult info = RunTool(tiffinfo + " " + Quote(path));
        EXPECT_EQ(info.status, 0) << info.out;
        EXPECT_EQ(info.out.find("Warning"), std::string::npos) << info.out;
        EXPECT_EQ(info.out.find("Error"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Image Width: 4 Image Length: 3"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Bits/Sample: " + std::to_string(bits / spp)), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Samples/Pixel: " + std::to_string(spp)), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find(spp == 3 ? "RGB color" : "min-is-black"), std::string::npos) << info.out;
        RunResult dump = RunTool(tiffdump + " " + Quote(path));
        EXPECT_EQ(dump.status, 0) << dump.out;
        // tiffdump lists StripByteCounts as tag 279 with one LONG equal to w*h*bits/8, for example
        // 4 * 3 * 6 = 72 at 48 bits.
        EXPECT_NE(dump.out.find("StripByteCounts (279) LONG (4) 1<" + std::to_string(w * h * bits / 8) + ">"),
                  std::string::npos)
            << dump.out;

        const int depth = bits / spp;
        auto px = ReadPixels(convert, path, depth);
        ASSERT_EQ(px.size(), size_t(w * h)) << bits;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int s = 0; s < spp; ++s)
                {
                    const WORD v = src[(size_t(y) * w + x) * spp + s];
                    // convert is asked for the file's own depth, so 16-bit samples return
                    // unchanged and 8-bit samples as the 12-bit value shifted right by 4.
                    EXPECT_EQ(At(px, x, y).at(s), depth == 8 ? v >> 4 : v)
                        << bits << " bits at " << x << "," << y;
                }
    }
}

TEST(ImageWriters, BadInputFailsAndLeavesNoFile)
{
    CTempFolder dir;
    const std::string path = dir / "bad";
    std::vector<BYTE> bytes(64);
    std::vector<WORD> words(64);
    struct Case
    {
        const char* what;
        const void* data;
        int width, height, stride, bits;
    };
    // Each case breaks exactly one argument. 0x7FFFFFFF squared far exceeds 4 GiB, and 12 bits is
    // a depth neither writer accepts.
    const Case cases[] = {
        {"null data", nullptr, 4, 2, 8, 8},
        {"zero width", bytes.data(), 0, 2, 8, 8},
        {"negative width", bytes.data(), -4, 2, 8, 8},
        {"zero height", bytes.data(), 4, 0, 8, 8},
        {"zero stride", bytes.data(), 4, 2, 0, 8},
        {"negative stride", bytes.data(), 4, 2, -8, 8},
        {"size past 4 GiB", bytes.data(), 0x7FFFFFFF, 0x7FFFFFFF, 8, 8},
        {"bits not written", bytes.data(), 4, 2, 8, 12},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SaveBmpFile(path.c_str(), static_cast<const BYTE*>(c.data), c.width, c.height, 300, c.bits,
                              c.stride),
                  -1)
            << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
        // The TIFF writer gets the WORD buffer, or null for the null case, and 16 bits wherever
        // the BMP case uses 8, so only the argument under test is bad.
        const WORD* w = c.data ? words.data() : nullptr;
        EXPECT_EQ(SaveTiffFile(path.c_str(), w, c.width, c.height, c.stride, 300, c.bits == 8 ? 16 : c.bits),
                  -1)
            << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
    // Depths outside the accepted sets: 4 for BMP and 32 for TIFF.
    EXPECT_EQ(SaveBmpFile(path.c_str(), bytes.data(), 4, 2, 300, 4, 4), -1);
    EXPECT_EQ(SaveTiffFile(path.c_str(), words.data(), 4, 2, 8, 300, 32), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(SaveBmpFile(nullptr, bytes.data(), 4, 2, 300, 8, 4), -1);
    EXPECT_EQ(SaveTiffFile(nullptr, words.data(), 4, 2, 8, 300, 16), -1);
}

TEST(ImageWriters, UnwritablePathFails)
{
    CTempFolder dir;
    std::vector<BYTE> bytes(64);
    std::vector<WORD> words(64);
    // A folder that does not exist, and a "folder" that is a file: unwritable even for root.
    {
        FILE* f = fopen((dir / "file").c_str(), "wb");
        ASSERT_TRUE(f);
        fclose(f);
    }
    // One parent folder is missing, and the other parent is a regular file, so opening fails
    // whatever the permissions.
    for (const std::string& path : {dir / "missing/a.img", dir / "file/a.img"})
    {
        EXPECT_EQ(SaveBmpFile(path.c_str(), bytes.data(), 4, 2, 300, 8, 4), -1) << path;
        EXPECT_EQ(SaveTiffFile(path.c_str(), words.data(), 4, 2, 8, 300, 16), -1) << path;
    }
    // A device that takes the open and refuses every byte: the failure shows, and the device stays.
    if (std::filesystem::exists("/dev/full"))
    {
        EXPECT_EQ(SaveBmpFile("/dev/full", bytes.data(), 4, 2, 300, 8, 4), -1);
        EXPECT_EQ(SaveTiffFile("/dev/full", words.data(), 4, 2, 8, 300, 16), -1);
        // The writers' failure handling must leave the device node in place as a character device.
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
}
} // namespace
