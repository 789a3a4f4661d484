/*
 * Turns the bytes of a bitmap file into a Dib, and a Dib into 32-bit pixel rows. ReadDibFile
 * copies what follows the file header, checks header, palette and pixel sizes against that copy,
 * and fills the caller's Dib only once the checks have passed. DibToRows repeats none of them: it
 * indexes the block by the sizes stored in the Dib, so it depends on one that ReadDibFile
 * accepted. Both take the stride from RowBytes, which keeps the size check and the decoding in
 * step.
 */
#include "dib.h"

namespace splash {

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::int32_t I32(const std::uint8_t* p) { return std::int32_t(U32(p)); }
std::int16_t I16(const std::uint8_t* p) { return std::int16_t(U16(p)); }

constexpr std::size_t kCoreHeader = 12, kInfoHeader = 40;

int BitsPerPixel(const std::uint8_t* h, std::size_t size) { return size == kCoreHeader ? U16(h + 10) : U16(h + 14); }

// Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to 3
// words, or 12 bytes.
std::size_t RowBytes(int width, int bpp) { return ((std::size_t(width) * std::size_t(bpp) + 31) / 32) * 4; }

}  // namespace

int DibNumColors(const std::uint8_t* h, std::size_t size) {
    if (size >= kInfoHeader) {
        // Only the longer header has this field. A nonzero count overrides the one implied by the
        // depth; a count too large for int becomes -1.
        const std::uint32_t used = U32(h + 32);
        if (used != 0) return used > 0x7fffffffu ? -1 : int(used);
    }
    switch (BitsPerPixel(h, size)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

std::size_t DibPaletteSize(const std::uint8_t* h, std::size_t size) {
    const int n = DibNumColors(h, size);
    // SIZE_MAX exceeds the data left in a block, so a bad count also fails a plain size
    // comparison.
    if (n < 0) return SIZE_MAX;
    return std::size_t(n) * (size == kCoreHeader ? 3 : 4);
}

bool ReadDibFile(const std::vector<std::uint8_t>& file, Dib* out) {
    if (file.size() < 14 || U16(file.data()) != 0x4D42) return false;
    Dib d;
    d.block.assign(file.begin() + 14, file.end());
    const std::uint8_t* h = d.block.data();
    if (d.block.size() < 4) return false;
    const std::uint32_t hs = U32(h);
    // Only the two header layouts of the format; a header larger than the data is a lie.
    if (hs != kCoreHeader && (hs < kInfoHeader || hs > d.block.size())) return false;
    // The test above lets a 12-byte header through without comparing it with the data. From here
    // on the header fields lie inside the block.
    if (hs > d.block.size()) return false;
    d.headerSize = int(hs);
    long width, height;
    int planes;
    if (hs == kCoreHeader) {
        width = I16(h + 4);
        height = I16(h + 6);
        planes = U16(h + 8);
    } else {
        width = I32(h + 4);
        height = I32(h + 8);
        planes = U16(h + 12);
        if (U32(h + 16) != 0) return false;  // compressed pixels are not read
    }
    if (width <= 0 || height <= 0 || planes != 1) return false;
    d.bitsPerPixel = BitsPerPixel(h, hs);
    switch (d.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32: break;
    default: return false;
    }
    const int colours = DibNumColors(h, hs);
    if (colours < 0 || colours > 256 || (d.bitsPerPixel <= 8 && colours == 0)) return false;
    const std::size_t pal = DibPaletteSize(h, hs);
    // The header fits the block, so this subtraction cannot wrap.
    if (pal > d.block.size() - hs) return false;
    d.colourCount = colours;
    d.bitsOffset = hs + pal;
    const std::size_t row = RowBytes(int(width), d.bitsPerPixel);
    const std::size_t avail = d.block.size() - d.bitsOffset;
    // Dividing avoids a height times row product that could overflow. With 16 bytes left and rows
    // of 8, a height of 2 passes and 3 fails.
    if (row == 0 || std::size_t(height) > avail / row) return false;
    d.width = int(width);
    d.height = int(height);
    const std::size_t step = hs == kCoreHeader ? 3 : 4;
    for (int i = 0; i < colours; ++i) {
        const std::uint8_t* c = h + hs + std::size_t(i) * step;
        d.palette.push_back(PaletteEntry{c[2], c[1], c[0], 0});
    }
    *out = std::move(d);
    return true;
}

std::vector<std::uint8_t> DibToRows(const Dib& d) {
    std::vector<std::uint8_t> rows(std::size_t(d.width) * std::size_t(d.height) * 4, 0);
    const std::size_t stride = RowBytes(d.width, d.bitsPerPixel);
    for (int y = 0; y < d.height; ++y) {
        // Rows of the file run from the bottom up.
        const std::uint8_t* src = d.block.data() + d.bitsOffset + std::size_t(d.height - 1 - y) * stride;
        std::uint8_t* dst = rows.data() + std::size_t(y) * std::size_t(d.width) * 4;
        for (int x = 0; x < d.width; ++x, dst += 4) {
            if (d.bitsPerPixel >= 24) {
                const std::uint8_t* p = src + std::size_t(x) * std::size_t(d.bitsPerPixel / 8);
                dst[0] = p[0];
                dst[1] = p[1];
                dst[2] = p[2];
                continue;
            }
            // In packed depths the leftmost pixel sits in the highest bits: at 4 bits x = 1 takes
            // the low half of byte 0, and at 1 bit x = 9 takes bit 6 of byte 1.
            int index;
            if (d.bitsPerPixel == 8)
                index = src[x];
            else if (d.bitsPerPixel == 4)
                index = (src[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
            else
                index = (src[x / 8] >> (7 - (x & 7))) & 1;
            // An index past the colour table shows black rather than reading beyond it.
            if (index < int(d.palette.size())) {
                const PaletteEntry& c = d.palette[size_t(index)];
                dst[0] = c.blue;
                dst[1] = c.green;
                dst[2] = c.red;
            }
        }
    }
    return rows;
}

}  // namespace splash
