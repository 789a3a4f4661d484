// Lines, shapes, fills and blits. Shapes become coverage masks first; the pen and brush
// colours are then combined with the destination by the raster operation.
#include <QPainter>
#include <QPainterPath>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "gdi/gdi_internal.h"

namespace plat {

// ---- masks and colour combination ----

// The common part of two rectangles of normal form, as QRect's & gives it, without its call.
inline QRect Meet(const QRect& a, const QRect& b) {
    const int l = std::max(a.left(), b.left()), r = std::min(a.right(), b.right());
    const int t = std::max(a.top(), b.top()), u = std::min(a.bottom(), b.bottom());
    return l > r || t > u ? QRect() : QRect(QPoint(l, t), QPoint(r, u));
}

bool BeginOp(HDC dc, OpTarget& t) {
    if (!IsLiveDc(dc)) return false;
    t.dc = dc;
    t.img = TargetImage(dc);
    if (!t.img) return false;
    // Most operations clip to one rectangle: no region is made for them.
    if (!dc->s.hasClip) {
        t.rectClip = true;
        t.clipBox = dc->paint ? Meet(t.img->rect(), dc->system) : t.img->rect();
        return true;
    }
    t.clip = EffectiveClip(dc, *t.img);
    t.clipBox = t.clip.boundingRect();
    return true;
}

void EndOp(OpTarget& t) {
    if (t.dc && !t.touched.isEmpty()) ImageTouched(t.dc, t.touched);
    // A printer's page drawn by an operation that has no vector form goes out as its image.
    if (t.dc && t.dc->kind == DcObj::Printer && !t.recorded && !t.touched.isEmpty()) PageNeedsRaster(t.dc);
}

QPainter* VectorFor(OpTarget& t) {
    if (!t.dc || t.dc->kind != DcObj::Printer) return nullptr;
    QPainter* p = PageVectorPainter(t.dc);
    if (!p || t.dc->s.rop2 != R2_COPYPEN) return nullptr;
    p->save();
    if (t.rectClip)
        p->setClipRect(t.clipBox);
    else
        p->setClipRegion(t.clip);
    t.recorded = true;
    return p;
}

void VectorDone(QPainter* p) {
    if (p) p->restore();
}

Mask NewMask(const OpTarget& t, const QRect& bounds) {
    Mask m;
    m.box = bounds & t.clipBox;
    if (m.box.isEmpty()) return m;
    m.img = QImage(m.box.size(), QImage::Format_Alpha8);
    if (m.img.isNull()) {
        m.box = QRect();
        return m;
    }
    m.img.fill(0);
    return m;
}

void SetupMaskPainter(QPainter& p, const Mask& m) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.translate(-m.box.left(), -m.box.top());
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::white);
}

void SubtractMask(Mask& a, const Mask& b) {
    const QRect r = a.box & b.box;
    if (r.isEmpty()) return;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uchar* ar = a.img.scanLine(y - a.box.top()) + (r.left() - a.box.left());
        const uchar* br = b.img.constScanLine(y - b.box.top()) + (r.left() - b.box.left());
        int x = 0;
        const int w = r.width();
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; x + 16 <= w; x += 16) {
            const __m128i keep = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(br + x)), zero);
            auto* at = reinterpret_cast<__m128i*>(ar + x);
            _mm_storeu_si128(at, _mm_and_si128(_mm_loadu_si128(at), keep));
        }
#endif
        for (; x < w; ++x)
            if (br[x]) ar[x] = 0;
    }
}

// The runs of non-zero bytes of cover[from, to): run(x, end) for each, end excluded; zero
// stretches are passed eight bytes at a time.
template <class Run>
void ForCoveredRuns(const uchar* cover, int from, int to, Run run) {
    for (int x = from; x < to;) {
        if (x + 8 <= to) {
            std::uint64_t eight;
            std::memcpy(&eight, cover + x, 8);
            if (!eight) {
                x += 8;
                continue;
            }
        }
        if (!cover[x]) {
            ++x;
            continue;
        }
        // The run's end: eight bytes at a time while none of them is zero.
        int e = x + 1;
        for (std::uint64_t v; e + 8 <= to; e += 8) {
            std::memcpy(&v, cover + e, 8);
            if ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) break;
        }
        while (e < to && cover[e]) ++e;
        run(x, e);
        x = e;
    }
}

// One run of a row under a raster operation; a copy fills it.
inline void ApplyRun(std::uint32_t* row, int x, int end, std::uint32_t p, int rop2) {
    if (rop2 == R2_COPYPEN) {
#if defined(__SSE2__)
        const __m128i four = _mm_set1_epi32(int(p));
        for (; x + 4 <= end; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
#endif
        std::fill(row + x, row + end, p);
    } else
        for (int i = x; i < end; ++i) row[i] = Rop2(rop2, p, row[i]);
}

// Runs of covered pixels at a time.
void ApplySolid(OpTarget& t, const Mask& m, COLORREF c, int rop2) {
    if (m.empty()) return;
    const std::uint32_t p = ToPixel(c);
    ForClipRects(t, [&](const QRect& r) {
        const QRect a = r & m.box;
        if (a.isEmpty()) return;
        for (int y = a.top(); y <= a.bottom(); ++y) {
            const uchar* mr = m.img.constScanLine(y - m.box.top()) - m.box.left();
            auto* row = reinterpret_cast<std::uint32_t*>(t.img->scanLine(y));
            ForCoveredRuns(mr, a.left(), a.right() + 1, [&](int x, int e) { ApplyRun(row, x, e, p, rop2); });
        }
        t.touched |= a;
    });
}

bool BrushPixel(const DcState& s, GdiObj* br, int x, int y, std::uint32_t& out) {
    if (!br) return false;
    switch (br->brush.lbStyle) {
    case BS_SOLID: out = ToPixel(br->brush.lbColor); return true;
    case BS_HATCHED: {
        const int hx = x & 7, hy = y & 7;
        bool on = false;
        switch (int(br->brush.lbHatch)) {
        case HS_HORIZONTAL: on = hy == 7; break;
        case HS_VERTICAL: on = hx == 7; break;
        case HS_FDIAGONAL: on = hx == hy; break;
        case HS_BDIAGONAL: on = hx == 7 - hy; break;
        case HS_CROSS: on = hx == 7 || hy == 7; break;
        case HS_DIAGCROSS: on = hx == hy || hx == 7 - hy; break;
        }
        if (on) {
            out = ToPixel(br->brush.lbColor);
            return true;
        }
        if (s.bkMode == OPAQUE) {
            out = ToPixel(s.bkColor);
            return true;
        }
        return false;
    }
    case BS_PATTERN: {
        GdiObj* bm = br->patternBits;
        if (!bm || bm->image.isNull()) return false;
        const int w = bm->image.width(), h = bm->image.height();
        const std::uint32_t v =
            reinterpret_cast<const std::uint32_t*>(bm->image.constScanLine(((y % h) + h) % h))[((x % w) + w) % w];
        // A 1-bit pattern takes the text colour for 0 and the background colour for 1.
        if (bm->mono)
            out = ToPixel((v & 0xFFFFFF) == 0xFFFFFF ? s.bkColor : s.textColor);
        else
            out = v | 0xFF000000u;
        return true;
    }
    default: return false;
    }
}

void ApplyBrush(OpTarget& t, const Mask& m, GdiObj* br, int rop2) {
    if (!br || br->brush.lbStyle == BS_NULL) return;
    if (br->brush.lbStyle == BS_SOLID) {
        ApplySolid(t, m, br->brush.lbColor, rop2);
        return;
    }
    const DcState& s = t.dc->s;
    ForMasked(t, m, [&](int x, int y, std::uint32_t& d) {
        std::uint32_t p;
        if (BrushPixel(s, br, x, y, p)) d = Rop2(rop2, p, d);
    });
}

namespace {

// ---- pens ----

struct PenInfo {
    bool null = false;
    int width = 1;         // device pixels
    int style = PS_SOLID;  // dashes only for one-pixel pens
    bool insideFrame = false;
    COLORREF color = 0;
};

PenInfo CurrentPen(const DcState& s) {
    PenInfo p;
    GdiObj* pen = LiveObj(s.pen, GdiKind::Pen);
    if (!pen) return p;
    p.color = pen->pen.lopnColor;
    p.null = pen->pen.lopnStyle == PS_NULL;
    p.insideFrame = pen->pen.lopnStyle == PS_INSIDEFRAME;
    p.width = pen->pen.lopnWidth.x <= 1 ? 1 : std::max(1, DeviceWidth(s, pen->pen.lopnWidth.x));
    if (p.width == 1 && pen->pen.lopnStyle >= PS_DASH && pen->pen.lopnStyle <= PS_DASHDOTDOT)
        p.style = int(pen->pen.lopnStyle);
    return p;
}

const std::vector<int>& DashPattern(int style);

QColor ColourOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A pen's vector form: its width in device pixels, its dashes as the raster draws them.
QPen VectorPen(const PenInfo& pen) {
    if (pen.null) return QPen(Qt::NoPen);
    QPen q(ColourOf(pen.color), pen.width);
    q.setCapStyle(pen.width > 1 ? Qt::RoundCap : Qt::FlatCap);
    q.setJoinStyle(pen.width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    const std::vector<int>& dashes = DashPattern(pen.style);
    if (!dashes.empty()) {
        QVector<qreal> runs;
        for (int r : dashes) runs << qreal(r);
        q.setDashPattern(runs);
    }
    return q;
}

// A brush's vector form; false when it has none (a pattern of a bitmap).
bool VectorBrush(const DcState& s, QBrush* out, bool* opaqueHatch) {
    *opaqueHatch = false;
    GdiObj* br = ResolveBrush(s.brush);
    if (!br || br->brush.lbStyle == BS_NULL) {
        *out = QBrush(Qt::NoBrush);
        return true;
    }
    if (br->brush.lbStyle == BS_SOLID) {
        *out = QBrush(ColourOf(br->brush.lbColor));
        return true;
    }
    if (br->brush.lbStyle != BS_HATCHED) return false;
    static const Qt::BrushStyle kHatch[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                            Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const std::uintptr_t h = br->brush.lbHatch;
    if (h >= std::size(kHatch)) return false;
    *out = QBrush(ColourOf(br->brush.lbColor), kHatch[h]);
    *opaqueHatch = s.bkMode == OPAQUE;
    return true;
}

// A shape's vector form with the context's pen and brush; false when its brush has none.
template <class Shape>
bool VectorShape(OpTarget& t, const PenInfo& pen, Shape shape) {
    QBrush brush;
    bool opaqueHatch = false;
    if (!VectorBrush(t.dc->s, &brush, &opaqueHatch)) return false;
    QPainter* p = VectorFor(t);
    if (!p) return true;
    if (opaqueHatch) {
        p->setPen(Qt::NoPen);
        p->setBrush(ColourOf(t.dc->s.bkColor));
        shape(*p);
    }
    p->setPen(VectorPen(pen));
    p->setBrush(brush);
    shape(*p);
    VectorDone(p);
    return true;
}

// On and off runs of the dash styles, in pixels.
const std::vector<int>& DashPattern(int style) {
    static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return none;
    }
}

// The pixels a pen sets, and for dashed pens the gaps between its dashes.
struct PenMasks {
    Mask on, gap;
};

// The pixels of a one-pixel line from (x0, y0) towards (x1, y1), without the end point.
template <class Plot>
[[gnu::always_inline]] inline void LinePixels(int x0, int y0, int x1, int y1, Plot plot) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(x0, y0);
        // The steps without branches: along a curve of data they change at nearly every pixel.
        const int e2 = 2 * err;
        const bool stepX = e2 >= dy, stepY = e2 <= dx;
        err += (stepX ? dy : 0) + (stepY ? dx : 0);
        x0 += stepX ? sx : 0;
        y0 += stepY ? sy : 0;
    }
}

// One-pixel lines; each segment leaves out its end point, and the dash pattern runs on
// across the segments of one call.
struct LineRaster {
    PenMasks& pm;
    const std::vector<int>& pat;
    std::size_t run = 0;
    int left = 0;
    LineRaster(PenMasks& m, int style) : pm(m), pat(DashPattern(style)) { left = pat.empty() ? 0 : pat[0]; }
    void plot(int x, int y) {
        if (pat.empty()) {
            pm.on.set(x, y);
            return;
        }
        if (run % 2 == 0)
            pm.on.set(x, y);
        else
            pm.gap.set(x, y);
        if (--left == 0) {
            run = (run + 1) % pat.size();
            left = pat[run];
        }
    }
    void segment(int x0, int y0, int x1, int y1) {
        LinePixels(x0, y0, x1, y1, [this](int x, int y) { plot(x, y); });
    }
};

QRect Bounds(const QPoint* pts, int n, int margin) {
    int x1 = pts[0].x(), x2 = x1, y1 = pts[0].y(), y2 = y1;
    for (int i = 1; i < n; ++i) {
        x1 = std::min(x1, pts[i].x());
        x2 = std::max(x2, pts[i].x());
        y1 = std::min(y1, pts[i].y());
        y2 = std::max(y2, pts[i].y());
    }
    return QRect(QPoint(x1 - margin, y1 - margin), QPoint(x2 + margin, y2 + margin));
}

QPen MaskPen(const PenInfo& pen, bool dashed) {
    QPen qp(Qt::white, pen.width, Qt::SolidLine, pen.width > 1 ? Qt::RoundCap : Qt::FlatCap,
            pen.width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    if (dashed && !DashPattern(pen.style).empty()) {
        QList<qreal> d;
        for (int v : DashPattern(pen.style)) d << v;
        qp.setDashPattern(d);
    }
    return qp;
}

// Outlines drawn by Qt (curves and wide lines).
template <class Draw>
PenMasks StrokeQt(const OpTarget& t, const QRect& bounds, const PenInfo& pen, Draw draw) {
    PenMasks pm;
    if (pen.null) return pm;
    const QRect b = bounds.adjusted(-pen.width - 1, -pen.width - 1, pen.width + 1, pen.width + 1);
    pm.on = NewMask(t, b);
    if (pm.on.empty()) return pm;
    {
        QPainter p(&pm.on.img);
        SetupMaskPainter(p, pm.on);
        p.setPen(MaskPen(pen, true));
        p.setBrush(Qt::NoBrush);
        draw(p);
    }
    if (pen.style != PS_SOLID) {
        pm.gap = NewMask(t, b);
        QPainter p(&pm.gap.img);
        SetupMaskPainter(p, pm.gap);
        p.setPen(MaskPen(pen, false));
        p.setBrush(Qt::NoBrush);
        draw(p);
    }
    return pm;
}

// The runs of pixels a solid pen covers along a polyline: the one-pixel centre line (each
// segment without its end point; a wide pen also covers the last point) widened by the pen's
// disc, row by row: a band of the pen's width with round ends and joins. A pen of even width is centred half a pixel right of and below its points.
// Runs of one row may overlap; emit(y, x0, x1) gets them clipped to `limit`. `box` bounds the
// points.
struct DiscRow {
    int dy, left, right;  // the row's offset and its run, relative to the centre pixel
};

const std::vector<DiscRow>& PenDisc(int width) {
    static std::vector<std::vector<DiscRow>> cache;
    if (width < 1) width = 1;
    if (std::size_t(width) >= cache.size()) cache.resize(std::size_t(width) + 1);
    std::vector<DiscRow>& rows = cache[std::size_t(width)];
    if (!rows.empty()) return rows;
    const double r = width / 2.0, o = width % 2 ? 0.0 : 0.5;
    for (int k = int(std::ceil(o - r)); k <= int(std::floor(o + r)); ++k) {
        const double dy = k - o, half = std::sqrt(std::max(0.0, r * r - dy * dy));
        const int a = int(std::ceil(o - half)), b = int(std::floor(o + half));
        if (a <= b) rows.push_back(DiscRow{k, a, b});
    }
    if (rows.empty()) rows.push_back(DiscRow{0, 0, 0});
    return rows;
}

// Centre pixels side by side in one row, gathered into a run for widen(y, xa, xb).
template <class Widen>
struct CentreRuns {
    Widen& widen;
    bool pending = false;
    int y = 0, a = 0, b = 0;
    [[gnu::always_inline]] void operator()(int cx, int cy) {
        if (pending && cy == y && cx >= a - 1 && cx <= b + 1) {
            a = std::min(a, cx);
            b = std::max(b, cx);
            return;
        }
        if (pending) widen(y, a, b);
        pending = true;
        y = cy;
        a = b = cx;
    }
    void flush() {
        if (pending) widen(y, a, b);
        pending = false;
    }
    // What LinePixels takes by value: the run stays here.
    auto plot() {
        return [this](int cx, int cy) { (*this)(cx, cy); };
    }
};

// PenRuns for a figure whose points all lie within the pen's reach of `limit`. Each row of the
// figure's reach keeps one run: what the disc adds to a row joins it while the two touch, and
// otherwise the run is given out and a new one begun. No row is followed as the line moves, so a
// centre run costs the disc's rows and nothing more; the pixels are the same union.
template <class Emit>
void NearPenRuns(const QPoint* pts, int n, const QRect& box, bool closed, int width, const QRect& limit, Emit emit) {
    const std::vector<DiscRow>& disc = PenDisc(width);
    const int reachUp = disc.front().dy, reachDown = disc.back().dy;
    const int first = box.top() + reachUp, rows = box.height() + reachDown - reachUp;
    constexpr int kNone = INT_MAX / 4;  // an empty run: [kNone, -kNone]
    thread_local std::vector<int> lows, highs;
    if (int(lows.size()) < rows) {
        lows.assign(std::size_t(rows), kNone);
        highs.assign(std::size_t(rows), -kNone);
    }
    int* const L = lows.data();
    int* const H = highs.data();
    const int minX = limit.left(), maxX = limit.right();
    auto give = [&](int i) {
        const int y = first + i;
        const int a = std::max(L[i], minX), b = std::min(H[i], maxX);
        if (a <= b && y >= limit.top() && y <= limit.bottom()) emit(y, a, b);
    };
    const DiscRow* const d0 = disc.data();
    const DiscRow* const d1 = d0 + disc.size();
    auto widen = [&](int cy, int xa, int xb) {
        const int top = cy + reachUp - first;
        int* l = L + top;
        int* h = H + top;
        for (const DiscRow* d = d0; d != d1; ++d, ++l, ++h) {
            const int a = xa + d->left, b = xb + d->right;
            if (a > *h + 1 || b < *l - 1) {
                if (*l <= *h) give(int(l - L));
                *l = a;
                *h = b;
            } else {
                *l = std::min(*l, a);
                *h = std::max(*h, b);
            }
        }
    };
    CentreRuns<decltype(widen)> centre{widen};
    for (int i = 0; i + 1 < n; ++i) {
        const int x0 = pts[i].x(), y0 = pts[i].y(), x1 = pts[i + 1].x(), y1 = pts[i + 1].y();
        // A step of at most a pixel each way (most of a curve of data) covers its first point
        // only; without length it covers none, but its point is the next one's start or the
        // last point, covered all the same.
        if (unsigned(x1 - x0 + 1) <= 2u && unsigned(y1 - y0 + 1) <= 2u)
            centre(x0, y0);
        else
            LinePixels(x0, y0, x1, y1, centre.plot());
    }
    if (closed && n > 1)
        LinePixels(pts[n - 1].x(), pts[n - 1].y(), pts[0].x(), pts[0].y(), centre.plot());
    else if (width > 1)
        centre(pts[n - 1].x(), pts[n - 1].y());
    centre.flush();
    for (int i = 0; i < rows; ++i) {
        if (L[i] <= H[i]) give(i);
        L[i] = kNone;
        H[i] = -kNone;
    }
}

template <class Emit>
void PenRuns(const QPoint* pts, int n, const QRect& box, bool closed, int width, const QRect& limit, Emit emit) {
    if (n < 1 || limit.isEmpty()) return;
    const std::vector<DiscRow>& disc = PenDisc(width);
    const int top = limit.top(), rows = limit.height();
    const int minX = limit.left(), maxX = limit.right();
    // The disc's rows are consecutive, each with a run that holds column 0. Consecutive centre
    // runs are 8-connected, so what two of them give one row touches: a row's run only grows
    // while the centre line stays within the pen's reach of it, and is complete when the line
    // leaves.
    const int reachUp = disc.front().dy, reachDown = disc.back().dy;
    thread_local std::vector<int> runA, runB;
    if (int(runA.size()) < rows) {
        runA.resize(std::size_t(rows));
        runB.resize(std::size_t(rows));
    }
    int* const A = runA.data();
    int* const B = runB.data();
    const DiscRow* const d0 = disc.data();
    const DiscRow* const d1 = d0 + disc.size();
    auto open = [&](int y) {
        const int i = y - top;
        if (unsigned(i) >= unsigned(rows)) return;
        A[i] = INT_MAX;
        B[i] = INT_MIN;
    };
    auto close = [&](int y) {
        const int i = y - top;
        if (unsigned(i) >= unsigned(rows)) return;
        const int a = std::max(A[i], minX), b = std::min(B[i], maxX);
        if (a <= b) emit(y, a, b);
    };
    bool started = false;
    int at = 0;  // the row of the last centre run
    // Widens a row of centre pixels from xa to xb by the disc.
    auto widen = [&](int cy, int xa, int xb) {
        if (started && cy == at + 1) {
            close(at + reachUp);
            open(cy + reachDown);
        } else if (started && cy == at - 1) {
            close(at + reachDown);
            open(cy + reachUp);
        } else if (!started || cy != at) {
            if (started)
                for (int y = at + reachUp; y <= at + reachDown; ++y) close(y);
            for (int y = cy + reachUp; y <= cy + reachDown; ++y) open(y);
            started = true;
        }
        at = cy;
        const int first = cy + reachUp - top;
        if (first >= 0 && cy + reachDown - top < rows) {
            int* a = A + first;
            int* b = B + first;
            for (const DiscRow* d = d0; d != d1; ++d, ++a, ++b) {
                *a = std::min(*a, xa + d->left);
                *b = std::max(*b, xb + d->right);
            }
            return;
        }
        for (const DiscRow* d = d0; d != d1; ++d) {
            const int i = cy + d->dy - top;
            if (unsigned(i) >= unsigned(rows)) continue;
            A[i] = std::min(A[i], xa + d->left);
            B[i] = std::max(B[i], xb + d->right);
        }
    };
    CentreRuns<decltype(widen)> centre{widen};
    // A segment whose box, grown by the pen's reach, misses `limit` widens no row of it: it is
    // passed over, the rows open so far are completed, and the next centre run starts afresh
    // (its rows are not those of the run before it).
    int reach = std::max(-reachUp, reachDown);
    for (const DiscRow& d : disc) reach = std::max({reach, -d.left, d.right});
    const QRect near = limit.adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1);
    // A figure wholly near `limit` (the usual one) is walked without a test of each segment.
    if (box.left() >= near.left() && box.right() <= near.right() && box.top() >= near.top() &&
        box.bottom() <= near.bottom()) {
        NearPenRuns(pts, n, box, closed, width, limit, emit);
        return;
    }
    auto segment = [&](int x0, int y0, int x1, int y1) {
        if (std::max(x0, x1) < near.left() || std::min(x0, x1) > near.right() || std::max(y0, y1) < near.top() ||
            std::min(y0, y1) > near.bottom()) {
            centre.flush();
            if (started)
                for (int y = at + reachUp; y <= at + reachDown; ++y) close(y);
            started = false;
            return;
        }
        LinePixels(x0, y0, x1, y1, centre.plot());
    };
    for (int i = 0; i + 1 < n; ++i) segment(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y());
    if (closed && n > 1)
        segment(pts[n - 1].x(), pts[n - 1].y(), pts[0].x(), pts[0].y());
    else if (width > 1)
        centre(pts[n - 1].x(), pts[n - 1].y());
    centre.flush();
    if (started)
        for (int y = at + reachUp; y <= at + reachDown; ++y) close(y);
}

// The centre pixels of one-pixel lines inside `limit` (each segment without its end point);
// segments wholly inside it are walked without a test per pixel, those wholly beside it not at all.
template <class Plot>
void PlotThinLines(const QPoint* pts, int n, bool closed, const QRect& limit, Plot plot) {
    const int l = limit.left(), r = limit.right(), top = limit.top(), bottom = limit.bottom();
    auto inside = [=](int x, int y) { return x >= l && x <= r && y >= top && y <= bottom; };
    auto segment = [&](const QPoint& a, const QPoint& b) {
        const int ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
        if (inside(ax, ay) && inside(bx, by)) {
            LinePixels(ax, ay, bx, by, plot);
            return;
        }
        if (std::max(ax, bx) < l || std::min(ax, bx) > r || std::max(ay, by) < top || std::min(ay, by) > bottom) return;
        LinePixels(ax, ay, bx, by, [&](int x, int y) {
            if (inside(x, y)) plot(x, y);
        });
    };
    for (int i = 0; i + 1 < n; ++i) segment(pts[i], pts[i + 1]);
    if (closed && n > 1) segment(pts[n - 1], pts[0]);
}

PenMasks StrokeLines(const OpTarget& t, const QPoint* pts, int n, bool closed, const PenInfo& pen) {
    if (pen.null || n < 2) return PenMasks{};
    if (pen.width > 1) {
        return StrokeQt(t, Bounds(pts, n, 0), pen, [&](QPainter& p) {
            if (closed)
                p.drawPolygon(pts, n);
            else
                p.drawPolyline(pts, n);
        });
    }
    PenMasks pm;
    const QRect b = Bounds(pts, n, 1);
    pm.on = NewMask(t, b);
    if (pm.on.empty()) return pm;
    if (pen.style != PS_SOLID) pm.gap = NewMask(t, b);
    LineRaster lr(pm, pen.style);
    for (int i = 0; i + 1 < n; ++i) lr.segment(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y());
    if (closed) lr.segment(pts[n - 1].x(), pts[n - 1].y(), pts[0].x(), pts[0].y());
    return pm;
}

// Solid lines straight into a picture clipped to one rectangle, with no mask of the lines' whole
// box: one-pixel lines of any length, and wide pens along polylines of many points (a curve of
// data; shorter lines and outlines keep the toolkit's stroke). Under an operation that gives the
// same pixel when applied twice (copying, masking, merging) the pen's runs go straight into the
// picture; otherwise they are gathered in a coverage buffer the size of the picture (blocks of
// 64 pixels marked per row) and every covered pixel takes the operation once.
constexpr int kManyPoints = 64;

bool DrawSolidLines(OpTarget& t, const QPoint* pts, int n, const QRect& box, bool closed, const PenInfo& pen) {
    if (pen.null || pen.style != PS_SOLID || (!t.rectClip && t.clip.rectCount() > 1)) return false;
    if (pen.width > 1 && n < kManyPoints) return false;
    const int w = t.img->width(), h = t.img->height();
    if (w > 64 * 64 || w <= 0 || h <= 0) return false;
    const int m = pen.width + 1;
    const QRect limit = Meet(t.clipBox, box.adjusted(-m, -m, m, m));
    if (limit.isEmpty()) return true;
    const std::uint32_t colour = ToPixel(pen.color);
    const int rop2 = t.dc->s.rop2;
    // An operation that gives the same pixel when applied twice takes the runs as they come.
    static const bool kIdempotent[17] = {false, true,  false, true, true, false, false, false, false,
                                         true,  false, true,  true, true, false, true,  true};
    if (rop2 >= 1 && rop2 <= 16 && kIdempotent[rop2]) {
        uchar* const bits = t.img->bits();
        const qsizetype stride = t.img->bytesPerLine();
        auto row = [=](int y) { return reinterpret_cast<std::uint32_t*>(bits + y * stride); };
        if (pen.width == 1) {
            // A one-pixel pen sets its centre pixels in place, in any order.
            if (rop2 == R2_COPYPEN)
                PlotThinLines(pts, n, closed, limit, [&](int x, int y) { row(y)[x] = colour; });
            else
                PlotThinLines(pts, n, closed, limit, [&](int x, int y) { row(y)[x] = Rop2(rop2, colour, row(y)[x]); });
        } else {
            PenRuns(pts, n, box, closed, pen.width, limit,
                    [&](int y, int a, int b) { ApplyRun(row(y), a, b + 1, colour, rop2); });
        }
        t.touched |= limit;  // what the pen can reach: only a bound of what the window must show again
        return true;
    }
    thread_local std::vector<std::uint8_t> cover;
    thread_local std::vector<std::uint64_t> blocks;
    if (cover.size() < std::size_t(w) * std::size_t(h)) cover.assign(std::size_t(w) * std::size_t(h), 0);
    if (blocks.size() < std::size_t(h)) blocks.assign(std::size_t(h), 0);
    std::uint8_t* const cov = cover.data();
    std::uint64_t* const marks = blocks.data();
    int lowRow = h, highRow = -1;
    PenRuns(pts, n, box, closed, pen.width, limit, [&](int y, int a, int b) {
        std::memset(cov + std::size_t(y) * std::size_t(w) + std::size_t(a), 1, std::size_t(b - a + 1));
        for (int k = a >> 6; k <= b >> 6; ++k) marks[y] |= std::uint64_t(1) << k;
        lowRow = std::min(lowRow, y);
        highRow = std::max(highRow, y);
    });
    int left = w, right = -1;
    for (int y = lowRow; y <= highRow; ++y) {
        std::uint64_t bits = marks[y];
        if (!bits) continue;
        marks[y] = 0;
        std::uint8_t* c = cov + std::size_t(y) * std::size_t(w);
        auto* row = reinterpret_cast<std::uint32_t*>(t.img->scanLine(y));
        while (bits) {
            const int k = __builtin_ctzll(bits);
            bits &= bits - 1;
            const int x1 = std::min(w, (k + 1) * 64);
            ForCoveredRuns(c, k * 64, x1, [&](int x, int e) {
                std::memset(c + x, 0, std::size_t(e - x));
                ApplyRun(row, x, e, colour, rop2);
                left = std::min(left, x);
                right = std::max(right, e - 1);
            });
        }
    }
    if (right >= left) t.touched |= QRect(QPoint(left, lowRow), QPoint(right, highRow));
    return true;
}

void ApplyPen(OpTarget& t, const PenInfo& pen, PenMasks& pm) {
    if (pen.null) return;
    const DcState& s = t.dc->s;
    ApplySolid(t, pm.on, pen.color, s.rop2);
    if (!pm.gap.empty() && s.bkMode == OPAQUE) {
        SubtractMask(pm.gap, pm.on);
        ApplySolid(t, pm.gap, s.bkColor, s.rop2);
    }
}

// A filled shape: the interior takes the brush, the outline the pen, no pixel both.
template <class Fill>
void FillAndStroke(OpTarget& t, const QRect& bounds, Fill fill, PenMasks pm, const PenInfo& pen) {
    GdiObj* br = ResolveBrush(t.dc->s.brush);
    if (br && br->brush.lbStyle != BS_NULL) {
        Mask m = NewMask(t, bounds.adjusted(-1, -1, 1, 1));
        if (!m.empty()) {
            QPainter p(&m.img);
            SetupMaskPainter(p, m);
            fill(p);
            p.end();
            SubtractMask(m, pm.on);
            SubtractMask(m, pm.gap);
            ApplyBrush(t, m, br, t.dc->s.rop2);
        }
    }
    ApplyPen(t, pen, pm);
}

// The device points of a call, and the box they span (empty for no points).
QRect DevicePoints(const DcState& s, const POINT* pts, int n, QPoint* d) {
    const AxisMap mx(s, false), my(s, true);
    int i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(POINT) == 8 && sizeof(QPoint) == 8);
    if (s.mapMode != MM_TEXT && n > 0) {
        // Both coordinates of a point at once, by the very operations of AxisMap; the box on the way.
        const __m128i wOrg = _mm_setr_epi32(s.wOrg.x, s.wOrg.y, 0, 0);
        const __m128d vExt = _mm_setr_pd(s.vExt.cx, s.vExt.cy), wExt = _mm_setr_pd(s.wExt.cx, s.wExt.cy);
        const __m128d vOrg = _mm_setr_pd(s.vOrg.x, s.vOrg.y), half = _mm_set1_pd(0.5);
        const __m128d lo = _mm_set1_pd(-2147483648.0), hi = _mm_set1_pd(2147483648.0);
        // The box of the unrounded points: rounding down keeps order, so it rounds to the box of
        // the device points. Whether every point lies in int's range is asked once, at the end.
        __m128d low = hi, high = lo, inRange = _mm_castsi128_pd(_mm_set1_epi32(-1));
        for (; i < n; ++i) {
            const __m128i p = _mm_sub_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pts + i)), wOrg);
            const __m128d v =
                _mm_add_pd(_mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(p), vExt), wExt), vOrg), half);
            inRange = _mm_and_pd(inRange, _mm_and_pd(_mm_cmpge_pd(v, lo), _mm_cmplt_pd(v, hi)));
            const __m128i t = _mm_cvttpd_epi32(v);
            const __m128i above = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), v));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i),
                             _mm_add_epi32(t, _mm_shuffle_epi32(above, _MM_SHUFFLE(3, 3, 2, 0))));
            low = _mm_min_pd(low, v);
            high = _mm_max_pd(high, v);
        }
        if (_mm_movemask_pd(inRange) == 3) {
            alignas(16) double a[2], b[2];
            _mm_store_pd(a, low);
            _mm_store_pd(b, high);
            return QRect(QPoint(int(std::floor(a[0])), int(std::floor(a[1]))),
                         QPoint(int(std::floor(b[0])), int(std::floor(b[1]))));
        }
        i = 0;  // a point beyond int's range: all of them the scalar way
    }
#endif
    for (; i < n; ++i) d[i] = QPoint(mx(pts[i].x), my(pts[i].y));
    return n > 0 ? Bounds(d, n, 0) : QRect();
}

BOOL DrawLines(HDC dc, const POINT* pts, int n, bool closed) {
    OpTarget t;
    if (!BeginOp(dc, t)) return IsLiveDc(dc) ? 1 : 0;
    // Most figures of a drawing are short: their points stay on the stack.
    QPoint few[16];
    QPoint* d = few;
    if (n > 16) {
        thread_local std::vector<QPoint> many;
        many.resize(std::size_t(n));
        d = many.data();
    }
    const QRect box = DevicePoints(dc->s, pts, std::max(0, n), d);
    PenInfo pen = CurrentPen(dc->s);
    if (n < 2 || !DrawSolidLines(t, d, n, box, closed, pen)) {
        PenMasks pm = StrokeLines(t, d, n, closed, pen);
        ApplyPen(t, pen, pm);
    }
    const bool gaps = !DashPattern(pen.style).empty() && dc->s.bkMode == OPAQUE;
    if (QPainter* p = n >= 2 && !gaps ? VectorFor(t) : nullptr) {
        p->setPen(VectorPen(pen));
        p->setBrush(Qt::NoBrush);
        if (closed)
            p->drawPolygon(d, n);
        else
            p->drawPolyline(d, n);
        VectorDone(p);
    }
    EndOp(t);
    return 1;
}

// The box of a shape in device pixels, right and bottom excluded; an inside-frame pen
// keeps its whole width inside it.
QRect ShapeBox(const DcState& s, int l, int tp, int r, int b, const PenInfo& pen) {
    QRect d = DeviceRect(s, l, tp, r, b);
    if (pen.insideFrame && pen.width > 1) {
        const int h = pen.width / 2;
        d = d.adjusted(h, h, -(pen.width - 1 - h), -(pen.width - 1 - h));
    }
    return d;
}

// The rectangle Qt draws a one-pixel outline of to cover exactly the box's pixels.
QRect OutlineRect(const QRect& d) { return QRect(d.left(), d.top(), d.width() - 1, d.height() - 1); }

// Qt angle (sixteenths of a degree) of the ellipse point on the ray from the centre
// through (x, y): the ellipse's parameter, as Qt's arcs take it.
int ArcAngle(const QRect& box, int x, int y) {
    const double cx = box.left() + box.width() / 2.0, cy = box.top() + box.height() / 2.0;
    const double a = std::max(1, box.width()) / 2.0, b = std::max(1, box.height()) / 2.0;
    const double dx = x - cx, dy = cy - y;
    if (dx == 0 && dy == 0) return 0;
    double deg = std::atan2(a * dy, b * dx) * 180.0 / M_PI;
    if (deg < 0) deg += 360.0;
    return int(std::lround(deg * 16.0)) % (360 * 16);
}

// The frame of every box-shaped figure: a context, its pen, and the box in device pixels.
template <class Draw>
BOOL BoxShape(HDC dc, int l, int tp, int r, int b, Draw draw) {
    OpTarget t;
    if (!BeginOp(dc, t)) return IsLiveDc(dc) ? 1 : 0;
    const PenInfo pen = CurrentPen(dc->s);
    const QRect box = ShapeBox(dc->s, l, tp, r, b, pen);
    if (box.width() > 0 && box.height() > 0) draw(t, box, pen);
    EndOp(t);
    return 1;
}

enum class ArcKind { Arc, Pie, Chord };

// The outlines of small arcs of a solid pen, as Qt draws them at the origin: a drawing of many
// small circles (a schematic's wire ends seen whole) draws each shape once, then copies its
// pixels, which an aliased outline moved by whole pixels keeps.
struct ArcKey {
    int w, h, a0, span, width;
    bool operator==(const ArcKey&) const = default;
};
struct ArcKeyHash {
    size_t operator()(const ArcKey& k) const {
        size_t h = 0;
        for (int v : {k.w, k.h, k.a0, k.span, k.width}) h = h * 1000003u ^ size_t(unsigned(v));
        return h;
    }
};
constexpr int kCachedArc = 64;  // pixels across at most
constexpr size_t kCachedArcs = 512;

// The pen's pixels of the arc in `box`, from the shape drawn once at the origin.
PenMasks CachedArc(const OpTarget& t, const QRect& box, const PenInfo& pen, int a0, int span) {
    static std::unordered_map<ArcKey, QImage, ArcKeyHash> cache;
    const QRect b = box.adjusted(-pen.width - 1, -pen.width - 1, pen.width + 1, pen.width + 1);
    const ArcKey key{box.width(), box.height(), a0, span, pen.width};
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() >= kCachedArcs) cache.clear();
        QImage shape(b.size(), QImage::Format_Alpha8);
        shape.fill(0);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.translate(-b.left(), -b.top());
            p.setPen(MaskPen(pen, true));
            p.setBrush(Qt::NoBrush);
            p.drawArc(OutlineRect(box), a0, span);
        }
        it = cache.emplace(key, std::move(shape)).first;
    }
    PenMasks pm;
    pm.on = NewMask(t, b);
    for (int y = pm.on.box.top(); y <= pm.on.box.bottom(); ++y)
        std::memcpy(pm.on.img.scanLine(y - pm.on.box.top()),
                    it->second.constScanLine(y - b.top()) + (pm.on.box.left() - b.left()), size_t(pm.on.box.width()));
    return pm;
}

BOOL ArcShape(HDC dc, ArcKind kind, int l, int tp, int r, int b, int xs, int ys, int xe, int ye) {
    return BoxShape(dc, l, tp, r, b, [&](OpTarget& t, const QRect& box, const PenInfo& pen) {
        const QPoint s = ToDevice(dc->s, xs, ys), e = ToDevice(dc->s, xe, ye);
        const int a0 = ArcAngle(box, s.x(), s.y()), a1 = ArcAngle(box, e.x(), e.y());
        int span = a1 - a0;
        if (span <= 0) span += 360 * 16;  // counter-clockwise; equal radials give the whole ellipse
        const QRect q = OutlineRect(box);
        if (kind == ArcKind::Arc && !pen.null && pen.style == PS_SOLID && box.width() <= kCachedArc &&
            box.height() <= kCachedArc) {
            PenMasks pm = CachedArc(t, box, pen, a0, span);
            ApplyPen(t, pen, pm);
            return;
        }
        auto draw = [&](QPainter& p) {
            switch (kind) {
            case ArcKind::Arc: p.drawArc(q, a0, span); break;
            case ArcKind::Pie: p.drawPie(q, a0, span); break;
            case ArcKind::Chord: p.drawChord(q, a0, span); break;
            }
        };
        PenMasks pm = StrokeQt(t, box, pen, draw);
        if (kind == ArcKind::Arc) {
            ApplyPen(t, pen, pm);
            if (QPainter* p = VectorFor(t)) {
                p->setPen(VectorPen(pen));
                p->setBrush(Qt::NoBrush);
                draw(*p);
                VectorDone(p);
            }
        } else {
            FillAndStroke(t, box, draw, std::move(pm), pen);
            VectorShape(t, pen, draw);
        }
    });
}

}  // namespace

// ---- lines ----

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
    if (!IsLiveDc(dc)) return 0;
    if (old) *old = dc->s.cp;
    dc->s.cp = POINT{x, y};
    return 1;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* p) {
    if (!IsLiveDc(dc)) return 0;
    if (p) *p = dc->s.cp;
    return 1;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!IsLiveDc(dc)) return 0;
    POINT pts[2] = {dc->s.cp, POINT{x, y}};
    dc->s.cp = pts[1];
    return DrawLines(dc, pts, 2, false);
}

BOOL Polyline(HDC dc, const POINT* pts, int count) {
    if (!pts || count < 2) return 0;
    return DrawLines(dc, pts, count, false);
}

BOOL PolyPolyline(HDC dc, const POINT* pts, const DWORD* counts, DWORD polylines) {
    if (!pts || !counts) return 0;
    for (DWORD i = 0; i < polylines; ++i) {
        if (counts[i] < 2 || !DrawLines(dc, pts, int(counts[i]), false)) return 0;
        pts += counts[i];
    }
    return 1;
}

// ---- shapes ----

BOOL Rectangle(HDC dc, int l, int tp, int r, int b) {
    return BoxShape(dc, l, tp, r, b, [&](OpTarget& t, const QRect& box, const PenInfo& pen) {
        PenMasks pm;
        if (pen.width > 1) {
            const QRect q = OutlineRect(box);
            pm = StrokeQt(t, box, pen, [&](QPainter& p) { p.drawRect(q); });
        } else {
            QPoint c[4] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
            pm = StrokeLines(t, c, 4, true, pen);
            if ((box.width() == 1 || box.height() == 1) && !pen.null) {
                // A box one pixel thin: its outline is a line covering every pixel.
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x) pm.on.set(x, y);
            }
        }
        FillAndStroke(
            t, box, [&](QPainter& p) { p.fillRect(box, Qt::white); }, std::move(pm), pen);
        VectorShape(t, pen, [&](QPainter& p) { p.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5)); });
    });
}

BOOL RoundRect(HDC dc, int l, int tp, int r, int b, int w, int h) {
    return BoxShape(dc, l, tp, r, b, [&](OpTarget& t, const QRect& box, const PenInfo& pen) {
        const QRect q = OutlineRect(box);
        const double rx = std::fabs(w * ScaleX(dc->s)) / 2.0, ry = std::fabs(h * ScaleY(dc->s)) / 2.0;
        auto draw = [&](QPainter& p) { p.drawRoundedRect(q, rx, ry, Qt::AbsoluteSize); };
        FillAndStroke(t, box, draw, StrokeQt(t, box, pen, draw), pen);
        VectorShape(t, pen, draw);
    });
}

BOOL Ellipse(HDC dc, int l, int tp, int r, int b) {
    return BoxShape(dc, l, tp, r, b, [&](OpTarget& t, const QRect& box, const PenInfo& pen) {
        const QRect q = OutlineRect(box);
        auto draw = [&](QPainter& p) { p.drawEllipse(q); };
        FillAndStroke(t, box, draw, StrokeQt(t, box, pen, draw), pen);
        VectorShape(t, pen, draw);
    });
}

BOOL Polygon(HDC dc, const POINT* pts, int count) {
    if (!pts || count < 2) return 0;
    OpTarget t;
    if (!BeginOp(dc, t)) return IsLiveDc(dc) ? 1 : 0;
    std::vector<QPoint> d(static_cast<std::size_t>(count));
    DevicePoints(dc->s, pts, count, d.data());
    PenInfo pen = CurrentPen(dc->s);
    auto draw = [&](QPainter& p) { p.drawPolygon(d.data(), count, Qt::OddEvenFill); };
    FillAndStroke(t, Bounds(d.data(), count, 1), draw, StrokeLines(t, d.data(), count, true, pen), pen);
    VectorShape(t, pen, draw);
    EndOp(t);
    return 1;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(dc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(dc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(dc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

// ---- rectangles and pixels ----

namespace {

Mask RectMask(const OpTarget& t, const QRect& d) {
    Mask m = NewMask(t, d);
    if (!m.empty()) m.img.fill(255);
    return m;
}

bool RopUsesPattern(unsigned code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }
bool RopUsesSource(unsigned code) { return ((code >> 2) & 0x33) != (code & 0x33); }

// The ternary operation over a device rectangle, the source read through src(x, y, pixel&).
template <class Src>
void Rop3Rect(OpTarget& t, const QRect& d, unsigned code, Src src) {
    Mask m = RectMask(t, d);
    GdiObj* br = RopUsesPattern(code) ? ResolveBrush(t.dc->s.brush) : nullptr;
    const DcState& s = t.dc->s;
    ForMasked(t, m, [&](int x, int y, std::uint32_t& px) {
        std::uint32_t p = 0, sp = 0;
        if (RopUsesPattern(code) && !BrushPixel(s, br, x, y, p)) return;
        if (!src(x, y, sp)) return;
        px = Rop3(code, p, sp, px);
    });
}

}  // namespace

namespace {

// The frame of the rectangle operations: a context and the rectangle in device pixels.
template <class Op>
BOOL RectOp(HDC dc, const RECT* r, Op op) {
    if (!r) return 0;
    OpTarget t;
    if (!BeginOp(dc, t)) return IsLiveDc(dc) ? 1 : 0;
    const QRect d = DeviceRect(dc->s, r->left, r->top, r->right, r->bottom);
    if (!d.isEmpty()) op(t, d);
    EndOp(t);
    return 1;
}

}  // namespace

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    GdiObj* br = ResolveBrush(brush);
    if (!br) return 0;
    return RectOp(dc, r, [&](OpTarget& t, const QRect& d) {
        if (br->brush.lbStyle != BS_SOLID) {
            ApplyBrush(t, RectMask(t, d), br, R2_COPYPEN);
            return;
        }
        // A solid fill (a window's background) goes straight into the picture, without a mask
        // of the whole rectangle.
        const QRect box = d & t.clipBox;
        if (box.isEmpty()) return;
        if (QPainter* p = VectorFor(t)) {
            p->fillRect(d, ColourOf(br->brush.lbColor));
            VectorDone(p);
        }
        const std::uint32_t p = ToPixel(br->brush.lbColor);
        ForClipRects(t, [&](const QRect& c) {
            const QRect a = c & box;
            if (a.isEmpty()) return;
            for (int y = a.top(); y <= a.bottom(); ++y)
                ApplyRun(reinterpret_cast<std::uint32_t*>(t.img->scanLine(y)), a.left(), a.right() + 1, p, R2_COPYPEN);
            t.touched |= a;
        });
    });
}

int FrameRect(HDC dc, const RECT* r, HBRUSH brush) {
    GdiObj* br = ResolveBrush(brush);
    if (!br) return 0;
    return RectOp(dc, r, [&](OpTarget& t, const QRect& d) {
        Mask m = RectMask(t, d);
        SubtractMask(m, RectMask(t, d.adjusted(1, 1, -1, -1)));
        ApplyBrush(t, m, br, R2_COPYPEN);
        if (br->brush.lbStyle != BS_SOLID) return;
        const int saved = t.dc->s.rop2;
        t.dc->s.rop2 = R2_COPYPEN;  // a frame copies its brush whatever the context's operation
        if (QPainter* p = VectorFor(t)) {
            p->setPen(QPen(ColourOf(br->brush.lbColor), 1));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(d).adjusted(0.5, 0.5, -0.5, -0.5));
            VectorDone(p);
        }
        t.dc->s.rop2 = saved;
    });
}

BOOL InvertRect(HDC dc, const RECT* r) {
    return RectOp(dc, r, [&](OpTarget& t, const QRect& d) { ApplySolid(t, RectMask(t, d), 0, R2_NOT); });
}

BOOL DrawFocusRect(HDC dc, const RECT* r) {
    return RectOp(dc, r, [&](OpTarget& t, const QRect& d) {
        // A dotted frame in XOR: drawn again, it goes away.
        Mask m = NewMask(t, d);
        if (m.empty()) return;
        for (int y = d.top(); y <= d.bottom(); ++y)
            for (int x = d.left(); x <= d.right(); ++x) {
                const bool edge = x == d.left() || x == d.right() || y == d.top() || y == d.bottom();
                if (edge && ((x + y) & 1) == 0) m.set(x, y);
            }
        ApplySolid(t, m, 0, R2_NOT);
    });
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
    OpTarget t;
    if (!BeginOp(dc, t)) return CLR_INVALID;
    const QPoint d = ToDevice(dc->s, x, y);
    if (!t.clipContains(d)) return CLR_INVALID;
    reinterpret_cast<std::uint32_t*>(t.img->scanLine(d.y()))[d.x()] = ToPixel(c);
    t.touched = QRect(d, QSize(1, 1));
    const int saved = dc->s.rop2;
    dc->s.rop2 = R2_COPYPEN;  // a pixel is set whatever the context's operation
    if (QPainter* p = VectorFor(t)) {
        p->fillRect(t.touched, ColourOf(c));
        VectorDone(p);
    }
    dc->s.rop2 = saved;
    EndOp(t);
    return c & 0xFFFFFF;
}

COLORREF GetNearestColor(HDC dc, COLORREF c) { return dc ? c & 0xFFFFFFu : CLR_INVALID; }

COLORREF GetPixel(HDC dc, int x, int y) {
    OpTarget t;
    if (!BeginOp(dc, t)) return CLR_INVALID;
    const QPoint d = ToDevice(dc->s, x, y);
    if (!t.clipContains(d)) return CLR_INVALID;
    return ToColorRef(reinterpret_cast<const std::uint32_t*>(t.img->constScanLine(d.y()))[d.x()]);
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
    const unsigned code = (rop >> 16) & 0xFF;
    if (RopUsesSource(code)) return 0;
    OpTarget t;
    if (!BeginOp(dc, t)) return IsLiveDc(dc) ? 1 : 0;
    Rop3Rect(t, DeviceRect(dc->s, x, y, x + w, y + h), code, [](int, int, std::uint32_t&) { return true; });
    EndOp(t);
    return 1;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    if (!IsLiveDc(dst)) return 0;
    if (IsLiveDc(src) && src->s.mapMode != MM_TEXT) {
        // Same logical size in both contexts: the source size follows its own mapping.
        const QPoint a = ToDevice(dst->s, x, y), b = ToDevice(dst->s, x + w, y + h);
        const QPoint sa = ToDevice(src->s, sx, sy);
        const POINT se = ToLogical(src->s, sa.x() + (b.x() - a.x()), sa.y() + (b.y() - a.y()));
        return StretchBlt(dst, x, y, w, h, src, sx, sy, se.x - sx, se.y - sy, rop);
    }
    return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    const unsigned code = (rop >> 16) & 0xFF;
    const bool useSrc = RopUsesSource(code);
    if (useSrc && !IsLiveDc(src)) return 0;
    OpTarget t;
    if (!BeginOp(dst, t)) return IsLiveDc(dst) ? 1 : 0;
    const QPoint a = ToDevice(dst->s, x, y), b = ToDevice(dst->s, x + w, y + h);
    const QRect d(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
    if (!useSrc) {
        Rop3Rect(t, d, code, [](int, int, std::uint32_t&) { return true; });
        EndOp(t);
        return 1;
    }
    QImage* simg = TargetImage(src);
    if (!simg) {
        EndOp(t);
        return 0;
    }
    const QPoint sa = ToDevice(src->s, sx, sy), sb = ToDevice(src->s, sx + sw, sy + sh);
    // Source and destination may be one image: then read from a copy.
    QImage copy;
    if (simg == t.img) copy = simg->copy();
    const QImage& sc = simg == t.img ? copy : *simg;
    const int dw = b.x() - a.x(), dh = b.y() - a.y();
    if (dw == 0 || dh == 0) {
        EndOp(t);
        return 1;
    }
    const double fx = double(sb.x() - sa.x()) / dw, fy = double(sb.y() - sa.y()) / dh;
    GdiObj* sbm = src->kind == DcObj::Memory ? LiveObj(src->s.bitmap, GdiKind::Bitmap) : nullptr;
    const bool mono = sbm && sbm->mono;
    // A copied picture goes onto a printer's page as an image of its own.
    if (code == 0xCC && !mono && simg != t.img) {
        const int saved = dst->s.rop2;
        dst->s.rop2 = R2_COPYPEN;
        if (QPainter* p = VectorFor(t)) {
            const QRect from(QPoint(std::min(sa.x(), sb.x()), std::min(sa.y(), sb.y())),
                             QPoint(std::max(sa.x(), sb.x()) - 1, std::max(sa.y(), sb.y()) - 1));
            p->drawImage(
                d, sc.copy(from).mirrored((sb.x() < sa.x()) != (b.x() < a.x()), (sb.y() < sa.y()) != (b.y() < a.y())));
            VectorDone(p);
        }
        dst->s.rop2 = saved;
    }
    const std::uint32_t fg = ToPixel(dst->s.textColor), bg = ToPixel(dst->s.bkColor);
    Rop3Rect(t, d, code, [&](int px, int py, std::uint32_t& out) {
        const int qx = sa.x() + int(std::floor((px - a.x() + 0.5) * fx));
        const int qy = sa.y() + int(std::floor((py - a.y() + 0.5) * fy));
        if (qx < 0 || qy < 0 || qx >= sc.width() || qy >= sc.height()) return false;
        out = reinterpret_cast<const std::uint32_t*>(sc.constScanLine(qy))[qx];
        // A 1-bit source takes the destination's text colour for 0 and background for 1.
        if (mono) out = (out & 0xFFFFFF) == 0xFFFFFF ? bg : fg;
        return true;
    });
    EndOp(t);
    return 1;
}

}  // namespace plat
