// Device-independent bitmaps out of a bitmap's picture and back: the rows bottom-up, 8 bits
// per pixel with a colour table (the picture's own colours while there are at most 256), or
// 24 and 32 bits.
#include <QImage>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gdi/gdi_internal.h"
#include "plat/gdi.h"

namespace plat {

namespace {

// Converts between the pictures behind bitmap handles and device-independent rows with a 40-byte
// header. GetDIBits fills in the caller's header and, at 8 bits, the colour table, then writes the
// requested rows; ImageFromPackedDib checks one block of header, table and rows and builds an
// image from it. Both take the row length from RowBytes, which rounds up to whole 32-bit words. At
// 8 bits PaletteOf must run before IndexOf, which maps pixels by its result.
size_t RowBytes(int width, int bits) { return (size_t(width) * size_t(bits) + 31) / 32 * 4; }

// The colour table of a picture and each pixel's index in it.
struct Palette {
    std::vector<QRgb> colours;
    std::unordered_map<QRgb, BYTE> index;
    bool exact = true;
};

Palette PaletteOf(const QImage& img) {
    Palette p;
    for (int y = 0; y < img.height() && p.exact; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The top byte is forced to 255 here and in IndexOf, so it cannot make one colour
            // count as two.
            const QRgb c = row[x] | 0xFF000000u;
            if (p.index.count(c)) continue;
            // Tested only for a new colour: exactly 256 colours stay exact, and the 257th ends
            // both loops before an index could wrap.
            if (p.colours.size() == 256) {
                p.exact = false;
                break;
            }
            p.index[c] = BYTE(p.colours.size());
            p.colours.push_back(c);
        }
    }
    if (!p.exact) {
        // Eight levels of red and green, four of blue.
        p.colours.clear();
        p.index.clear();
        // The index bits are rrrgggbb: 227 gives red 7, green 0, blue 3, so (255, 0, 255).
        for (int i = 0; i < 256; ++i)
            p.colours.push_back(qRgb((i >> 5) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3));
    }
    return p;
}

BYTE IndexOf(const Palette& p, QRgb c) {
    if (p.exact) return p.index.at(c | 0xFF000000u);
    // Rounds each channel to its nearest level: red 200 gives 1527 / 255 = 5.
    return BYTE(((qRed(c) * 7 + 127) / 255) << 5 | ((qGreen(c) * 7 + 127) / 255) << 2 | ((qBlue(c) * 3 + 127) / 255));
}

}  // namespace

int GetDIBits(HDC, HBITMAP bm, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    const QImage* src = GetBitmapImage(bm);
    if (!src || !info) return 0;
    const QImage img = src->convertToFormat(QImage::Format_RGB32);
    BITMAPINFOHEADER& h = info->bmiHeader;
    const int bitCount = h.biBitCount ? h.biBitCount : 32;
    if (bitCount != 8 && bitCount != 24 && bitCount != 32) return 0;
    h.biSize = 40;
    h.biWidth = img.width();
    h.biHeight = img.height();
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = 0;
    h.biSizeImage = DWORD(RowBytes(img.width(), bitCount) * size_t(img.height()));
    Palette palette;
    if (bitCount == 8) {
        // Built from the whole picture, not the requested rows, so separate calls for bands share
        // the same indices.
        palette = PaletteOf(img);
        // All 256 entries are written, so the caller's table needs that room even for few colours.
        for (size_t i = 0; i < 256; ++i) {
            const QRgb c = i < palette.colours.size() ? palette.colours[i] : 0;
            info->bmiColors[i] = RGBQUAD{BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0};
        }
        h.biClrUsed = 0;
    }
    if (!bits) return img.height();
    const UINT last = std::min<UINT>(start + lines, UINT(img.height()));
    const size_t stride = RowBytes(img.width(), bitCount);
    auto* out = static_cast<BYTE*>(bits);
    int copied = 0;
    for (UINT r = start; r < last; ++r, ++copied) {
        // Row 0 is the picture's bottom line, while the output begins at row `start`.
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(img.height() - 1 - int(r)));
        BYTE* dst = out + size_t(r - start) * stride;
        // Clears the row padding and the fourth byte of 32-bit pixels, which the loop leaves
        // unwritten.
        std::memset(dst, 0, stride);
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = row[x];
            if (bitCount == 8) {
                dst[x] = IndexOf(palette, c);
            } else {
                BYTE* px = dst + size_t(x) * size_t(bitCount / 8);
                px[0] = BYTE(qBlue(c));
                px[1] = BYTE(qGreen(c));
                px[2] = BYTE(qRed(c));
            }
        }
    }
    return copied;
}

QImage ImageFromPackedDib(const void* data, size_t size) {
    if (!data || size < 40) return QImage();
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, 40);
    const int bits = h.biBitCount;
    if (h.biSize != 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biCompression != 0 ||
        (bits != 8 && bits != 24 && bits != 32))
        return QImage();
    const int w = h.biWidth, rows = std::abs(h.biHeight);
    const size_t table = bits == 8 ? 256 * 4 : 0, stride = RowBytes(w, bits);
    // A 3 by 2 picture at 24 bits has a stride of 12 and needs 40 + 24 = 64 bytes.
    if (size < 40 + table + stride * size_t(rows)) return QImage();
    const auto* base = static_cast<const BYTE*>(data);
    const BYTE* colours = base + 40;
    const BYTE* pixels = colours + table;
    QImage img(w, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        // A positive height means bottom-up rows, a negative one top-down.
        const BYTE* src = pixels + stride * size_t(h.biHeight > 0 ? rows - 1 - y : y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const BYTE* px = bits == 8 ? colours + 4 * src[x] : src + size_t(x) * size_t(bits / 8);
            dst[x] = qRgb(px[2], px[1], px[0]);
        }
    }
    return img;
}

}  // namespace plat
