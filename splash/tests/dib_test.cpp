// Reading bitmap files: good files of both header layouts decode, and files whose sizes,
// counts or offsets do not fit their data are refused rather than read past their end.
#include <gtest/gtest.h>

#include <cstring>

#include "dib.h"

using namespace splash;

namespace {

// Stores the lowest byte first, as the reader expects: 40 becomes 40, 0, 0, 0. The vector must
// already reach past at + 3.
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = std::uint8_t(x >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
    v[at] = std::uint8_t(x);
    v[at + 1] = std::uint8_t(x >> 8);
}

// A 40-byte-header bitmap of w x h pixels with bpp bits and `colours` palette entries.
std::vector<std::uint8_t> MakeBmp(int w, int h, int bpp, int colours, std::uint32_t clrUsed = 0) {
    // Same padding as in the reader: 2 pixels of 24 bits are 48 bits and take 8 bytes. A 2 x 2
    // file of that depth without colours is thus 14 + 40 + 16 = 70 bytes.
    const std::size_t row = ((std::size_t(w) * bpp + 31) / 32) * 4;
    const std::size_t size = 14 + 40 + std::size_t(colours) * 4 + row * std::size_t(h);
    std::vector<std::uint8_t> v(size, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, std::uint32_t(size));
    Put32(v, 10, std::uint32_t(14 + 40 + colours * 4));
    Put32(v, 14, 40);
    Put32(v, 18, std::uint32_t(w));
    Put32(v, 22, std::uint32_t(h));
    Put16(v, 26, 1);
    Put16(v, 28, std::uint16_t(bpp));
    // The colour count field, 32 bytes into the header. Zero lets the reader derive the count from
    // the depth; a value other than `colours` makes a file that contradicts its own contents.
    Put32(v, 46, clrUsed);
    return v;
}

}  // namespace

TEST(DibReader, DecodesPalettedAndTrueColourBottomUp) {
    // 2 x 2, 8 bits, two colours: bottom row index 1 (red), top row index 0 (blue).
    std::vector<std::uint8_t> f = MakeBmp(2, 2, 8, 2, 2);
    // Two 4-byte colours put the pixels at 62. Each row is padded to 4 bytes, so the top row
    // starts at bits + 4 and keeps index 0.
    const std::size_t pal = 54, bits = 54 + 8;
    f[pal + 0] = 255;      // colour 0: blue
    f[pal + 4 + 2] = 255;  // colour 1: red
    f[bits + 0] = 1;
    f[bits + 1] = 1;  // first stored row is the bottom one
    Dib d;
    ASSERT_TRUE(ReadDibFile(f, &d));
    EXPECT_EQ(d.width, 2);
    EXPECT_EQ(d.colourCount, 2);
    ASSERT_EQ(d.palette.size(), 2u);
    EXPECT_EQ(d.palette[1].red, 255);
    std::vector<std::uint8_t> rows = DibToRows(d);
    EXPECT_EQ(rows[0], 255);  // top-left: blue
    EXPECT_EQ(rows[2], 0);
    // An output row is 2 x 4 = 8 bytes, so 8 starts the second row and + 2 picks red.
    EXPECT_EQ(rows[8 + 2], 255);  // bottom-left: red

    // The same Dib is reused on purpose: its count must fall from 2 to 0, showing that a
    // successful read replaces the old contents.
    std::vector<std::uint8_t> t = MakeBmp(3, 1, 24, 0);
    t[54] = 1;
    t[55] = 2;
    t[56] = 3;
    ASSERT_TRUE(ReadDibFile(t, &d));
    EXPECT_EQ(d.colourCount, 0);
    rows = DibToRows(d);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[2], 3);
}

TEST(DibReader, CoreHeaderLayout) {
    // 12-byte header, 1 bit per pixel, palette of 3-byte entries.
    std::vector<std::uint8_t> v(14 + 12 + 6 + 4, 0);
    // After the two headers come 6 bytes for two colours and 4 for the single row, since 8 pixels
    // of 1 bit fill one byte and are padded to 4.
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 14, 12);
    Put16(v, 18, 8);  // width
    Put16(v, 20, 1);  // height
    Put16(v, 22, 1);
    Put16(v, 24, 1);
    // Skips the 3 bytes of colour 0 and the blue byte of colour 1.
    v[14 + 12 + 3 + 1] = 200;  // colour 1 green
    // The top bit is the leftmost pixel, so pixel 0 uses colour 1 and pixel 1 falls back to the
    // black colour 0.
    v[14 + 12 + 6] = 0x80;     // first pixel set
    Dib d;
    ASSERT_TRUE(ReadDibFile(v, &d));
    EXPECT_EQ(d.colourCount, 2);
    EXPECT_EQ(d.bitsOffset, 12u + 6u);
    std::vector<std::uint8_t> rows = DibToRows(d);
    EXPECT_EQ(rows[1], 200);
    EXPECT_EQ(rows[4 + 1], 0);
}

// Apart from the empty file, each case departs from a well-formed MakeBmp file in one respect, so
// that a wrongly accepted file points to one check. In the case with 200 colours, the table would
// need 800 bytes where 16 follow the header.
TEST(DibReader, RefusesFilesThatLieAboutTheirSizes) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"empty", {}},
        {"no BM",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             f[0] = 'X';
             return f;
         }()},
        {"header only",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             // Leaves 20 bytes after the file header, while the header still claims 40.
             f.resize(14 + 20);
             return f;
         }()},
        {"header size past the data",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             Put32(f, 14, 4000);
             return f;
         }()},
        {"odd header size",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             // Neither the short layout of 12 bytes nor at least 40.
             Put32(f, 14, 20);
             return f;
         }()},
        {"negative width",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             Put32(f, 18, std::uint32_t(-2));
             return f;
         }()},
        {"negative height",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             Put32(f, 22, std::uint32_t(-2));
             return f;
         }()},
        {"zero width",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             Put32(f, 18, 0);
             return f;
         }()},
        {"pixels past the end",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             // Each row takes 8 bytes and only 16 are there, so 2 rows fit.
             Put32(f, 22, 100000);
             return f;
         }()},
        {"huge width",
         [] {
             auto f = MakeBmp(2, 2, 32, 0);
             Put32(f, 18, 0x7fffffff);
             return f;
         }()},
        {"colour count past the data", [] { return MakeBmp(2, 2, 8, 2, 200); }()},
        {"colour count absurd", [] { return MakeBmp(2, 2, 8, 2, 0xffffffffu); }()},
        {"bad bit count", [] { return MakeBmp(2, 2, 7, 0); }()},
        {"compressed",
         [] {
             // A full table of 256 colours is present, so only the compression field set next can
             // cause the refusal.
             auto f = MakeBmp(2, 2, 8, 256);
             Put32(f, 30, 1);
             return f;
         }()},
        {"two planes",
         [] {
             auto f = MakeBmp(2, 2, 24, 0);
             Put16(f, 26, 2);
             return f;
         }()},
    };
    for (const Case& c : cases) {
        Dib d;
        // The name is printed on failure, since the loop shares one expectation.
        EXPECT_FALSE(ReadDibFile(c.file, &d)) << c.what;
    }
}

TEST(DibReader, IndicesPastTheColourTableShowBlack) {
    std::vector<std::uint8_t> f = MakeBmp(1, 1, 8, 2, 2);
    // Both real colours get a nonzero blue, so falling back to either entry instead of black would
    // show up in rows[0].
    f[54 + 0] = 10;
    f[54 + 4] = 20;
    f[54 + 8] = 250;  // index 250 of a two-colour table
    Dib d;
    ASSERT_TRUE(ReadDibFile(f, &d));
    std::vector<std::uint8_t> rows = DibToRows(d);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 0);
    EXPECT_EQ(rows[2], 0);
}
