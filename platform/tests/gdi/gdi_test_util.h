#pragma once
// A memory context over a bitmap with a patterned picture, for exact pixel checks.
#include <gtest/gtest.h>
#include <QImage>
#include "plat/gdi.h"

namespace gdi_test {

using namespace plat;

inline COLORREF PatternAt(int x, int y) {
    return RGB((x * 37 + y * 11) & 255, (x * 5 + y * 29 + 60) & 255, ((x ^ y) * 7 + 90) & 255);
}

struct MemDc {
    HDC dc = nullptr;
    HBITMAP bm = nullptr, old = nullptr;
    int w, h;
    explicit MemDc(int width = 64, int height = 48) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        bm = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bm);
    }
    ~MemDc() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    void pattern() {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc, x, y, PatternAt(x, y));
    }
    void fill(COLORREF c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc, x, y, c);
    }
    QImage image() const { return GetBitmapImage(bm)->copy(); }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    // Bounding box of the pixels that differ from a reference picture (empty: none).
    QRect changed(const QImage& before) const {
        const QImage now = *GetBitmapImage(bm);
        QRect r;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (now.pixel(x, y) != before.pixel(x, y)) r |= QRect(x, y, 1, 1);
        return r;
    }
};

}  // namespace gdi_test
